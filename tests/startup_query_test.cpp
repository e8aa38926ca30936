// The start-up query's answers: what they say, and that none of them, late
// or cut short, ever reaches the keys.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/posix/startup_query.h"

namespace {

// The keyboard protocol counts as spoken once a whole CSI ? ... u is seen, even with flags 0 or
// none. The answers are complete only with a whole CSI ? ... c, the sentinel. Other reports in
// between, such as a cursor position, are passed over.
TEST(StartupQuery, WhatTheAnswersSay)
{
    const struct {
        const char* bytes;
        bool keyboard_protocol, complete;
    } cases[] = {
        {"", false, false},
        {"\x1b[?62;22c", false, true},
        {"\x1b[?1u\x1b[?62;4c", true, true},
        {"\x1b[?0u\x1b[?6", true, false},
        {"\x1b[?62;2", false, false},
        {"\x1b[12;40R\x1b[?6c", false, true},
        {"\x1b[?u", true, false},
        {"\x1b[62c", false, false},  // no answer of the sentinel's form
        {"\x1b[?1u\x1bP1$r2 q\x1b\\\x1b[?62c", true, true},
    };
    for (const auto& c : cases) {
        const StartupAnswers answers = parse_answers(c.bytes);
        EXPECT_EQ(answers.keyboard_protocol, c.keyboard_protocol) << c.bytes;
        EXPECT_EQ(answers.complete, c.complete) << c.bytes;
    }
}

// DECRQSS for DECSCUSR: the shape given back at the end is the one reported,
// only when the answer is whole and names a shape there is.
TEST(StartupQuery, TheCursorShapeReported)
{
    // Only the single digits 1 to 6 count as a shape. 12 must not be read as 1, and an answer
    // without its Esc backslash gives 0 even when the digit has arrived.
    const struct {
        std::string bytes;
        int cursor_style;
    } cases[] = {
        {"\x1bP1$r1 q\x1b\\\x1b[?62c", 1},
        {"\x1bP1$r2 q\x1b\\\x1b[?62c", 2},
        {"\x1bP1$r3 q\x1b\\", 3},
        {"\x1bP1$r4 q\x1b\\", 4},
        {"\x1bP1$r5 q\x1b\\", 5},
        {"\x1b[?0u\x1bP1$r6 q\x1b\\\x1b[?62c", 6},
        {"\x1bP0$r\x1b\\\x1b[?62c", 0},  // the question not taken
        {"\x1bP1$r0 q\x1b\\", 0},         // the default: nothing better than DECSCUSR 0
        {"\x1bP1$r7 q\x1b\\", 0},
        {"\x1bP1$r12 q\x1b\\", 0},
        {"\x1bP1$r q\x1b\\", 0},
        {"\x1bP1$r2\x1b\\", 0},
        {"\x1bP1$r2 m\x1b\\", 0},         // the answer about another setting
        {"\x1bP1$r2 q", 0},                // cut before its ST
        {"\x1bP1$r2 q\x1b", 0},
        {"\x1bP1$r", 0},
        {"\x1bP1$r2 q\x07", 0},            // ended by BEL: no ST
        {"\x1bP2$r2 q\x1b\\", 0},
        {"\x1b[?62c", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_answers(c.bytes).cursor_style, c.cursor_style) << c.bytes;
}

// One piece of input read after the wait, as the host would get it from a single read.
struct Arrival {
    long long at;  // ms after the wait ended
    std::string bytes;
};

// Plays the end of the wait and then each arrival against one state, and compares what is left for
// the keys. An answer may be cut at any byte, so the state has to remember how far it had come.
// Once the sentinel was seen in the wait, the same bytes pass untouched. A byte that cannot belong
// to the answer, such as Enter, ends it and is itself kept as a key.
TEST(StartupQuery, LateAndCutShortAnswersNeverBecomeKeys)
{
    // Long enough to stand for an answer without an end. Its digits are swallowed even past
    // late_answer_ms, until Enter breaks it off; the digits after Enter are keys again.
    const std::string digits(5000, '1');
    const struct {
        const char* name;
        std::string during_wait;  // all that the wait read
        std::vector<Arrival> after;
        std::string keys;  // what reaches the decoder
    } cases[] = {
        {"no answer at all", "", {{10, "\x1b[C\r"}}, "\x1b[C\r"},
        {"both answers in time", "\x1b[?1u\x1b[?62c", {{10, "\x1b[D"}}, "\x1b[D"},
        {"the sentinel late", "", {{30, "\x1b[?62;22c\r"}}, "\r"},
        {"the keyboard answer and the sentinel late", "", {{30, "\x1b[?1u"}, {40, "\x1b[?62c\x1b[C"}}, "\x1b[C"},
        {"cut inside the sentinel", "\x1b[?62;2", {{20, "2c\x1b[D"}}, "\x1b[D"},
        {"cut after its Esc", "\x1b", {{20, "[?62c"}}, ""},
        {"cut after its CSI", "\x1b[", {{20, "?62c\r"}}, "\r"},
        {"cut after its Esc, and a key came instead", "\x1b", {{20, "x"}}, "x"},
        {"cut, the rest in two pieces", "\x1b[?6", {{20, "2;"}, {40, "22c"}, {50, "\r"}}, "\r"},
        {"an answer in the middle of keys", "", {{20, "a\x1b[?62cb"}}, "ab"},
        {"after the sentinel nothing is taken out", "\x1b[?62c", {{20, "\x1b[?62c"}}, "\x1b[?62c"},
        {"an answer just after the late window", "", {{late_answer_ms + 1, "\x1b[?62c\r"}}, "\r"},
        {"a never-ending answer, keys through it", "\x1b[?" + digits, {{20, digits}, {2 * late_answer_ms, digits + "\r" + digits}}, "\r" + digits},
        {"arrows and Esc pass", "", {{20, "\x1b[C\x1b[D\x1b"}}, "\x1b[C\x1b[D\x1b"},
        {"the shape answer late", "", {{30, "\x1bP1$r2 q\x1b\\\x1b[?62c\r"}}, "\r"},
        {"the shape not known, late", "", {{30, "\x1bP0$r\x1b\\\x1b[?62c\x1b[C"}}, "\x1b[C"},
        {"the shape answer in the middle of keys", "", {{20, "a\x1bP1$r2 q\x1b\\b"}}, "ab"},
        {"cut after its Esc P", "\x1b[?1u\x1bP", {{20, "1$r2 q\x1b\\\x1b[?62c\r"}}, "\r"},
        {"the shape answer cut after its Esc", "\x1b[?1u\x1b", {{20, "P1$r2 q\x1b\\\x1b[?62c"}}, ""},
        {"cut inside the shape", "\x1bP1$r", {{20, "2 q\x1b\\"}, {30, "\x1b[?62c\x1b[D"}}, "\x1b[D"},
        {"cut before its ST", "\x1bP1$r2 q", {{20, "\x1b\\\x1b[?62c\r"}}, "\r"},
        {"cut between the Esc and the backslash of its ST", "\x1bP1$r2 q\x1b", {{20, "\\\x1b[?62c\r"}}, "\r"},
        {"the shape answer broken off by Enter", "\x1bP1$r", {{20, "\r"}}, "\r"},
        {"the shape answer broken off by the sentinel", "\x1bP1$r2", {{20, "\x1b[?62c\x1b[C"}}, "\x1b[C"},
        {"an Alt-P is no answer", "", {{20, "\x1bPx\r"}}, "\x1bPx\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wait ends at 1000 on a made-up clock, and the arrivals count from there, so the test
        // needs no real waiting. The state is built from both the raw bytes and their parsed
        // answers: the bytes show where an answer was cut.
        LateAnswers late = late_answers_after(c.during_wait, parse_answers(c.during_wait), 1000);
        std::string keys;
        for (const Arrival& a : c.after) {
            // A copy, since stripping edits the string in place and the table is const.
            std::string input = a.bytes;
            // The same state goes through all arrivals of a case. With a fresh one for each, the
            // "22c" of a sentinel that came in pieces would pass as typed keys.
            strip_late_answers(late, input, 1000 + a.at);
            keys += input;
        }
        // The pieces are joined before comparing, so only the bytes and their order matter, not
        // which arrival gave them.
        EXPECT_EQ(keys, c.keys);
    }
}

} // namespace
