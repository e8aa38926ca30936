#pragma once
// A results file read back: its drills, and what in it was not a drill.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "quiz/results_line.h"

// One line of the file, as the report needs it.
struct RecordedDrill {
    long long ended_utc;    // seconds since 1970-01-01 UTC
    long long ended_local;  // the wall clock the line shows, counted as if it were UTC
    int login, host;        // in RecordedDrills::names
    DrillEnding ending;
    int asked, right;
    long long duration_s;
    std::uint64_t wrong;    // bit n - 1: operation n answered wrong
    int line;               // where it starts in the file, from 1
};

struct RecordedDrills {
    std::vector<RecordedDrill> drills;     // in the file's order
    std::vector<std::string> names;    // logins and host names, each once, as they were before escaping
    int skipped = 0;                   // lines that are not results lines
    std::vector<int> first_skipped;    // the first few of their numbers
    bool cut_last_line = false;        // the text ended inside a line (left out: it may be half written)
};

// How many skipped line numbers are kept.
constexpr std::size_t skipped_lines_kept = 5;

namespace debit_credit {

// One results line read, its text fields as they stand in the file (unquoted, still escaped):
// they point into the line, or into `scratch` where the line quotes a field.
struct ResultsLine {
    long long ended_utc, ended_local;
    std::string_view login, host;
    DrillEnding ending;
    int asked, right;
    long long duration_s;
    std::uint64_t wrong;
};

// What one line of a results file is.
enum class LineKind { drill, skipped, blank_or_header };

// One line, its end (LF, CRLF) already cut off; `out` filled for a drill.
LineKind read_results_line(std::string_view line, ResultsLine& out, std::vector<std::string>& scratch);

} // namespace debit_credit

// Reads the text of a results file: LF or CRLF line ends, the header line
// wherever it stands (a file that was started again repeats it), blank lines
// and a byte-order mark ignored. A field never spans lines here: the program
// writes none that does, and a stray quote then spoils one line, not the rest.
RecordedDrills read_results(std::string_view text);

// A text field as the program wrote it, back to what it was: a leading
// apostrophe before = + - @ taken away, then \\, \e and \xNN undone.
std::string unescaped_field(std::string_view field);

// "YYYY-MM-DDTHH:MM:SS+HH:MM" into its two clocks; false where it does not parse.
bool parse_end_time(std::string_view text, long long& utc, long long& local);

// Opens a file named in UTF-8 with fopen's `mode` (on Windows by its wide
// name, so that a Cyrillic path works); nullptr, errno set, where it cannot.
std::FILE* open_named_file(const std::string& path, const char* mode);

// Reads a whole file into `text`. Empty on success, else why it could not be read.
std::string read_whole_file(const std::string& path, std::string& text);
