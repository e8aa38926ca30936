// The results format both ways: every line the drill can write reads back as it was written, and
// what the drill never writes is no results line.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quiz/results_format.h"
#include "quiz/results_line.h"
#include "tests/support/time_zone.h"

namespace debit_credit {
namespace {

// Operation n becomes bit n - 1, so {1, 54} sets bits 0 and 53, and all 54 fit into 64 bits. The
// order of the numbers is lost and a repeated one counts once. The 1 must be 64 bits wide before
// the shift, as an int could not be shifted that far.
std::uint64_t bits_of(const std::vector<OperationNumber>& numbers)
{
    std::uint64_t bits = 0;
    for (OperationNumber n : numbers) bits |= std::uint64_t(1) << (n - 1);
    return bits;
}

TEST(ResultsFormat, EveryLineTheDrillWritesReadsBackTheSame)
{
    // Names that strain the format in different ways: quotes, commas and line ends, control bytes,
    // first characters a spreadsheet takes for a formula, the quote and backslash that escaping
    // itself may use, and bytes that are not valid UTF-8. The name with a zero byte gives its
    // length of 10, because a string built from the bare literal would stop at that byte. The
    // literal before "2J" is split, or the hex escape would swallow the 2.
    const std::string odd_names[] = {
        "ivanov", "", "o\"brien, k", "\"", ",", "a,\"b\"", "two\r\nlines", "tab\there", "\x1b]0;owned\a", "del \x7f",
        "=1+2", "+7", "-1", "@SUM(A1)", "=a,b", "'quoted", "'=own", "''=x", "'", "dom\\user", "\\x41", "\\e", "\\",
        "Иванов И. И.", "Ёлка-7", "bad \xff byte", "lone \x80", "cut \xd0", "overlong \xe0\x82\x9b",
        "surrogate \xed\xa0\x80", "past \xf4\x90\x80\x80", "c1 \xc2\x9b" "2J", "raw \x9b", std::string("nul \0 byte", 10),
    };
    // Each row must have no more wrong numbers than questions asked, as right is worked out from
    // the two. The last has 16 wrong of 54, which leaves 38 right.
    const struct {
        DrillEnding ending;
        int asked;
        std::vector<OperationNumber> wrong;
    } endings[] = {
        {DrillEnding::finished, 54, {}},
        {DrillEnding::finished, 54, {1, 54, 17}},
        {DrillEnding::quit, 3, {5}},
        {DrillEnding::broken_off, 1, {}},
        {DrillEnding::broken_off, 1, {54}},
        {DrillEnding::quit, 54, {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53}},
    };
    // The wall clock of the line's end in each zone, at the edges of months, years and leap days.
    const struct {
        // A POSIX zone string, whose sign runs against the usual one: MSK-3 lies three hours east
        // of UTC and has the offset +10800, NST+3:30 lies west and has -12600.
        const char* zone;
        int offset_s;
        int year, month, day, hour, minute, second;
    } times[] = {
        {"UTC0", 0, 2026, 12, 31, 23, 59, 59},
        {"UTC0", 0, 2027, 1, 1, 0, 0, 0},
        {"MSK-3", 3 * 3600, 2024, 2, 29, 23, 59, 59},
        {"MSK-3", 3 * 3600, 2024, 3, 1, 0, 0, 0},
        {"MSK-3", 3 * 3600, 2000, 2, 29, 12, 0, 0},
        {"NST+3:30", -(3 * 3600 + 1800), 2026, 4, 30, 23, 0, 1},
        {"IST-5:30", 5 * 3600 + 1800, 2026, 1, 1, 2, 0, 0},  // still the old year in UTC
        {"LINT-14", 14 * 3600, 2026, 12, 31, 13, 59, 59},
        {"BIT+12", -12 * 3600, 2026, 2, 28, 23, 59, 59},
    };
    for (const auto& when : times) {
        // The result carries the UTC second alone, so the local time and the offset in the line
        // come from the zone set here.
        TimeZone zone(when.zone);
        // The wall clock counted in seconds as if it were UTC; taking off the offset gives the
        // true UTC second. For IST, 02:00 on 1 January 2026 less 5:30 is 20:30 on 31 December
        // 2025.
        const long long local = days_from_civil(when.year, when.month, when.day) * 86400 + when.hour * 3600
                              + when.minute * 60 + when.second;
        const long long utc = local - when.offset_s;
        for (const auto& e : endings) {
            for (const std::string& name : odd_names) {
                const int right = e.asked - int(e.wrong.size());
                // The name goes into the host as well, behind a prefix, so both fields are tried
                // with the odd bytes, once at the start of the field and once further in.
                const DrillResult result{std::time_t(utc), name, "host " + name, e.ending, e.asked, right, 131, e.wrong};
                std::string line = results_line(result);
                SCOPED_TRACE(line);
                ASSERT_TRUE(line.ends_with("\r\n"));
                // The parser is given the line without its line end, so the two bytes come off
                // first.
                line.resize(line.size() - 2);
                // A name with a line break in it must not split the record: no CR or LF may be
                // left inside the line.
                ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos);
                const ParsedResultsLine parsed = parse_results_line(line);
                // A null not_a_line means the line was read; otherwise it holds the reason why
                // not, and the comparisons below would be pointless.
                ASSERT_EQ(parsed.not_a_line, nullptr);
                EXPECT_EQ(parsed.ended_utc, utc);
                EXPECT_EQ(parsed.ended_local, local);
                // Whatever was done to the name to write it must be undone in full, down to the
                // zero byte and the broken UTF-8.
                EXPECT_EQ(parsed.login, name);
                EXPECT_EQ(parsed.host, "host " + name);
                EXPECT_EQ(parsed.ending, e.ending);
                EXPECT_EQ(parsed.asked, e.asked);
                EXPECT_EQ(parsed.right, right);
                EXPECT_EQ(parsed.duration_s, 131);
                // Compared as a set: {1, 54, 17} gives the same bits in whatever order the line
                // lists them.
                EXPECT_EQ(parsed.wrong, bits_of(e.wrong));
            }
        }
    }
}

TEST(ResultsFormat, TheCalendarBothWays)
{
    // Every day from 1899 to 2101: days and dates agree both ways, and a day past a month's last is no date.
    int leap_days = 0;
    for (long long days = days_from_civil(1899, 1, 1); days <= days_from_civil(2101, 12, 31); ++days) {
        const CivilDate date = civil_from_days(days);
        ASSERT_EQ(days_from_civil(date.year, date.month, date.day), days);
        ASSERT_TRUE(is_civil_date(date.year, date.month, date.day));
        // If tomorrow is the first of a month, today is the last of one, so today's day plus one
        // must be refused. This finds the month ends without a table of their lengths.
        const CivilDate next = civil_from_days(days + 1);
        if (next.day == 1) {
            ASSERT_FALSE(is_civil_date(date.year, date.month, date.day + 1)) << date.year << "-" << date.month;
        }
        // The comparison is a bool and adds 1 on each 29 February.
        leap_days += date.month == 2 && date.day == 29;
    }
    EXPECT_EQ(leap_days, 49);  // 1904 to 2096 less 1900 and 2100, with 2000
    // 1900 and 2100 divide by 100 but not by 400 and have no 29 February; 2000 divides by 400 and
    // has one.
    const struct {
        int year, month, day;
        bool date;
    } cases[] = {
        {2026, 4, 31, false}, {2026, 2, 29, false}, {2024, 2, 29, true}, {2000, 2, 29, true}, {1900, 2, 29, false},
        {2100, 2, 29, false}, {2026, 12, 31, true}, {2026, 12, 32, false}, {2026, 13, 1, false}, {2026, 0, 1, false},
        {2026, 1, 0, false}, {2026, 6, 31, false}, {2026, 9, 30, true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_civil_date(c.year, c.month, c.day), c.date) << c.year << "-" << c.month << "-" << c.day;
}

TEST(ResultsFormat, OneRoundingRuleHalfAwayFromZero)
{
    const struct {
        double value;
        int decimals;
        const char* shown;
    } cases[] = {
        {62.5, 0, "63"},   // half to even would give 62
        {37.5, 0, "38"},
        {12.5, 0, "13"},
        {0.5, 0, "1"},
        {62.49, 0, "62"},
        {100, 0, "100"},
        {0, 0, "0"},
        {0.125, 2, "0.13"},  // exact in binary: half to even would give 0.12
        {-0.125, 2, "-0.13"},
        {-0.004, 2, "0.00"},  // never "-0.00"
        {-0.4, 0, "0"},
        {96.296296, 2, "96.30"},
        {1.0 / 3, 2, "0.33"},
    };
    for (const auto& c : cases) EXPECT_EQ(rounded_figure(c.value, c.decimals), c.shown) << c.value;
    // The percentage is of all 54 operations, whatever the number asked: 52 / 54 is 96.296...,
    // shown as 96.30.
    EXPECT_EQ(percentage_text(52), "96.30");
    EXPECT_EQ(percentage_text(54), "100.00");
    EXPECT_EQ(percentage_text(0), "0.00");
}

// What the drill never writes is no results line, however close it comes; what a spreadsheet may save
// of the drill's line (a percentage with fewer places) still is one.
TEST(ResultsFormat, WhatIsNoResultsLine)
{
    // The percent field may have other than two places, but must be right / 54 rounded to the
    // places it has. For 52 right, 96.2963 percent, the texts 96, 96.3 and 96.2963 pass, while
    // 96.29 is cut short and fails. The wrong operations must be as many as asked less right, so 3
    // asked and 2 right go with one number.
    const struct {
        const char* name;
        // Nine fields: end time with offset, login, host, ending, asked, right, percent, duration
        // in seconds, wrong operations. In the bad times a colon or a slash stands for a digit
        // because these are the bytes just after 9 and just before 0, where a range check that is
        // off by one would let them in.
        std::string line;
        bool read;
    } cases[] = {
        {"the drill's own", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", true},
        {"29 February of a leap year", "2024-02-29T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", true},
        {"29 February of 2026", "2026-02-29T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"31 April", "2026-04-31T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"30 April", "2026-04-30T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", true},
        {"day 0", "2026-04-00T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"23:59:60, a leap second", "2026-12-31T23:59:60+00:00,a,h,quit,3,2,3.70,41,17", true},
        {"24:00", "2026-12-22T24:00:00+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"minute 60", "2026-12-22T09:60:00+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"second 61", "2026-12-22T09:05:61+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"the widest offset", "2026-12-22T09:05:07-18:00,a,h,quit,3,2,3.70,41,17", true},
        {"an offset out of range", "2026-12-22T09:05:07+18:01,a,h,quit,3,2,3.70,41,17", false},
        {"offset minute 60", "2026-12-22T09:05:07+03:60,a,h,quit,3,2,3.70,41,17", false},
        {"an offset written Z", "2026-12-22T09:05:07Z,a,h,quit,3,2,3.70,41,17", false},
        {"a blank for T", "2026-12-22 09:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"a sign in the year", "+026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"asked empty", "2026-12-22T09:05:07+03:00,a,h,quit,,0,0.00,41,", false},
        {"right empty", "2026-12-22T09:05:07+03:00,a,h,quit,1,,0.00,41,17", false},
        {"duration empty", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,,17", false},
        {"percent empty", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,,41,17", false},
        {"asked with a leading +", "2026-12-22T09:05:07+03:00,a,h,quit,+3,2,3.70,41,17", false},
        {"right with a sign", "2026-12-22T09:05:07+03:00,a,h,quit,3,-2,3.70,41,17", false},
        {"a duration with a leading +", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,+41,17", false},
        {"an operation with a leading +", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,+17", false},
        {"a percent with a leading +", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,+3.70,41,17", false},
        {"a blank before a number", "2026-12-22T09:05:07+03:00,a,h,quit, 3,2,3.70,41,17", false},
        {"a percent not right / 54", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,66.67,41,17", false},
        {"a percent a hundredth off", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.71,41,17", false},
        {"a percent with fewer places", "2026-12-22T09:05:07+03:00,a,h,finished,54,52,96.3,41,1 2", true},
        {"a percent as a whole number", "2026-12-22T09:05:07+03:00,a,h,finished,54,52,96,41,1 2", true},
        {"a percent cut, not rounded", "2026-12-22T09:05:07+03:00,a,h,finished,54,52,96.29,41,1 2", false},
        {"a percent with more places", "2026-12-22T09:05:07+03:00,a,h,finished,54,52,96.2963,41,1 2", true},
        {"a point and no places", "2026-12-22T09:05:07+03:00,a,h,finished,54,52,96.,41,1 2", false},
        {"100 and a bit", "2026-12-22T09:05:07+03:00,a,h,finished,54,54,100.001,41,", false},
        {"fewer wrong than asked less right", "2026-12-22T09:05:07+03:00,a,h,quit,3,1,1.85,41,17", false},
        {"more wrong than asked less right", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,17 18", false},
        {"a trailing blank in the wrong operations", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,17 ", false},
        {"a leading blank in the wrong operations", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41, 17", false},
        {"a blank alone for no wrong operations", "2026-12-22T09:05:07+03:00,a,h,quit,3,3,5.56,41, ", false},
        {"a comma between the wrong operations", "2026-12-22T09:05:07+03:00,a,h,quit,3,1,1.85,41,\"17,18\"", false},
        {"an ending in capitals", "2026-12-22T09:05:07+03:00,a,h,Quit,3,2,3.70,41,17", false},
        {"broken_off for broken off", "2026-12-22T09:05:07+03:00,a,h,broken_off,3,2,3.70,41,17", false},
        {"an operation with leading zeros", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,0017", true},
        {"operation 0", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,0", false},
        {"operation 54", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,54", true},
        {"operation 55", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,55", false},
        {"an operation twice", "2026-12-22T09:05:07+03:00,a,h,quit,3,1,1.85,41,17 17", false},
        {"two blanks between operations", "2026-12-22T09:05:07+03:00,a,h,quit,3,1,1.85,41,17  18", false},
        {"a letter in an operation", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,1x", false},
        {"a quoted end time", "\"2026-12-22T09:05:07+03:00\",a,h,quit,3,2,3.70,41,17", true},
        {"a colon for a digit of the time", "2026-12-22T09:0::07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"a byte past 9 for a digit of the time", "2026-12-22T09:0\x7f:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"a slash for a dash of the date", "2026/12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"a byte just below 0 for a digit of the date", "2026-1/-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"a byte that carries past its own for a dash", "2026\xfa" "12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"a colon for the offset's last digit", "2026-12-22T09:05:07+03:0:,a,h,quit,3,2,3.70,41,17", false},
        {"a digit for the offset's colon", "2026-12-22T09:05:07+03000,a,h,quit,3,2,3.70,41,17", false},
        {"a letter for the sign", "2026-12-22T09:05:07x03:00,a,h,quit,3,2,3.70,41,17", false},
        {"month 13", "2026-13-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", false},
        {"the year 0000", "0000-02-29T09:05:07+03:00,a,h,quit,3,2,3.70,41,17", true},
        {"an operation of three digits, a leading zero", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,017", true},
        {"an operation of three digits", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,170", false},
        {"operation 99", "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,99", false},
        {"operations of one and two digits", "2026-12-22T09:05:07+03:00,a,h,quit,5,2,3.70,41,9 10 1", true},
    };
    for (const auto& c : cases) {
        const ParsedResultsLine parsed = parse_results_line(c.line);
        // The reason is added to the message if there is one; the test for null has to stay, as a
        // string can't be built from a null pointer.
        EXPECT_EQ(parsed.not_a_line == nullptr, c.read) << c.name << (parsed.not_a_line ? std::string(": ") + parsed.not_a_line : "");
    }
}

// Lines read one after the other through one reader, which keeps the last line's date: each is read as it
// would be alone, whether its date is the last one's, differs from it in a byte, or is none.
TEST(ResultsFormat, ADateMetBeforeAndOneThatDiffers)
{
    // All but the time is fixed and valid, so whether a line is read depends on the time alone.
    const auto line = [](const std::string& time) { return time + ",a,h,quit,3,2,3.70,41,17"; };
    // The order matters. 30 April 2026 comes back after a bad day, a bad hour and another year, so
    // a reader that kept a refused date, or took a near match for the same one, would give a
    // different answer from a fresh reader.
    const char* const times[] = {
        "2026-04-30T09:05:07+03:00", "2026-04-30T23:59:59-02:00", "2026-04-31T09:05:07+03:00",  // no 31 April
        "2026-04-30T24:05:07+03:00", "2026-04-30T09:05:07+03:00", "2027-04-30T09:05:07+03:00",
        "2026-04-3xT09:05:07+03:00", "2026-04-30T09:05:07+03:00", "2026-05-30T09:05:07+03:00",
        "2026-04-30T09:05:07+03:00", "2024-02-29T00:00:00+00:00", "2025-02-29T00:00:00+00:00",  // 2025 has none
        "2024-02-29T00:00:00+00:00", "2026-04-30 09:05:07+03:00",
    };
    // Declared outside the loop so that it carries its date from line to line; fresh, inside the
    // loop, has met nothing before.
    ResultsLineReader reader;
    for (const char* time : times) {
        SCOPED_TRACE(time);
        ResultsLineView through_one, alone;
        ResultsLineReader fresh;
        // The string made by line(time) lives until the end of this statement, so nothing but
        // numbers is taken from the view afterwards.
        const char* why = read_results_line(line(time), through_one, reader);
        const char* why_alone = read_results_line(line(time), alone, fresh);
        ASSERT_EQ(why == nullptr, why_alone == nullptr);
        // A line both readers refuse has no times to compare.
        if (why) continue;
        EXPECT_EQ(through_one.ended_utc, alone.ended_utc);
        EXPECT_EQ(through_one.ended_local, alone.ended_local);
        // A third reckoning, from the bare time without a line or a reader around it, in case both
        // readers are wrong in the same way.
        long long utc = 0, local = 0;
        ASSERT_TRUE(parse_end_time(time, utc, local));
        EXPECT_EQ(through_one.ended_local, local);
    }
    // And the answers themselves, worked out: 2026-04-30 is day 20573, 2024-02-29 day 19782.
    ResultsLineView view;
    // The reader still holds the dates of the loop, so this checks the figures on a used reader:
    // day 20573 and 32707 seconds for 09:05:07.
    ASSERT_EQ(read_results_line(line("2026-04-30T09:05:07+03:00"), view, reader), nullptr);
    EXPECT_EQ(view.ended_local, 20573LL * 86400 + 9 * 3600 + 5 * 60 + 7);
    EXPECT_EQ(view.ended_utc, view.ended_local - 3 * 3600);
    ASSERT_EQ(read_results_line(line("2024-02-29T00:00:00-01:30"), view, reader), nullptr);
    EXPECT_EQ(view.ended_local, 19782LL * 86400);
    // An offset of -01:30 lies behind UTC, so the UTC second is the later one by 90 minutes.
    EXPECT_EQ(view.ended_utc, view.ended_local + 90 * 60);
    // 29 February has just been accepted; that must not carry over to the 30th of the same month.
    EXPECT_NE(read_results_line(line("2024-02-30T00:00:00-01:30"), view, reader), nullptr);
}

// A comma or a quote too many, or a comma too few, at every place of lines of several lengths (so at
// every place within the stretch of bytes the fields are searched in at a time), and why each is no line.
TEST(ResultsFormat, AStrayCommaOrQuoteAtEveryPlace)
{
    // The reasons word for word as the parser gives them: quotes out of place or more than nine
    // fields, and fewer than nine fields. A change of wording there needs the same change here.
    const std::string more = "кавычки не на месте или полей больше девяти", fewer = "полей меньше девяти";
    // The first two differ by a byte in login and in host, which moves the later commas along. The
    // last ends in a comma, as its field of wrong operations is empty.
    const std::string lines[] = {
        "2026-12-22T09:05:07+03:00,a,h,quit,3,2,3.70,41,17",
        "2026-12-22T09:05:07+03:00,ab,h1,quit,3,2,3.70,41,17",
        "2026-12-22T09:05:07+03:00,student100123,lab-12,finished,54,47,87.04,312,1 5 9 12 30 41 54",
        "2026-12-22T09:05:07+03:00,a-rather-long-login-name,host.example,broken off,10,10,18.52,5,",
    };
    for (const std::string& line : lines) {
        // The line must be good before it is changed, or a refusal below would say nothing about
        // the stray character.
        ASSERT_EQ(parse_results_line(line).not_a_line, nullptr) << line;
        // Runs up to and including size(), so the stray character is also put after the last byte.
        for (std::size_t at = 0; at <= line.size(); ++at) {
            for (const char stray : {',', '"'}) {
                std::string changed = line;
                changed.insert(at, 1, stray);
                const char* why = parse_results_line(changed).not_a_line;
                // A null reason becomes "a line", so that a changed line wrongly accepted shows up
                // as a plain mismatch. An extra comma makes ten fields, and a single quote is
                // either left open or stands where none may be; both give the same reason.
                EXPECT_EQ(why ? std::string(why) : "a line", more) << changed;
            }
            // Without one comma two neighbours run together and nine fields become eight. This
            // must be told as too few fields, not as a bad number in the joined one.
            if (at < line.size() && line[at] == ',') {
                std::string changed = line;
                changed.erase(at, 1);
                const char* why = parse_results_line(changed).not_a_line;
                EXPECT_EQ(why ? std::string(why) : "a line", fewer) << changed;
            }
        }
    }
}

} // namespace
} // namespace debit_credit
