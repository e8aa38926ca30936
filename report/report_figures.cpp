#include "report/report_figures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "report/name_pattern.h"

namespace debit_credit {

namespace {

// Whether the filters let a login (as it was, unescaped) through: not_yet where they do, else left_out.
std::int32_t login_chosen(const ReportTally& tally, const std::string& login)
{
    if (tally.filter.login && login != *tally.filter.login) return left_out;
    if (tally.choice.logins && !std::binary_search(tally.choice.logins->begin(), tally.choice.logins->end(), login))
        return left_out;
    return not_yet;
}

// The student of a login, made at the first drill of theirs that counts.
std::uint32_t student_of(ReportTally& tally, std::string_view login)
{
    bool added;
    NameSlot& slot = name_slot(tally.student_names, login, added);
    if (added) {
        slot.value = std::int32_t(tally.students.size());
        tally.students.emplace_back();
    }
    return std::uint32_t(slot.value);
}

bool host_chosen(const ReportTally& tally, const std::string& host)
{
    return !tally.choice.host_pattern || name_matches(*tally.choice.host_pattern, host);
}

// One drill the filters let through.
void count_drill(ReportTally& tally, const ResultsLineView& drill, std::uint32_t student_number)
{
    ++tally.drills;
    if (!tally.first_local || drill.ended_local < *tally.first_local) tally.first_local = drill.ended_local;
    if (!tally.last_local || drill.ended_local > *tally.last_local) tally.last_local = drill.ended_local;
    StudentTally& student = tally.students[student_number];
    ++student.drills;
    switch (drill.ending) {
    case DrillEnding::quit: ++tally.quit; return;
    case DrillEnding::broken_off: ++tally.broken_off; return;
    case DrillEnding::finished: break;
    }
    const bool first = !student.finished++;
    add_drill(tally.every_finished, drill.right, drill.wrong);
    const KeptDrill kept{drill.ended_utc, drill.wrong, std::int32_t(drill.ended_local - drill.ended_utc), drill.right};
    // By the instant: lines from several machines need not stand in time order. A tie goes to the earlier
    // line for the first and the best, to the later line for the last.
    if (first || kept.utc >= student.last.utc) student.last = kept;
    student.best_right = std::max(student.best_right, drill.right);
    KeptDrill& chosen = student.chosen;
    switch (tally.choice.attempts) {
    case Attempts::all:
    case Attempts::first:
        if (first || kept.utc < chosen.utc) chosen = kept;
        break;
    case Attempts::best:
        if (first || kept.right > chosen.right || (kept.right == chosen.right && kept.utc < chosen.utc)) chosen = kept;
        break;
    case Attempts::last:
        if (first || kept.utc >= chosen.utc) chosen = kept;
        break;
    }
    constexpr std::size_t block = 1 << 16;
    if (tally.durations.empty() || tally.durations.back().size() == block) tally.durations.emplace_back().reserve(block);
    tally.durations.back().push_back(std::uint64_t(student_number) << 32
                                     | std::uint64_t(std::min<long long>(drill.duration_s, 0xffffffff)));
}

std::optional<double> percent_of_right(const std::optional<double>& right)
{
    if (!right) return std::nullopt;
    return percent_of(*right);
}

// The students' numbers in the order of their logins (as std::string compares them: byte by byte, unsigned,
// a shorter one first where it starts the other). Sorted by their first sixteen bytes as two numbers, and by
// the whole logins only where those are the same: a comparison of strings is a call, and at tens of thousands
// of students the sort was a twentieth of the report's time.
std::vector<std::uint32_t> login_order(const std::vector<std::string>& logins)
{
    struct Key {
        std::uint64_t first, second;  // bytes 0-7 and 8-15, the first byte highest; zeros past the end
        std::uint32_t student;
    };
    std::vector<Key> keys(logins.size());
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        const std::string& login = logins[i];
        std::uint64_t words[2] = {0, 0};
        for (std::size_t at = 0; at < 16; ++at)
            words[at / 8] = words[at / 8] << 8 | (at < login.size() ? static_cast<unsigned char>(login[at]) : 0u);
        keys[i] = {words[0], words[1], i};
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second != b.second) return a.second < b.second;
        return logins[a.student] < logins[b.student];  // the same sixteen bytes, or zeros where one ended
    });
    std::vector<std::uint32_t> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].student;
    return order;
}


