#pragma once
// The figures of the instructor's report, worked out from the drills read.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quiz/operation_bank.h"
#include "report/item_sums.h"
#include "report/name_table.h"
#include "report/results_reader.h"

namespace debit_credit {

// Which finished drills of each student the group's figures use.
enum class Attempts { all, first, best, last };

// What else picks the drills, and how the figures are drawn from them.
struct ReportChoice {
    Attempts attempts = Attempts::all;
    std::optional<std::vector<std::string>> logins;  // --logins: only these students
    std::optional<std::string> host_pattern;          // --host: only drills on a computer whose name matches
    int discrimination_min = 30;                      // drills (one a student) from which discrimination is shown
};

// What the report says of one file read: the lines it skipped and how it ended.
struct SourceNotes {
    std::string name;
    int skipped = 0;
    std::vector<int> first_skipped;
    bool cut_last_line = false;
};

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
    std::uint64_t last_wrong = 0;               // the operations it missed: bit n - 1 for operation n
    std::optional<long long> median_duration_s; // of a finished drill
};

struct OperationFigures {
    OperationNumber number;
    int wrong;                             // finished drills that answered it wrong
    double facility;                       // share of finished drills that answered it right, in per cent
    std::optional<double> discrimination;  // see ReportChoice::discrimination_min
};

// Percentages of finished drills in tenths: [0,10), [10,20) ... [90,100].
constexpr int histogram_bins = 10;

struct ReportFigures {
    int drills = 0, finished = 0, quit = 0, broken_off = 0;
    std::optional<long long> first_local, last_local;  // the period: the earliest and the latest wall clock
    Attempts attempts = Attempts::all;
    long long used = 0;                                // the finished drills the figures below use
    std::optional<double> median_percent, mean_percent, spread_percent;
    std::optional<double> kr20;
    long long discrimination_drills = 0;               // one a student
    bool discrimination_shown = false;                 // enough of those drills
    int discrimination_min = 30;
    std::array<int, histogram_bins> histogram{};
    std::vector<StudentFigures> students;      // by login
    std::vector<OperationFigures> operations;  // hardest first; empty without finished drills
    int skipped = 0;
    std::vector<int> first_skipped;
    bool cut_last_line = false;
    std::vector<SourceNotes> sources;  // several files: what each one skipped
    long long duplicates = 0;                        // lines met again in another file, counted once
};

ReportFigures report_figures(const RecordedDrills& file, const ReportFilter& filter,
                             const ReportChoice& choice = {});

// A finished drill a student's figures keep; right < 0 where there is none.
struct KeptDrill {
    long long utc = 0;
    std::uint64_t wrong = 0;
    std::int32_t local_offset = 0;  // the wall clock less the instant, in seconds
    std::int32_t right = -1;
};

// What is kept of each student while the lines are read, in one cache line: read for every drill.
struct alignas(64) StudentTally {
    KeptDrill last;    // the latest by the instant, the later line on a tie
    KeptDrill chosen;  // the one --attempts picks: the first (also with all), the best or the last
    std::int32_t drills = 0, finished = 0, best_right = -1;
};

// A drill read and waiting a few lines before it counts: meanwhile the processor fetches its login's slot
// of the table, then its student's record, instead of waiting for each when its line comes.
struct PendingDrill {
    ResultsLineView drill;
    std::uint64_t login_hash, line_hash;
    std::int32_t student;
};
// Lines between reading a drill and finding its student, and between that and counting it.
constexpr unsigned login_lead = 8, student_lead = 8;
constexpr unsigned pending_drills = 32;  // a power of two above login_lead + student_lead

// The report's figures gathered line by line, without keeping the lines.
struct ReportTally {
    ReportFilter filter;
    ReportChoice choice;
    // The fields as written in the files. With a login: its student, or left_out; with a host: whether it
    // is chosen.
    NameTable login_keys, host_keys;
    // The logins as they were, unescaped: a student each, made in turn, so that its key's number is the
    // student's and `keys` holds the logins by student.
    NameTable student_names;
    std::vector<StudentTally> students;
    // Each finished drill's student (high half) and duration in seconds (low half), in the order read: the
    // median time needs them all. In blocks of a fixed size, so that none is ever copied to grow.
    std::vector<std::vector<std::uint64_t>> durations;
    ItemSums every_finished;
    int drills = 0, quit = 0, broken_off = 0;
    std::optional<long long> first_local, last_local;
    bool several_files = false;  // then a line met twice counts once
    HashSet lines_seen;
    long long duplicates = 0;
    std::vector<SourceNotes> sources;
    ResultsLineReader reader;
    PendingDrill pending[pending_drills];  // a ring: drill n at n % pending_drills
    unsigned long long read = 0, placed = 0, counted = 0;  // drills read, whose student is known, counted
};
constexpr std::int32_t left_out = -1, not_yet = -2;

// The next file's lines come; its name as the report shows it.
void start_file(ReportTally& tally, const std::string& name);
// One line of it, its end cut off. The line's text must stay until count_pending.
void add_line(ReportTally& tally, std::string_view line, int number);
// Counts the drills still waiting in the batch: before the lines' text goes.
void count_pending(ReportTally& tally);
ReportFigures figures_of(const ReportTally& tally);

// Per cent of 54 for a number of right answers.
inline double percent_of(double right) { return right * 100 / operation_count; }

// The bin of the histogram a finished drill with `right` answers falls in.
inline int histogram_bin(int right) { return right * histogram_bins / operation_count < histogram_bins ? right * histogram_bins / operation_count : histogram_bins - 1; }

} // namespace debit_credit
