// The results line: its fields, their quoting, the time with its offset.

#include <ctime>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "quiz/results_line.h"
#include "report/results_reader.h"
#include "tests/support/time_zone.h"

namespace debit_credit {

namespace {

// Nothing from a login or a host name can act on a terminal that shows the
// file, start a formula in a spreadsheet, or leave its field.
TEST(ResultsLine, FieldsAreEscapedMadeInertAndQuoted)
{
    const struct {
        std::string text, field;
    } cases[] = {
        {"ivanov", "ivanov"},
        {"", ""},
        {"Иванов И. И.", "Иванов И. И."},   // blanks alone need no quotes
        {"lab-3, room 2", "\"lab-3, room 2\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "two\\x0alines"},  // escaped, so nothing is left to quote
        {"cr\rhere", "cr\\x0dhere"},
        {"tab\there", "tab\\x09here"},
        {"\x1b]0;owned\a", "\\e]0;owned\\x07"},
        {"\x1b[2J", "\\e[2J"},
        {"c1 \xc2\x9b" "2J", "c1 \\xc2\\x9b2J"},
        {"raw \x9b", "raw \\x9b"},
        {"del \x7f", "del \\x7f"},
        {"bad \xff byte", "bad \\xff byte"},
        {"dom\\user", "dom\\\\user"},  // a backslash doubled, so every escape reads back one way
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"=1+2", "'=1+2"},
        {"+7", "'+7"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=a,b", "\"'=a,b\""},
        {"a=b", "a=b"},  // only the first character starts a formula
        {"'quoted", "'quoted"},
        {"'=own", "\\x27=own"},  // its own apostrophe before a formula sign: escaped, so it is read back
        {"\t=1", "\\x09=1"},  // escaped first: a backslash starts no formula
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(csv_field(c.text), c.field);
    }
}

// A login and a host name with Esc, BEL, a comma, a quote and a leading =, in their places in a whole line.
TEST(ResultsLine, ALoginAndAHostNameThatCouldActOnTheInstructor)
{
    TimeZone zone("MSK-3");
    const struct {
        std::string login, host;
        const char* fields;  // login and host as the line holds them
    } cases[] = {
        {"=cmd|' /C calc'!A0", "lab\x1b[31m", "'=cmd|' /C calc'!A0,lab\\e[31m"},
        {"ivanov\a\a", "=2+3,\"x\"", "ivanov\\x07\\x07,\"'=2+3,\"\"x\"\"\""},
        {"o\"brien, k", "@lab\x1b]2;t\a", "\"o\"\"brien, k\",'@lab\\e]2;t\\x07"},
        {"-x", "+y", "'-x,'+y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        DrillResult result{1798099200, c.login, c.host, DrillEnding::quit, 3, 2, 9, {5}};
        EXPECT_EQ(results_line(result), std::string("2026-12-24T11:00:00+03:00,") + c.fields + ",quit,3,2,3.70,9,5\r\n");
    }
}

// What the line writes, the instructor's report reads back as it was.
TEST(ResultsLine, TheReportReadsTheNamesBackAsTheyWere)
{
    const std::string names[] = {
        "ivanov", "=cmd|' /C calc'!A0", "lab\x1b[31m", "ivanov\a\a", "=2+3,\"x\"", "o\"brien, k", "-x", "+y", "@h",
        "dom\\user", "two\r\nlines", "bad \xff byte", "c1 \xc2\x9b", "Иванов И. И.", "'=already",
    };
    for (const std::string& login : names) {
        SCOPED_TRACE(login);
        DrillResult result{1798099200, login, "host " + login, DrillEnding::quit, 3, 2, 9, {5}};
        const RecordedDrills file = read_results(results_header() + results_line(result));
        ASSERT_EQ(file.drills.size(), 1u) << results_line(result);
        EXPECT_EQ(file.names.at(file.drills[0].login), login);
        EXPECT_EQ(file.names.at(file.drills[0].host), "host " + login);
    }
}

TEST(ResultsLine, TheEndTimeCarriesTheOffsetFromUtc)
{
    const std::time_t t = 1798099200;  // 2026-12-24 08:00:00 UTC
    const struct {
        const char* zone;
        const char* text;
    } cases[] = {
        {"UTC0", "2026-12-24T08:00:00+00:00"},
        {"MSK-3", "2026-12-24T11:00:00+03:00"},
        {"NST+3:30", "2026-12-24T04:30:00-03:30"},
        {"IST-5:30", "2026-12-24T13:30:00+05:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        TimeZone zone(c.zone);
        EXPECT_EQ(iso_8601_local(t), c.text);
    }
    // A clock so far off that its year does not fit leaves the field empty instead of crashing.
    EXPECT_EQ(iso_8601_local(std::numeric_limits<std::time_t>::max()), "");
}

TEST(ResultsLine, AWholeLineAndTheHeader)
{
    TimeZone zone("MSK-3");
    DrillResult result{1798099200, "petrova", "lab-12", DrillEnding::finished, 54, 52, 131, {14, 40}};
    EXPECT_EQ(results_line(result), "2026-12-24T11:00:00+03:00,petrova,lab-12,finished,54,52,96.30,131,14 40\r\n");
    EXPECT_EQ(results_header(), "end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n");

    const struct {
        DrillEnding ending;
        const char* word;
    } endings[] = {{DrillEnding::finished, "finished"}, {DrillEnding::quit, "quit"}, {DrillEnding::broken_off, "broken off"}};
    for (const auto& e : endings) {
        result.ending = e.ending;
        EXPECT_NE(results_line(result).find(std::string(",") + e.word + ","), std::string::npos) << e.word;
    }

    // No mistakes: the last field is empty; a login with a comma is quoted in place.
    DrillResult clean{1798099200, "o'brien, k", "pc \"7\"", DrillEnding::quit, 3, 3, 9, {}};
    EXPECT_EQ(results_line(clean), "2026-12-24T11:00:00+03:00,\"o'brien, k\",\"pc \"\"7\"\"\",quit,3,3,5.56,9,\r\n");
}

TEST(ResultsLine, ThePercentageOfAllFiftyFour)
{
    const struct {
        int right;
        const char* text;
    } cases[] = {{0, "0.00"}, {1, "1.85"}, {26, "48.15"}, {27, "50.00"}, {52, "96.30"}, {54, "100.00"}};
    for (const auto& c : cases) EXPECT_EQ(percentage_text(c.right), c.text) << c.right;
}

} // namespace

} // namespace debit_credit