// The student of a pending drill, from its login's slot (fetched since it was read); their record is asked for.
void place_pending(ReportTally& tally, PendingDrill& p)
{
    bool added;
    std::int32_t& student = name_slot(tally.login_keys, p.drill.login, p.login_hash, added).value;
    if (added) {
        // A login written in two ways (escaped or not) is one student: found by the name both come to.
        const std::string login = unescaped_field(p.drill.login);
        student = login_chosen(tally, login);
        if (student == not_yet) student = std::int32_t(student_of(tally, login));
    }
    p.student = student;
    if (student >= 0) __builtin_prefetch(&tally.students[std::size_t(student)], 1);
}

void count_placed(ReportTally& tally, const PendingDrill& p)
{
    if (p.student < 0) return;
    if (tally.several_files && seen_before(tally.lines_seen, p.line_hash)) {
        ++tally.duplicates;
        return;
    }
    count_drill(tally, p.drill, std::uint32_t(p.student));
}

PendingDrill& pending_at(ReportTally& tally, unsigned long long n) { return tally.pending[n % pending_drills]; }

} // namespace

void start_file(ReportTally& tally, const std::string& name) { tally.sources.push_back({name, 0, {}, false}); }

void add_line(ReportTally& tally, std::string_view line, int number)
{
    PendingDrill& pending = pending_at(tally, tally.read);
    ResultsLineView& drill = pending.drill;
    static const std::string_view header = std::string_view(results_header()).substr(0, results_header().size() - 2);
    if (line.empty() || line == header) return;
    if (read_results_line(line, drill, tally.reader)) {
        SourceNotes& notes = tally.sources.back();
        ++notes.skipped;
        if (notes.first_skipped.size() < skipped_lines_kept) notes.first_skipped.push_back(number);
        return;
    }
    if (tally.filter.since_local && drill.ended_local < *tally.filter.since_local) return;
    if (tally.filter.until_local && drill.ended_local > *tally.filter.until_local) return;
    // A class sits at a few machines: their table stays in the cache. Without --host, no line needs it.
    if (tally.choice.host_pattern) {
        bool added;
        std::int32_t& chosen = name_slot(tally.host_keys, drill.host, added).value;
        if (added) chosen = host_chosen(tally, unescaped_field(drill.host));
        if (!chosen) return;
    }
    pending.login_hash = bytes_hash(drill.login);
    prefetch_name(tally.login_keys, pending.login_hash);
    if (tally.several_files) pending.line_hash = bytes_hash(line);
    ++tally.read;
    // In the order read, each stage some lines behind the one before it.
    if (tally.read - tally.placed > login_lead) place_pending(tally, pending_at(tally, tally.placed++));
    if (tally.placed - tally.counted > student_lead) count_placed(tally, pending_at(tally, tally.counted++));
    // A quoted login stands in the reader's room for fields, which the next line that quotes takes over:
    // its drill and those before it are counted now. Few lines quote.
    const std::less_equal<const char*> not_after;
    if (!not_after(line.data(), drill.login.data()) || !not_after(drill.login.data() + drill.login.size(), line.data() + line.size()))
        count_pending(tally);
}

void count_pending(ReportTally& tally)
{
    while (tally.placed < tally.read) place_pending(tally, pending_at(tally, tally.placed++));
    while (tally.counted < tally.placed) count_placed(tally, pending_at(tally, tally.counted++));
}

