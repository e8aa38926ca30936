#pragma once
// One drill as a line of the instructor's results file: CSV (RFC 4180),
// UTF-8, CRLF line ends, one header line naming the fields.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "quiz/operation_bank.h"

enum class DrillEnding {
    finished,    // the final screen was reached
    quit,        // Esc before the final screen
    broken_off,  // Ctrl-C, a hang-up, SIGTERM, a terminal that went away
};

struct DrillResult {
    std::time_t ended;  // wall-clock time
    std::string login, host;
    DrillEnding ending;
    int asked, right;
    long long duration_s;
    std::vector<OperationNumber> wrong;  // in the order asked
};

// The word the file uses for an ending: finished, quit, broken off.
const char* ending_word(DrillEnding ending);

// The header line, CRLF included.
const std::string& results_header();

// The result as one line, CRLF included.
std::string results_line(const DrillResult& result);

// A field as the file holds it: control characters, C1 controls and
// malformed UTF-8 escaped as printable_reversibly() writes them (\e, \xNN, a backslash
// doubled); a leading apostrophe when it would start with = + - or @ (a
// formula to a spreadsheet), and a leading apostrophe of its own before one
// of those written \x27; then quoted, its quotes doubled, when it holds a
// comma or a quote.
std::string csv_field(std::string_view text);

// Local time in ISO 8601 with the offset from UTC: 2026-12-22T09:05:07+03:00;
// empty for a time the calendar cannot hold.
std::string iso_8601_local(std::time_t t);

// Days from 1970-01-01 to a date of the Gregorian calendar.
long long days_from_civil(long long year, int month, int day);

// Right answers out of all 54 in per cent, two decimals, as the final screen shows it (without its padding).
std::string percentage_text(int right);
