// The report's reading of a results file and its figures, on small files
// whose answers are worked out by hand.

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/report_figures.h"
#include "report/results_reader.h"
#include "tests/support/report_fixtures.h"

namespace debit_credit {

namespace {

// Results files built as strings go through read_results, and the drills it returns go on to
// report_figures, with or without a filter. The reader tests fix which lines become drills, which
// are counted as skipped and how names are unescaped; the figures tests fix what is computed from
// the drills that pass. Expected values are built with small helpers: bits puts operation n at bit
// n - 1, at_local turns a time on 22 December 2026 into seconds without regard to a zone, and
// operation looks an entry up by its number.
std::uint64_t bits(std::initializer_list<int> numbers)
{
    std::uint64_t b = 0;
    // Operation 17 sets bit 16. The one is widened before the shift because operation 54 needs bit
    // 53, beyond a 32-bit int. Numbers start at 1; a 0 would shift by -1, which is undefined.
    for (int n : numbers) b |= std::uint64_t(1) << (n - 1);
    return b;
}

// Seconds of the wall clock 2026-12-22 hh:mm:ss, as RecordedDrill::ended_local counts them.
long long at_local(int hh, int mm, int ss = 0) { return days_from_civil(2026, 12, 22) * 86400 + hh * 3600 + mm * 60 + ss; }

// Searches by number because the operations are sorted hardest first, so the position says nothing
// about the number. The reference points into f, which must outlive it.
const OperationFigures& operation(const ReportFigures& f, OperationNumber n)
{
    for (const OperationFigures& op : f.operations)
        if (op.number == n) return op;
    // For an operation that is not listed, the -1 values match no expected figure, so the caller's
    // check fails instead of reading past the end. Static, so that the reference stays valid after
    // the return.
    static const OperationFigures none{0, -1, -1, std::nullopt};
    return none;
}

TEST(ResultsReader, WhatIsADrillAndWhatIsSkipped)
{
    // The numbers agree with each other: 3 asked less 2 right leaves one wrong operation, 17, and
    // the percentage is of all 54 operations, not of those asked: 2 / 54 = 3.70.
    const std::string good = "2026-12-22T09:05:07+03:00,ivanov,lab-1,quit,3,2,3.70,41,17";
    // Several refused lines keep their remaining numbers consistent, so that the named rule is
    // what they break: 4 right of 3 asked comes with 7.41, which is 4 of 54, and 53 of 53 in a
    // finished drill comes with 98.15.
    const struct {
        const char* name;
        std::string line;  // without its line end
        bool read;
    } cases[] = {
        {"a quit drill", good, true},
        {"finished, nothing wrong", "2026-12-22T09:05:07+03:00,a,h,finished,54,54,100.00,120,", true},
        {"broken off before an answer was counted wrong", "2026-12-22T09:05:07-05:30,a,h,broken off,1,1,1.85,9,", true},
        {"quoted login and host", "2026-12-22T09:05:07+03:00,\"a,\"\"b\"\"\",\"h\",quit,1,0,0.00,5,54", true},
        {"eight fields", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41", false},
        {"ten fields", good + ",x", false},
        {"a quote left open", "2026-12-22T09:05:07+03:00,\"a,h,quit,3,2,3.70,41,17", false},
        {"text after a closing quote", "2026-12-22T09:05:07+03:00,\"a\"x,h,quit,3,2,3.70,41,17", false},
        {"a quote inside a plain field", "2026-12-22T09:05:07+03:00,a\"b,h,quit,3,2,3.70,41,17", false},
        {"a percentage that is not a number", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,abc,41,17", false},
        {"a percentage over 100", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,100.01,41,17", false},
        {"a percentage with an exponent", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3e0,41,17", false},
        {"asked not a number", "2026-12-22T09:05:07+03:00,a,h,quit,x3,2,3.70,41,17", false},
        {"a negative duration", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,-41,17", false},
        {"asked over 54", "2026-12-22T09:05:07+03:00,a,h,quit,55,54,100.00,41,1", false},
        {"more right than asked", "2026-12-22T09:05:07+03:00,a,h,quit,3,4,7.41,41,", false},
        {"operation 0", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,0", false},
        {"operation 55", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,55", false},
        {"an operation twice", "2026-12-22T09:05:07+03:00,a,h,quit,3,1,1.85,41,17 17", false},
        {"two blanks between numbers", "2026-12-22T09:05:07+03:00,a,h,quit,3,1,1.85,41,17  18", false},
        {"fewer numbers than wrong answers", "2026-12-22T09:05:07+03:00,a,h,quit,3,1,1.85,41,17", false},
        {"a finished drill that did not ask 54", "2026-12-22T09:05:07+03:00,a,h,finished,53,53,98.15,41,", false},
        {"an unknown ending", "2026-12-22T09:05:07+03:00,a,h,done,3,2,3.70,41,17", false},
        {"month 13", "2026-13-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"30 February", "2026-02-30T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"no offset", "2026-12-22T09:05:07,a,h,quit,3,2,3.70,41,17", false},
        {"an empty time (one the calendar could not hold)", ",a,h,quit,3,2,3.70,41,17", false},
        {"hour 24", "2026-12-22T24:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both line ends must give the same result; a CR left on the last field would spoil the
        // list of wrong operations.
        for (const char* end : {"\r\n", "\n"}) {
            const RecordedDrills file = read_results(header + c.line + end);
            EXPECT_EQ(file.drills.size(), c.read ? 1u : 0u);
            EXPECT_EQ(file.skipped, c.read ? 0 : 1);
            EXPECT_EQ(file.first_skipped, c.read ? std::vector<int>{} : std::vector<int>{2});
            // A refused line that has its line end counts as skipped, not as cut.
            EXPECT_FALSE(file.cut_last_line);
        }
    }

    // The drill is copied out, since the RecordedDrills it comes from is gone at the end of this
    // statement.
    const RecordedDrill d = read_results(header + good + "\r\n").drills.at(0);
    EXPECT_EQ(d.ended_local, at_local(9, 5, 7));
    // The offset is subtracted to reach UTC: 09:05:07 at +03:00 is 06:05:07.
    EXPECT_EQ(d.ended_utc, at_local(6, 5, 7));
    EXPECT_EQ(d.ending, DrillEnding::quit);
    EXPECT_EQ(d.asked, 3);
    EXPECT_EQ(d.right, 2);
    EXPECT_EQ(d.duration_s, 41);
    EXPECT_EQ(d.wrong, bits({17}));
    EXPECT_EQ(d.line, 2);
    // Here the whole result is kept, because login is an index into its names. The cases are
    // picked by position, so a new case placed before them would change what is checked. Neither
    // file has a header, which the reader accepts.
    const RecordedDrills quoted = read_results(std::string(cases[3].line) + "\n");
    EXPECT_EQ(quoted.names.at(std::size_t(quoted.drills.at(0).login)), "a,\"b\"");
    // The minus sign covers the minutes too: 09:05:07 plus 5:30 is 14:35:07, while adding 5:00 and
    // taking off 0:30 would give 13:35:07.
    EXPECT_EQ(read_results(std::string(cases[2].line) + "\n").drills.at(0).ended_utc, at_local(14, 35, 7));
}

TEST(ResultsReader, HeadersLineEndsAndTheLastLine)
{
    const std::string a = finished_line("09:00:00", "a", {1}), b = finished_line("10:00:00", "b", {});
    const struct {
        const char* name;
        std::string text;
        std::size_t drills;
        int skipped;
        std::vector<int> first_skipped;
        bool cut;
    } cases[] = {
        {"empty", "", 0, 0, {}, false},
        {"only the header", header, 0, 0, {}, false},
        {"only the header, its line end cut", header.substr(0, header.size() - 2), 0, 0, {}, true},
        {"the header repeated after a file was started again", header + a + header + b, 2, 0, {}, false},
        {"LF line ends, a byte-order mark, no header", "\xEF\xBB\xBF" + a.substr(0, a.size() - 2) + "\n" + b, 2, 0, {}, false},
        {"blank lines", header + "\r\n" + a + "\n\n" + b, 2, 0, {}, false},
        // Being appended to: what follows the last line end is not read, however whole it looks.
        {"a last line without its end", header + a + b.substr(0, b.size() - 2), 1, 0, {}, true},
        {"a last line cut short", header + a + b.substr(0, 20), 1, 0, {}, true},
        {"seven bad lines: all counted, the first five named",
         header + "x\r\n" + a + "x\r\nx\r\n" + b + "x\r\nx\r\nx\r\nx\r\n", 2, 7, {2, 4, 5, 7, 8}, false},
        {"a bare CR does not end a line", header + a.substr(0, a.size() - 2) + "\r" + b, 0, 1, {2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordedDrills file = read_results(c.text);
        EXPECT_EQ(file.drills.size(), c.drills);
        EXPECT_EQ(file.skipped, c.skipped);
        EXPECT_EQ(file.first_skipped, c.first_skipped);
        EXPECT_EQ(file.cut_last_line, c.cut);
    }
}

TEST(ResultsReader, TextFieldsBackToWhatTheyWere)
{
    // The apostrophe has to be judged on the text as written, before the escapes are undone: a
    // login '=own is written \x27=own, and decoding first would make its own apostrophe look like
    // an added one. A hex escape takes exactly two digits, in either case, so \x4 followed by a
    // backslash stays as it is.
    const struct {
        const char* written;
        const char* meant;
    } cases[] = {
        {"ivanov", "ivanov"},
        {"'=HYPERLINK(1)", "=HYPERLINK(1)"},
        {"'+1", "+1"},
        {"'-1", "-1"},
        {"'@a", "@a"},
        {"'a", "'a"},          // an apostrophe before anything else is the name's own
        {"a'=b", "a'=b"},
        {"a\\\\b", "a\\b"},
        {"\\e[2J", "\x1b[2J"},
        {"\\x07\\x7f\\x9b", "\x07\x7f\x9b"},
        {"\\xC2\\x9B", "\xc2\x9b"},
        {"'=\\e", "=\x1b"},
        {"\\q\\x4\\", "\\q\\x4\\"},  // not an escape the program writes: kept as it is
        {"ж\\\\ё", "ж\\ё"},
    };
    for (const auto& c : cases) EXPECT_EQ(unescaped_field(c.written), c.meant) << c.written;
    // A raw NUL (the program writes it \x00) after an apostrophe starts no formula.
    EXPECT_EQ(unescaped_field(std::string("'\0a", 3)), std::string("'\0a", 3));
}

TEST(ReportFigures, TheGroupAndEachStudent)
{
    // An empty filter lets all six drills through. The unfinished ones count in the totals and in
    // the period, but not in the median or the histogram, whose entries add up to 4.
    const ReportFigures f = report_figures(read_results(morning), {});
    EXPECT_EQ(f.drills, 6);
    EXPECT_EQ(f.finished, 4);
    EXPECT_EQ(f.quit, 1);
    EXPECT_EQ(f.broken_off, 1);
    EXPECT_EQ(f.first_local, at_local(8, 55));
    EXPECT_EQ(f.last_local, at_local(10, 0));
    // 45, 50, 52, 54 right: the median is 51 of 54.
    ASSERT_TRUE(f.median_percent);
    // With an even count the median is the mean of the middle two: (50 + 52) / 2 = 51, and 51 / 54
    // is 94.444 %.
    EXPECT_NEAR(*f.median_percent, 94.444, 0.001);
    // 83.3 % in the ninth tenth, 92.6, 96.3 and 100 in the tenth.
    EXPECT_EQ(f.histogram, (std::array<int, 10>{0, 0, 0, 0, 0, 0, 0, 0, 1, 3}));

    // An assertion that stops the test, because the subscripts below would read outside a shorter
    // vector.
    ASSERT_EQ(f.students.size(), 3u);
    EXPECT_EQ(f.students[0].login, "ivanov");
    EXPECT_EQ(f.students[1].login, "petrov");
    EXPECT_EQ(f.students[2].login, "sidorov");
    const StudentFigures& ivanov = f.students[0];
    EXPECT_EQ(ivanov.drills, 3);
    EXPECT_EQ(ivanov.finished, 2);
    EXPECT_EQ(ivanov.best_right, 52);
    EXPECT_EQ(ivanov.last_right, 52);  // the quit drill after it has no percentage of its own
    // The time belongs to the drill that gave last_right, so the quit drill does not move it.
    EXPECT_EQ(ivanov.last_ended_local, at_local(9, 40));
    EXPECT_EQ(ivanov.median_duration_s, 350);
    const StudentFigures& petrov = f.students[1];
    EXPECT_EQ(petrov.best_right, 54);
    EXPECT_EQ(petrov.last_right, 45);  // the later drill, though its line comes first
    EXPECT_EQ(petrov.last_ended_local, at_local(9, 50));
    EXPECT_EQ(petrov.median_duration_s, 150);
    const StudentFigures& sidorov = f.students[2];
    EXPECT_EQ(sidorov.drills, 1);
    EXPECT_EQ(sidorov.finished, 0);
    // Without a finished drill these figures are empty rather than 0, which would read as a real
    // result.
    EXPECT_FALSE(sidorov.best_right);
    EXPECT_FALSE(sidorov.last_right);
    EXPECT_FALSE(sidorov.median_duration_s);
}

TEST(ReportFigures, OperationsFromFinishedDrillsOnly)
{
    const ReportFigures f = report_figures(read_results(morning), {});
    // Operations that nobody got wrong are listed as well.
    ASSERT_EQ(f.operations.size(), 54u);
    // Wrong in 3 of the 4 finished drills: 1 and 2; in 2: 3 and 4; in 1: 5-9; 33 only in the quit drill.
    const int order[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Equal counts are ordered by number: 1 comes before 2 with three wrong answers each, and 10
    // leads those without any.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(f.operations[std::size_t(i)].number, order[i]) << "hardest first";
    EXPECT_EQ(operation(f, 1).wrong, 3);
    // Facility is the percentage of finished drills that got the operation right: (4 - 3) / 4 is
    // 25.
    EXPECT_DOUBLE_EQ(operation(f, 1).facility, 25);
    EXPECT_DOUBLE_EQ(operation(f, 4).facility, 50);
    EXPECT_DOUBLE_EQ(operation(f, 9).facility, 75);
    EXPECT_EQ(operation(f, 33).wrong, 0);
    EXPECT_DOUBLE_EQ(operation(f, 33).facility, 100);
    for (const OperationFigures& op : f.operations) EXPECT_FALSE(op.discrimination) << "four drills are too few";
}

TEST(ReportFigures, TheFilters)
{
    const RecordedDrills file = read_results(morning);
    const std::optional<long long> none;
    // The bounds are wall clock seconds and both ends belong to the period. Logins are compared
    // with case, so Ivanov finds nobody. Hour 24 is simply midnight at the start of 23 December,
    // later than every drill in the file.
    const struct {
        const char* name;
        std::optional<long long> since, until;
        const char* login;  // nullptr: everyone
        int drills, finished;
        std::optional<long long> first, last;
    } cases[] = {
        {"one student", none, none, "petrov", 2, 2, at_local(9, 20), at_local(9, 50)},
        {"since 9:20 (inclusive)", at_local(9, 20), none, nullptr, 4, 3, at_local(9, 20), at_local(10, 0)},
        {"until 9:40 (inclusive)", none, at_local(9, 40), nullptr, 4, 3, at_local(8, 55), at_local(9, 40)},
        {"between, for one student", at_local(9, 15), at_local(9, 45), "ivanov", 1, 1, at_local(9, 40), at_local(9, 40)},
        {"nobody by that name", none, none, "Ivanov", 0, 0, none, none},
        {"the next day", at_local(24, 0), none, nullptr, 0, 0, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportFilter filter{c.since, c.until, std::nullopt};
        // Left unset for nullptr, since a string cannot be made from a null pointer.
        if (c.login) filter.login = c.login;
        const ReportFigures f = report_figures(file, filter);
        EXPECT_EQ(f.drills, c.drills);
        EXPECT_EQ(f.finished, c.finished);
        EXPECT_EQ(f.first_local, c.first);
        EXPECT_EQ(f.last_local, c.last);
        // With no finished drill the list is empty, not 54 operations without figures.
        EXPECT_EQ(f.operations.size(), c.finished ? 54u : 0u);
        EXPECT_EQ(f.median_percent.has_value(), c.finished > 0);
    }
    // Students whom the filter leaves out get no entry with zero drills.
    EXPECT_EQ(report_figures(file, {std::nullopt, std::nullopt, "petrov"}).students.size(), 1u);
}

TEST(ReportFigures, ThePeriodIsInTimeNotInTheWallClocksOrder)
{
    // 09:30 in Moscow ended before 08:00 in London.
    const std::string text = header + "2026-12-22T09:30:00+03:00,a,h,quit,1,1,1.85,5,\r\n"
                           + "2026-12-22T08:00:00+00:00,b,h,quit,1,1,1.85,5,\r\n";
    const ReportFigures f = report_figures(read_results(text), {});
    // In UTC the drills ended at 06:30 and 08:00. Sorting by the wall clock would swap the two, so
    // the first time shown may be later on the clock than the last.
    EXPECT_EQ(f.first_local, at_local(9, 30));
    EXPECT_EQ(f.last_local, at_local(8, 0));
}

TEST(ReportFigures, Discrimination)
{
    // Ten finished drills: five without a mistake, five wrong on 1 and 2 only. Operation 1 is answered
    // right exactly by the better half, so it sorts the students perfectly: 1. Operation 3 is right for
    // everyone: no discrimination at all.
    std::string best_half = header;
    // One digit is appended to the minute, so these loops can make ten drills at most.
    for (int i = 0; i < 5; ++i) best_half += finished_line("09:0" + std::to_string(i) + ":00", "s" + std::to_string(i), {});
    for (int i = 5; i < 10; ++i) best_half += finished_line("09:0" + std::to_string(i) + ":00", "s" + std::to_string(i), {1, 2});
    const ReportFigures f = report_figures(read_results(best_half), {});
    ASSERT_TRUE(operation(f, 1).discrimination);
    // Discrimination is the correlation between getting the operation right and the score on the
    // other 53. Those right on operation 1 have 53 there, those wrong on it have 52 because of
    // operation 2, so the two move together exactly.
    EXPECT_NEAR(*operation(f, 1).discrimination, 1.0, 1e-12);
    // When every answer is the same there is no deviation, and the correlation would be 0 / 0; the
    // figure is left empty.
    EXPECT_FALSE(operation(f, 3).discrimination);
    EXPECT_DOUBLE_EQ(operation(f, 3).facility, 100);

    // Nine drills are too few for any of it.
    const std::string nine = best_half.substr(0, best_half.rfind("2026-12-22T"));
    // The range binds directly to a member of the temporary, which keeps the whole temporary alive
    // through the loop.
    for (const OperationFigures& op : report_figures(read_results(nine), {}).operations)
        EXPECT_FALSE(op.discrimination) << op.number;

    // A case worked out by hand. Operation 5 right in five drills whose score on the other 53 is
    // 50 52 50 52 51, wrong in five with 49 51 49 51 50. Means 0.5 and 50.5; the sums of products of
    // deviations: xy = 0.5*2.5 + 0.5*2.5 = 2.5, xx = 2.5, yy = 5.25 + 5.25 = 10.5;
    // r = 2.5 / sqrt(2.5 * 10.5) = 0.48795.
    std::string mixed = header;
    // The score on the other 53 is 53 less the listed numbers other than 5: {40, 41, 42} gives 50
    // and {5, 40, 41, 42, 43} gives 49.
    const std::initializer_list<int> wrong_lists[] = {
        {40, 41, 42}, {40}, {41, 42, 43}, {43}, {40, 41},
        {5, 40, 41, 42, 43}, {5, 40, 41}, {5, 41, 42, 43, 44}, {5, 44, 45}, {5, 40, 44, 45},
    };
    for (int i = 0; i < 10; ++i) mixed += finished_line("10:0" + std::to_string(i) + ":00", "m" + std::to_string(i), wrong_lists[i]);
    const ReportFigures m = report_figures(read_results(mixed), {});
    ASSERT_TRUE(operation(m, 5).discrimination);
    // This case also shows that the operation itself is left out of the score. With it counted in,
    // the sums would be xy = 5 and yy = 18, and r = 5 / sqrt(2.5 * 18) = 0.745.
    EXPECT_NEAR(*operation(m, 5).discrimination, 0.48795, 0.00001);
    EXPECT_DOUBLE_EQ(operation(m, 5).facility, 50);
}

} // namespace

} // namespace debit_credit