ReportFigures figures_of(const ReportTally& tally)
{
    ReportFigures figures;
    figures.sources = tally.sources;
    for (const SourceNotes& notes : tally.sources) {
        figures.skipped += notes.skipped;
        figures.cut_last_line = figures.cut_last_line || notes.cut_last_line;
        for (int n : notes.first_skipped)
            if (figures.first_skipped.size() < skipped_lines_kept) figures.first_skipped.push_back(n);
    }
    figures.duplicates = tally.duplicates;
    figures.drills = tally.drills;
    figures.quit = tally.quit;
    figures.broken_off = tally.broken_off;
    figures.first_local = tally.first_local;
    figures.last_local = tally.last_local;
    figures.attempts = tally.choice.attempts;
    figures.discrimination_min = tally.choice.discrimination_min;

    const std::vector<std::string>& logins = tally.student_names.keys;  // by student
    const std::vector<std::uint32_t> order = login_order(logins);

    // The durations by student: each student's run starts where the finished drills before it end.
    std::vector<std::size_t> run_start(tally.students.size() + 1);
    for (std::size_t i = 0; i < tally.students.size(); ++i) run_start[i + 1] = run_start[i] + std::size_t(tally.students[i].finished);
    std::vector<std::uint32_t> durations(run_start.back());
    {
        std::vector<std::size_t> next(run_start.begin(), run_start.end() - 1);
        // The places written lie all over the array: each is asked for some drills before it is written.
        constexpr std::size_t ahead = 16;
        for (const std::vector<std::uint64_t>& block : tally.durations)
            for (std::size_t k = 0; k < block.size(); ++k) {
                if (k + ahead < block.size()) __builtin_prefetch(durations.data() + next[std::size_t(block[k + ahead] >> 32)], 1);
                durations[next[std::size_t(block[k] >> 32)]++] = std::uint32_t(block[k]);
            }
    }
    ItemSums one_each;  // the drill of each student --attempts picks (with all: the first), for discrimination
    figures.students.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        // In the logins' order the students' records and durations are scattered: asked for ahead too.
        if (k + 8 < order.size()) {
            __builtin_prefetch(&tally.students[order[k + 8]]);
            __builtin_prefetch(&logins[order[k + 8]]);
            __builtin_prefetch(durations.data() + run_start[order[k + 8]]);
        }
        const std::uint32_t i = order[k];
        const StudentTally& s = tally.students[i];
        figures.finished += s.finished;
        StudentFigures out;
        out.login = logins[i];
        out.drills = s.drills;
        out.finished = s.finished;
        if (s.finished) {
            out.best_right = s.best_right;
            out.last_right = s.last.right;
            out.last_ended_local = s.last.utc + s.last.local_offset;
            out.last_wrong = s.last.wrong;
            const auto from = durations.begin() + std::ptrdiff_t(run_start[i]), to = durations.begin() + std::ptrdiff_t(run_start[i + 1]);
            const auto middle = from + (to - from) / 2;
            std::nth_element(from, middle, to);
            double median = *middle;
            if ((to - from) % 2 == 0) median = (median + *std::max_element(from, middle)) / 2;
            out.median_duration_s = std::llround(median);
            add_drill(one_each, s.chosen.right, s.chosen.wrong);
        }
        figures.students.push_back(std::move(out));
    }
    const ItemSums& used = tally.choice.attempts == Attempts::all ? tally.every_finished : one_each;
    figures.used = used.drills;
    figures.median_percent = percent_of_right(median_right(used));
    figures.mean_percent = percent_of_right(mean_right(used));
    figures.spread_percent = percent_of_right(spread_right(used));
    figures.kr20 = kr20(used);
    for (int right = 0; right <= operation_count; ++right)
        figures.histogram[std::size_t(histogram_bin(right))] += int(used.with_score[std::size_t(right)]);
    figures.discrimination_drills = one_each.drills;
    figures.discrimination_shown = one_each.drills >= tally.choice.discrimination_min;

    if (!used.drills) return figures;
    for (OperationNumber n = 1; n <= operation_count; ++n) {
        const long long wrong = used.wrong[std::size_t(n - 1)];
        OperationFigures op{n, int(wrong), 100.0 * double(used.drills - wrong) / double(used.drills), std::nullopt};
        if (figures.discrimination_shown) op.discrimination = item_rest_correlation(one_each, n);
        figures.operations.push_back(op);
    }
    std::stable_sort(figures.operations.begin(), figures.operations.end(),
                     [](const OperationFigures& a, const OperationFigures& b) { return a.wrong > b.wrong; });
    return figures;
}

ReportFigures report_figures(const RecordedDrills& file, const ReportFilter& filter, const debit_credit::ReportChoice& choice)
{
    ReportTally tally;
    tally.filter = filter;
    tally.choice = choice;
    start_file(tally, "");
    tally.sources.back().skipped = file.skipped;
    tally.sources.back().first_skipped = file.first_skipped;
    tally.sources.back().cut_last_line = file.cut_last_line;
    constexpr std::int32_t not_asked = -3;  // the filters not yet asked of this login
    std::vector<std::int32_t> student_of_name(file.names.size(), not_asked);
    for (const RecordedDrill& d : file.drills) {
        if (filter.since_local && d.ended_local < *filter.since_local) continue;
        if (filter.until_local && d.ended_local > *filter.until_local) continue;
        const std::string& login = file.names[std::size_t(d.login)];
        if (!host_chosen(tally, file.names[std::size_t(d.host)])) continue;
        std::int32_t& student = student_of_name[std::size_t(d.login)];
        if (student == not_asked) student = login_chosen(tally, login);
        if (student == not_yet) student = std::int32_t(student_of(tally, login));
        if (student < 0) continue;
        ResultsLineView line;
        static_cast<LineFigures&>(line) = d;
        count_drill(tally, line, std::uint32_t(student));
    }
    return figures_of(tally);
}

} // namespace debit_credit
