#pragma once
// The results file's format, both ways: what the drill writes (quiz/results_line.*) and what the
// instructor's report reads back (report/results_reader.*) are the same rules, kept here. One line
// per drill, CSV (RFC 4180), UTF-8, CRLF line ends, one header line naming the fields.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace debit_credit {

enum class DrillEnding {
    finished,    // the final screen was reached
    quit,        // Esc before the final screen
    broken_off,  // Ctrl-C, a hang-up, SIGTERM, a terminal that went away
};

// The word the file uses for an ending: finished, quit, broken off.
const char* ending_word(DrillEnding ending);

// The header line, CRLF included.
const std::string& results_header();

// A field as the file holds it: control characters, C1 controls and
// malformed UTF-8 escaped as printable_reversibly() writes them (\e, \xNN, a backslash
// doubled); a leading apostrophe when it would start with = + - or @ (a
// formula to a spreadsheet), and a leading apostrophe of its own before one
// of those written \x27; then quoted, its quotes doubled, when it holds a
// comma or a quote.
std::string csv_field(std::string_view text);

// A text field as csv_field wrote it (its quotes already taken off), back to
// what it was: a leading apostrophe before = + - @ taken away, then \\, \e and \xNN undone.
std::string unescaped_field(std::string_view field);

// The calendar: days from 1970-01-01 to a date of the Gregorian calendar, and back.
long long days_from_civil(long long year, int month, int day);
struct CivilDate {
    long long year;
    int month, day;
};
CivilDate civil_from_days(long long days);

// Whether the date is one the calendar has (29 February only in a leap year).
bool is_civil_date(long long year, int month, int day);

// Local time in ISO 8601 with the offset from UTC: 2026-12-22T09:05:07+03:00;
// empty for a time the calendar cannot hold.
std::string iso_8601_local(std::time_t t);

// Offsets from UTC the file takes, in minutes either way (the widest zones are
// 14 hours out; a zone's old local mean time came a little past 15).
constexpr int widest_offset_min = 18 * 60;

// "YYYY-MM-DDTHH:MM:SS+HH:MM" into its two clocks, both in seconds from 1970-01-01: `utc`, and `local`,
// the wall clock the text shows counted as if it were UTC; false where it is no such time.
bool parse_end_time(std::string_view text, long long& utc, long long& local);

// The one rounding rule for every figure a report shows: `value` to `decimals` places, half away from
// zero (62.5 gives 63, 0.125 gives 0.13), never "-0".
std::string rounded_figure(double value, int decimals);

// Right answers out of all 54 in per cent, two decimals, as the final screen shows it (without its padding).
std::string percentage_text(int right);

// What a results line says of its drill besides who did it and where: the same in every form a line is
// held in (a view into the line, a parsed copy, the report's record), so each is copied from the other whole.
struct LineFigures {
    long long ended_utc = 0, ended_local = 0;  // as parse_end_time gives them
    DrillEnding ending = DrillEnding::finished;
    int asked = 0, right = 0;
    long long duration_s = 0;
    std::uint64_t wrong = 0;  // bit n - 1: operation n answered wrong
};

// One line of the file (its line end cut off) read back, or why it is not one.
struct ParsedResultsLine : LineFigures {
    const char* not_a_line = nullptr;  // nullptr for a results line; otherwise why not, in a few words
    std::string login, host;           // unescaped
};
ParsedResultsLine parse_results_line(std::string_view line);

// The same without a copy of its text, for reading many lines: the text fields as they stand in the line
// (unquoted, still escaped), pointing into the line or, where it quotes a field, into the reader's `scratch`,
// which the next line read through the reader may take over.
struct ResultsLineView : LineFigures {
    std::string_view login, host;
};
// What reading many lines carries from one to the next: room for the fields of a line that quotes them,
// and the date of the last end time read, which most lines of a file share with the line before them.
struct ResultsLineReader {
    std::vector<std::string> scratch;
    bool day_known = false;
    std::uint64_t date_word = 0, day_bytes = 0;  // its ten bytes as they stood: "2026-12-" and "22"
    long long day = 0;                           // the date's days from 1970-01-01
};
// nullptr for a results line, else why not, as ParsedResultsLine::not_a_line.
const char* read_results_line(std::string_view line, ResultsLineView& out, ResultsLineReader& reader);

} // namespace debit_credit

