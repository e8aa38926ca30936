#pragma once
// What the text report and the page both write: times, durations,
// percentages, the operations' texts and the bounds of a period.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quiz/operation_bank.h"
#include "report/report_figures.h"

namespace debit_credit {

// A wall clock (RecordedDrill::ended_local) as "2026-12-22 09:05".
std::string clock_text(long long local);

// Seconds as "5:07", or "1:02:03" from an hour on.
std::string duration_text(long long seconds);

// Every figure the report shows, rounded by the one rule (half away from zero) to `decimals` places.
std::string shown_figure(double value, int decimals);

// A number of right answers as its percentage of 54, two decimals; "—" where there is none.
std::string shown_percent(const std::optional<int>& right);

// The first `characters` characters of the operation's text, "..." at the end where it was cut.
std::string operation_start(OperationNumber n, int characters);

// The operation's text in at most `characters` characters: whole where it fits, else its start, "..." and
// its end from the account named in brackets on, which is what tells operations apart.
std::string operation_abridged(OperationNumber n, int characters);

// "Дебет" or "Кредит".
const char* side_name(OperationNumber n);

// The discrimination as "0.48", "—" where there is none.
std::string discrimination_text(const std::optional<double>& value);

// Which end of a period a date given alone (or a time to the minute) bounds: from its first second on, or
// up to its last.
enum class PeriodEdge { start, end };

// A date, or a date and a time ("2026-12-22", "2026-12-22 09:00", "2026-12-22T09:00:30"), as a wall clock
// to compare with RecordedDrill::ended_local, taken at the `edge` of the period. Nothing where it does not parse.
std::optional<long long> period_bound(std::string_view text, PeriodEdge edge);

// The lines about what was not read: the skipped lines and a last line being written; empty where none.
std::string skipped_text(const ReportFigures& figures);

// A bin of the histogram as its label: "0–10", ..., "90–100".
std::string bin_label(int bin);

// Characters, not bytes, of a text in UTF-8: every byte but a continuation byte starts one.
int characters_in(std::string_view utf8);

// Text padded with blanks to `width` characters: after it, or before it; appended to `out` where a text is
// built row by row.
std::string left_aligned(const std::string& utf8, int width);
std::string right_aligned(const std::string& utf8, int width);
void append_left_aligned(std::string& out, std::string_view utf8, int width);
void append_right_aligned(std::string& out, std::string_view utf8, int width);

// The text broken into lines of at most `width` characters at blanks, each with its line end.
std::string wrapped(const std::string& utf8, int width);

// Which drills the group's figures use, as the heading says it.
std::string attempts_text(Attempts attempts);

// The group as a whole, a line each, as both reports give it: the period and the counts, then, where any
// finished drill is used, the figures of the drills the totals use. Without line ends.
std::vector<std::string> group_lines(const ReportFigures& figures);

// The mean and the standard deviation, and KR-20 with its N, as both reports say them.
std::string mean_and_spread_text(const ReportFigures& figures);
std::string kr20_text(const ReportFigures& figures);

// Wording shared by both reports.
inline constexpr const char* students_note =
    "Лучший и последний — процент правильных ответов законченного прохода; «Когда» — когда окончен последний "
    "законченный; время — медиана времени законченного прохода.";
inline constexpr const char* finished_only_note =
    "Только законченные проходы: в незаконченном не видно, какие операции он задал.";
// What the discrimination is and when it is shown, after its name.
std::string discrimination_note(const ReportFigures& figures);

} // namespace debit_credit
