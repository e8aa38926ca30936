#include "report/report_figures.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace debit_credit {

namespace {

// The median of values (sorted here); the mean of the two middle ones for an even count.
double median(std::vector<double>& values)
{
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

bool selected(const RecordedDrill& drill, const RecordedDrills& file, const ReportFilter& filter)
{
    if (filter.since_local && drill.ended_local < *filter.since_local) return false;
    if (filter.until_local && drill.ended_local > *filter.until_local) return false;
    return !filter.login || file.names[std::size_t(drill.login)] == *filter.login;
}

bool answered_wrong(const RecordedDrill& drill, OperationNumber n) { return drill.wrong >> (n - 1) & 1; }

} // namespace

std::optional<double> correlation(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = double(x.size());
    double mean_x = 0, mean_y = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        mean_x += x[i];
        mean_y += y[i];
    }
    mean_x /= n;
    mean_y /= n;
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        xy += (x[i] - mean_x) * (y[i] - mean_y);
        xx += (x[i] - mean_x) * (x[i] - mean_x);
        yy += (y[i] - mean_y) * (y[i] - mean_y);
    }
    // The inputs are small whole numbers, so a spread of zero is exactly zero.
    if (xx == 0 || yy == 0) return std::nullopt;
    return xy / std::sqrt(xx * yy);
}

ReportFigures report_figures(const RecordedDrills& file, const ReportFilter& filter)
{
    ReportFigures figures;
    figures.skipped = file.skipped;
    figures.first_skipped = file.first_skipped;
    figures.cut_last_line = file.cut_last_line;

    struct Student {
        StudentFigures figures;
        long long last_utc = 0;
        std::vector<double> durations;
    };
    std::map<std::string, Student> students;  // sorted by login, byte by byte
    std::vector<const RecordedDrill*> finished;
    std::vector<double> percents;
    long long first_utc = 0, last_utc = 0;
    for (const RecordedDrill& drill : file.drills) {
        if (!selected(drill, file, filter)) continue;
        if (!figures.drills || drill.ended_utc < first_utc) {
            first_utc = drill.ended_utc;
            figures.first_local = drill.ended_local;
        }
        if (!figures.drills || drill.ended_utc >= last_utc) {
            last_utc = drill.ended_utc;
            figures.last_local = drill.ended_local;
        }
        ++figures.drills;
        const std::string& login = file.names[std::size_t(drill.login)];
        Student& student = students[login];
        student.figures.login = login;
        ++student.figures.drills;
        switch (drill.ending) {
        case DrillEnding::quit: ++figures.quit; continue;
        case DrillEnding::broken_off: ++figures.broken_off; continue;
        case DrillEnding::finished: break;
        }
        ++figures.finished;
        finished.push_back(&drill);
        percents.push_back(percent_of(drill.right));
        ++figures.histogram[std::size_t(histogram_bin(drill.right))];
        StudentFigures& s = student.figures;
        // Lines from several machines need not stand in time order: the last is the latest, the later line on a tie.
        if (!s.finished || drill.ended_utc >= student.last_utc) {
            student.last_utc = drill.ended_utc;
            s.last_ended_local = drill.ended_local;
            s.last_right = drill.right;
        }
        s.best_right = std::max(s.best_right.value_or(0), drill.right);
        ++s.finished;
        student.durations.push_back(double(drill.duration_s));
    }
    if (!percents.empty()) figures.median_percent = median(percents);
    for (auto& [login, student] : students) {
        if (!student.durations.empty())
            student.figures.median_duration_s = std::llround(median(student.durations));
        figures.students.push_back(std::move(student.figures));
    }

    if (finished.empty()) return figures;
    std::vector<double> item(finished.size()), rest(finished.size());
    for (OperationNumber n = 1; n <= operation_count; ++n) {
        OperationFigures op{n, 0, 0, std::nullopt};
        for (std::size_t i = 0; i < finished.size(); ++i) {
            const bool right = !answered_wrong(*finished[i], n);
            op.wrong += !right;
            item[i] = right;
            rest[i] = finished[i]->right - right;  // the score on the other 53
        }
        op.facility = 100.0 * double(int(finished.size()) - op.wrong) / double(finished.size());
        if (int(finished.size()) >= discrimination_min_drills) op.discrimination = correlation(item, rest);
        figures.operations.push_back(op);
    }
    std::stable_sort(figures.operations.begin(), figures.operations.end(),
                     [](const OperationFigures& a, const OperationFigures& b) { return a.wrong > b.wrong; });
    return figures;
}

} // namespace debit_credit
