// The start-up query's answers: what they say, what the cursor becomes, and
// that none of them, late or cut short, ever reaches the keys while every
// key typed among them does.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/startup_answers.h"
#include "terminal/terminal_traits.h"

namespace debit_credit {

namespace {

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
        {"\x1b[>41;390;0c", false, false},  // secondary device attributes: not the sentinel
    };
    for (const auto& c : cases) {
        const StartupAnswers answers = parse_answers(c.bytes);
        EXPECT_EQ(answers.keyboard_protocol, c.keyboard_protocol) << c.bytes;
        EXPECT_EQ(answers.complete, c.complete) << c.bytes;
    }
}

// DECRQM for mode 2026: the marks only where the mode is known and can change.
TEST(StartupQuery, SynchronizedOutputOnlyWhereTheModeIsReported)
{
    const struct {
        const char* bytes;
        bool supported;
    } cases[] = {
        {"\x1b[?2026;1$y\x1b[?62c", true},
        {"\x1b[?2026;2$y\x1b[?62c", true},
        {"\x1b[?2026;0$y\x1b[?62c", false},  // not recognised
        {"\x1b[?2026;4$y", false},             // permanently reset
        {"\x1b[?2026;2$", false},              // cut short
        {"\x1b[?2027;2$y", false},
        {"\x1b[?62c", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_answers(c.bytes).synchronized_output, c.supported) << c.bytes;
}

// What is asked, and of whom: the Linux console, by its family, is asked
// nothing it would show.
TEST(StartupQuery, TheQuestionForEachTerminal)
{
    const std::string full = "\x1b[?u\x1bP$q q\x1b\\\x1b[?2026$p\x1b[>0q\x1b[c", linux_only = "\x1b[?u\x1b[c";
    const struct {
        const char* term;
        std::string query;
    } cases[] = {
        {"xterm-256color", full}, {"screen", full},       {"", full},           {"linux", linux_only},
        {"linux-16color", linux_only}, {"linux-m", linux_only}, {"linux.utf8", linux_only}, {"linuxish", full},
    };
    for (const auto& c : cases) EXPECT_EQ(startup_query(linux_console(c.term)), c.query) << c.term;
}

// The cursor: the underline only where the terminal's own shape can be given
// back exactly, else hidden; the Linux console's own cursor left as it is.
TEST(StartupQuery, WhatTheCursorBecomes)
{
    const struct {
        const char* name;
        std::string answers;
        bool linux_console;
        CursorRule rule;  // underline, own shape, hidden
    } cases[] = {
        {"reports a steady block", "\x1bP1$r2 q\x1b\\\x1b[?62c", false, {true, 2, false}},
        {"reports a steady bar", "\x1bP1$r6 q\x1b\\\x1b[?62c", false, {true, 6, false}},
        {"reports nothing", "\x1b[?62c", false, {false, 0, true}},
        {"answers nothing at all", "", false, {false, 0, true}},
        {"does not know the question", "\x1bP0$r\x1b\\\x1b[?62c", false, {false, 0, true}},
        {"names itself as one that takes 0 as its own shape", "\x1bP>|tmux 3.3a\x1b\\\x1b[?62c", false, {true, 0, false}},
        {"names itself: WezTerm", "\x1bP>|WezTerm 20230712-072601-f4abf8fd\x1b\\\x1b[?62c", false, {true, 0, false}},
        {"names itself: kitty", "\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62c", false, {true, 0, false}},
        {"names itself: foot", "\x1bP>|foot(1.16.2)\x1b\\\x1b[?62c", false, {true, 0, false}},
        {"names itself: VTE", "\x1bP>|VTE(7600)\x1b\\\x1b[?62c", false, {true, 0, false}},
        {"names itself: a name that only begins like one", "\x1bP>|tmuxish 1\x1b\\\x1b[?62c", false, {false, 0, true}},
        {"names itself: a name that holds one further on", "\x1bP>|mytmux 3.3a\x1b\\\x1b[?62c", false, {false, 0, true}},
        {"names itself: the name in other letters", "\x1bP>|vte(7600)\x1b\\\x1b[?62c", false, {false, 0, true}},
        {"names itself, its name cut short", "\x1bP>|tmux 3.3a", false, {false, 0, true}},
        {"names itself as another", "\x1bP>|XTerm(390)\x1b\\\x1b[?62c", false, {false, 0, true}},
        {"the name reported and the shape: the shape goes back", "\x1bP>|kitty(0.26)\x1b\\\x1bP1$r1 q\x1b\\", false, {true, 1, false}},
        {"the Linux console", "\x1b[?62c", true, {false, 0, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CursorRule rule = cursor_rule(parse_answers(c.answers), c.linux_console);
        EXPECT_EQ(rule.underline, c.rule.underline);
        EXPECT_EQ(rule.own_shape, c.rule.own_shape);
        EXPECT_EQ(rule.hidden, c.rule.hidden);
    }
}

// DECRQSS for DECSCUSR: the shape given back at the end is the one reported,
// only when the answer is whole and names a shape there is.
TEST(StartupQuery, TheCursorShapeReported)
{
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

struct Arrival {
    long long at;  // ms after the wait ended
    std::string bytes;
};

TEST(StartupQuery, AnswersAreTakenOutAndKeysKept)
{
    const std::string digits(5000, '1');
    const struct {
        const char* name;
        std::string during_wait;  // all that the wait read, in one read
        std::vector<Arrival> after;
        std::string keys;  // what reaches the decoder as it comes
        std::string held = "";  // and what is given back once the late window is over
    } cases[] = {
        {"no answer at all", "", {{10, "\x1b[C\r"}}, "\x1b[C\r"},
        {"both answers in time", "\x1b[?1u\x1b[?62c", {{10, "\x1b[D"}}, "\x1b[D"},
        {"a key in the same read as the answers", "\x1b[C\x1b[?1u\x1b[?62c", {}, "\x1b[C"},
        {"keys between every answer",
         "a\x1b[?1ub\x1bP1$r2 q\x1b\\c\x1b[?2026;2$yd\x1b[>41;390;0ce\x1bP>|XTerm(390)\x1b\\f\x1b[?62cg", {}, "abcdefg"},
        {"the sentinel late", "", {{30, "\x1b[?62;22c\r"}}, "\r"},
        {"the keyboard answer and the sentinel late", "", {{30, "\x1b[?1u"}, {40, "\x1b[?62c\x1b[C"}}, "\x1b[C"},
        {"secondary attributes are not the sentinel", "\x1b[>41;390;0c", {{20, "\x1b[?62c\r"}}, "\r"},
        {"cut inside the sentinel", "\x1b[?62;2", {{20, "2c\x1b[D"}}, "\x1b[D"},
        {"cut after its Esc", "\x1b", {{20, "[?62c"}}, ""},
        {"cut after its Esc, late, the rest 80 ms on", "", {{10, "\x1b"}, {90, "[?62;22c"}}, ""},
        {"cut after its CSI", "\x1b[", {{20, "?62c\r"}}, "\r"},
        {"cut after its Esc, and a key came instead", "\x1b", {{20, "x"}}, "\x1bx"},
        {"an arrow cut after its CSI", "", {{20, "\x1b["}, {25, "C"}}, "\x1b[C"},
        {"Esc, then an arrow", "", {{20, "\x1b"}, {30, "\x1b[C"}}, "\x1b\x1b[C"},
        {"a lone Esc while nothing answers", "\x1b", {}, "", "\x1b"},
        {"a lone Esc, late, while nothing answers", "", {{300, "\x1b"}}, "", "\x1b"},
        {"a lone Esc after the sentinel passes at once", "\x1b[?62c", {{20, "\x1b"}}, "\x1b"},
        {"cut, the rest in two pieces", "\x1b[?6", {{20, "2;"}, {40, "22c"}, {50, "\r"}}, "\r"},
        {"an answer in the middle of keys", "", {{20, "a\x1b[?62cb"}}, "ab"},
        {"after the sentinel nothing is taken out", "\x1b[?62c", {{20, "\x1b[?62c"}}, "\x1b[?62c"},
        {"an answer just after the late window", "", {{late_answer_ms + 1, "\x1b[?62c\r"}}, "\r"},
        {"a never-ending answer, keys through it", "\x1b[?" + digits, {{20, digits}, {2 * late_answer_ms, digits + "\r" + digits}}, "\r" + digits},
        {"arrows and Esc pass", "", {{20, "\x1b[C\x1b[D\x1b"}}, "\x1b[C\x1b[D", "\x1b"},
        {"the shape answer late", "", {{30, "\x1bP1$r2 q\x1b\\\x1b[?62c\r"}}, "\r"},
        {"the shape not known, late", "", {{30, "\x1bP0$r\x1b\\\x1b[?62c\x1b[C"}}, "\x1b[C"},
        {"the shape answer in the middle of keys", "", {{20, "a\x1bP1$r2 q\x1b\\b"}}, "ab"},
        {"the name late, cut after its Esc", "", {{20, "\x1b"}, {40, "P>|tmux 3.3a\x1b\\\x1b[?62c\r"}}, "\r"},
        {"cut after its Esc P", "\x1b[?1u\x1bP", {{20, "1$r2 q\x1b\\\x1b[?62c\r"}}, "\r"},
        {"the shape answer cut after its Esc", "\x1b[?1u\x1b", {{20, "P1$r2 q\x1b\\\x1b[?62c"}}, ""},
        {"cut inside the shape", "\x1bP1$r", {{20, "2 q\x1b\\"}, {30, "\x1b[?62c\x1b[D"}}, "\x1b[D"},
        {"cut before its ST", "\x1bP1$r2 q", {{20, "\x1b\\\x1b[?62c\r"}}, "\r"},
        {"cut between the Esc and the backslash of its ST", "\x1bP1$r2 q\x1b", {{20, "\\\x1b[?62c\r"}}, "\r"},
        {"the shape answer broken off by Enter", "\x1bP1$r", {{20, "\r"}}, "\r"},
        {"the shape answer broken off by the sentinel", "\x1bP1$r2", {{20, "\x1b[?62c\x1b[C"}}, "\x1b[C"},
        {"an Alt-P is no answer", "", {{20, "\x1bPx\r"}}, "\x1bPx\r"},
        {"an Alt-P cut after its Esc is no answer", "", {{20, "\x1b"}, {30, "Px\r"}}, "\x1bPx\r"},
        // Once the sentinel is in, nothing is owed: an Esc in the same read is a key at once.
        {"a lone Esc in the sentinel's own read", "\x1b[?62c\x1b", {}, "\x1b"},
        {"a lone Esc in the late sentinel's own read", "", {{20, "\x1b[?62c\x1b"}}, "\x1b"},
        {"a CSI in the sentinel's own read", "\x1b[?62c\x1b[", {}, "\x1b["},
        // An answer ends at its final byte, 0x40 to 0x7E; parameter and
        // intermediate bytes (0x20 to 0x3F) go on.
        {"an answer ending in ~, then a key", "\x1b[?1~x\x1b[?62c", {}, "x"},
        {"an answer ending in @, then a key", "\x1b[?1@x\x1b[?62c", {}, "x"},
        {"an answer with ? and a blank among its parameters", "\x1b[?1?2 $yx\x1b[?62c", {}, "x"},
        {"a secondary answer ending in ~, late", "", {{20, "\x1b[>1~\x1b[?62c\r"}}, "\r"},
        {"an answer broken off by a control byte", "\x1b[?1\r\x1b[?62c", {}, "\r"},
        {"the shape answer broken off by Backspace (DEL)", "\x1bP1$r", {{20, "\x7f"}}, "\x7f"},
        {"a lone Esc at the late window's last moment is held", "", {{late_answer_ms, "\x1b"}}, "", "\x1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartupReading reading;
        take_startup_bytes(reading, c.during_wait, 950);
        end_startup_wait(reading, 1000);
        std::string keys = reading.keys;
        AnswerFilter& filter = reading.filter;
        for (const Arrival& a : c.after) {
            std::string input = a.bytes;
            strip_answers(filter, input, 1000 + a.at);
            keys += input;
        }
        EXPECT_EQ(keys, c.keys);
        std::string held;
        const long long deadline = held_keys_deadline(filter);
        EXPECT_EQ(deadline >= 0, !c.held.empty());
        release_held_keys(filter, held, 1000 + late_answer_ms - 1);
        EXPECT_EQ(held, "") << "given back before the late window is over";
        release_held_keys(filter, held, 1000 + late_answer_ms);
        EXPECT_EQ(held, c.held);
    }
}

// An answer that never ends, read for the whole start-up wait, is looked
// through in bounded memory.
TEST(StartupQuery, AnEndlessAnswerIsTrimmed)
{
    StartupReading reading;
    take_startup_bytes(reading, "\x1b[?", 0);
    const std::string chunk(512, '6');
    for (int k = 0; k < 2000; ++k) {
        take_startup_bytes(reading, chunk, k / 20);
        ASSERT_LE(reading.recent.size(), most_recent_bytes) << "after " << k + 1 << " reads";
    }
    take_startup_bytes(reading, "c\x1b[C", 100);
    EXPECT_TRUE(reading.answers.complete);
    EXPECT_EQ(reading.keys, "\x1b[C");
}

} // namespace

} // namespace debit_credit
