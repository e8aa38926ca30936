#pragma once
// A results file read back: its drills, and what in it was not a drill.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quiz/results_format.h"

namespace debit_credit {

// One line of the file, as the report needs it.
// ended_utc: seconds since 1970-01-01 UTC; ended_local: the wall clock the line shows, counted as if it were UTC.
struct RecordedDrill : LineFigures {
    int login = 0, host = 0;  // in RecordedDrills::names
    int line = 0;             // where it starts in the file, from 1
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

// Reads the text of a results file: LF or CRLF line ends, the header line
// wherever it stands (a file that was started again repeats it), blank lines
// and a byte-order mark ignored. A field never spans lines here: the program
// writes none that does, and a stray quote then spoils one line, not the rest.
RecordedDrills read_results(std::string_view text);

} // namespace debit_credit
