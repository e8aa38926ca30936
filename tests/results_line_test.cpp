// The results line: its fields, their quoting, the time with its offset.

#include <ctime>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "quiz/results_line.h"
#include "tests/time_zone.h"

namespace {

TEST(ResultsLine, FieldsThatNeedQuotingAreQuoted)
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
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"bad \xff byte", "bad \xef\xbf\xbd byte"},  // U+FFFD keeps the file UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(csv_field(c.text), c.field);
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
