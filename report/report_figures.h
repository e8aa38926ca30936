#pragma once
// The figures of the instructor's report, worked out from the drills read.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "quiz/operation_bank.h"
#include "report/results_reader.h"

namespace debit_credit {

// Which drills the report is about; each bound on the wall clock the line shows.
struct ReportFilter {
    std::optional<long long> since_local, until_local;  // inclusive, seconds as RecordedDrill::ended_local
    std::optional<std::string> login;
};

struct StudentFigures {
    std::string login;
    int drills = 0, finished = 0;
    std::optional<int> best_right, last_right;  // of a finished drill
    long long last_ended_local = 0;             // when the last finished drill ended
    std::optional<long long> median_duration_s; // of a finished drill
};

struct OperationFigures {
    OperationNumber number;
    int wrong;                             // finished drills that answered it wrong
    double facility;                       // share of finished drills that answered it right, in per cent
    std::optional<double> discrimination;  // see discrimination_min_drills
};

// Discrimination is shown from this many finished drills on, and only where
// both the operation's answers and the score on the other operations vary.
constexpr int discrimination_min_drills = 10;

// Percentages of finished drills in tenths: [0,10), [10,20) ... [90,100].
constexpr int histogram_bins = 10;

struct ReportFigures {
    int drills = 0, finished = 0, quit = 0, broken_off = 0;
    std::optional<long long> first_local, last_local;  // the period: the earliest and the latest drill's end
    std::optional<double> median_percent;              // of finished drills
    std::array<int, histogram_bins> histogram{};
    std::vector<StudentFigures> students;      // by login
    std::vector<OperationFigures> operations;  // hardest first; empty without finished drills
    int skipped = 0;
    std::vector<int> first_skipped;
    bool cut_last_line = false;
};

ReportFigures report_figures(const RecordedDrills& file, const ReportFilter& filter);

// Per cent of 54 for a number of right answers.
inline double percent_of(double right) { return right * 100 / operation_count; }

// The bin of the histogram a finished drill with `right` answers falls in.
inline int histogram_bin(int right) { return right * histogram_bins / operation_count < histogram_bins ? right * histogram_bins / operation_count : histogram_bins - 1; }

// The correlation of x with y; nothing where either does not vary.
std::optional<double> correlation(const std::vector<double>& x, const std::vector<double>& y);

} // namespace debit_credit
