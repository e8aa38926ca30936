// The program asking its terminal at start-up, in a pseudo-terminal that
// answers as a terminal with the keyboard protocol, as one without, late, or
// not at all: the protocol switched on only where it is spoken and off on
// every way out, the cursor set as the answers allow and given back, the
// synchronized-output marks only where they are said to work, keys typed
// meanwhile kept and no answer ever taken for a key, the title sent once.

#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "terminal/colors.h"
#include "tests/support/pty_session.h"

namespace debit_credit {

namespace {

const std::string query = "\x1b[?u\x1bP$q q\x1b\\\x1b[?2026$p\x1b[>0q\x1b[c";
const std::string linux_query = "\x1b[?u\x1b[c";
const std::string protocol_on = "\x1b[>1u", protocol_off = "\x1b[<u";
const std::string underline_cursor = "\x1b[3 q", default_shape = "\x1b[0 q";
const std::string cursor_hidden = "\x1b[?25l", cursor_shown = "\x1b[?25h";
const std::string marks_on = "\x1b[?2026h";
const std::string box_text = "ОПРЕДЕЛИТЕ!!!";

// Waits for the program's query; false when it never comes.
bool query_seen(PtySession& session, const std::string& asked = query)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (session.output.find(asked) == std::string::npos && std::chrono::steady_clock::now() < until) session.pump(2);
    return session.output.find(asked) != std::string::npos;
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The last of `parts` in `text`, as where it stands; npos when none is there.
std::size_t last_of(const std::string& text, std::initializer_list<std::string> parts, std::string* which = nullptr)
{
    std::size_t last = std::string::npos;
    for (const std::string& part : parts) {
        const std::size_t at = text.rfind(part);
        if (at != std::string::npos && (last == std::string::npos || at > last)) {
            last = at;
            if (which) *which = part;
        }
    }
    return last;
}

TEST(Startup, WhatEachTerminalAnswerLeadsTo)
{
    const struct {
        const char* name;
        std::string answer, late_answer;  // the late one 300 ms after the query
        bool protocol, marks;
        int brown;  // the banner's brown as the emulator reads it
    } cases[] = {
        {"a terminal with the keyboard protocol", "\x1b[?0u\x1b[?62;22c", "", true, false, rgb_color(170, 85, 0)},
        {"a terminal without it", "\x1b[?62;22c", "", false, false, 130},
        {"a terminal that holds the screen for the marks", "\x1b[?2026;2$y\x1b[?62;22c", "", false, true, 130},
        {"a terminal that does not know the marks", "\x1b[?2026;0$y\x1b[?62;22c", "", false, false, 130},
        {"a terminal that answers nothing", "", "", false, false, 130},
        {"an answer cut after its Esc, the rest late", "\x1b", "[?62;22c", false, false, 130},
        {"the keyboard answer cut short, the rest late", "\x1b[?0", "u\x1b[?62;22c", false, false, 130},
        {"an answer that never ends", "\x1b[?" + std::string(3000, '6'), std::string(3000, '2'), false, false, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession session({});
        ASSERT_TRUE(query_seen(session));
        const auto asked = std::chrono::steady_clock::now();
        if (!c.answer.empty()) session.send(c.answer);
        if (!c.late_answer.empty()) {
            std::this_thread::sleep_until(asked + std::chrono::milliseconds(300));
            session.send(c.late_answer);
        }
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000)) << session.view.dump();
        session.pump(300);
        EXPECT_EQ(session.status, -1);
        EXPECT_TRUE(session.view.contains(prompt_text)) << "an answer taken for Esc or another key";
        EXPECT_EQ(count(session.output, query), 1u) << "asked once";
        EXPECT_EQ(count(session.output, protocol_on), c.protocol ? 1u : 0u);
        // The title is longer than any frame left unmarked.
        EXPECT_EQ(count(session.output, marks_on), c.marks ? 1u : 0u);
        if (c.marks) {
            EXPECT_GT(session.output.find(marks_on), session.output.find(query)) << "marks before the answer";
        }
        EXPECT_EQ(session.output.find(" q", session.output.find(query) + query.size()), std::string::npos)
            << "no cursor shape set where none can be given back";
        EXPECT_EQ(session.view.cell(10, 7).bg, c.brown);
        // Esc: as a key of its own where the protocol is on, else the lone byte.
        session.send(c.protocol ? "\x1b[27u" : "\x1b");
        ASSERT_TRUE(session.wait_exit(5000));
        EXPECT_EQ(WEXITSTATUS(session.status), 0);
        EXPECT_EQ(count(session.output, protocol_off), c.protocol ? 1u : 0u);
        std::string last;
        last_of(session.output, {cursor_hidden, cursor_shown}, &last);
        EXPECT_EQ(last, cursor_shown) << "the cursor shown again";
        EXPECT_TRUE(session.mode_restored());
    }
}

// Where the protocol is on, the terminal sends Ctrl-C and Ctrl-Z as keys, not
// as signals; they must still break the drill off and suspend it.
TEST(Startup, CtrlKeysOfTheKeyboardProtocolActAsTheirSignals)
{
    PtySession session({});
    ASSERT_TRUE(query_seen(session));
    session.send("\x1b[?1u\x1b[?62c");
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000)) << session.view.dump();
    // Ctrl-Z: the protocol is switched off for the shell and on again after.
    // (The test's child is no job of a shell, so it is not stopped: it goes on at once.)
    session.send("\x1b[122;5u");
    for (int k = 0; k < 200 && count(session.output, protocol_on) < 2; ++k) session.pump(10);
    EXPECT_EQ(count(session.output, protocol_off), 1u);
    EXPECT_EQ(count(session.output, protocol_on), 2u);
    EXPECT_LT(session.output.rfind(protocol_off), session.output.rfind(protocol_on));
    session.send("\x1b[99;5u");
    ASSERT_TRUE(session.wait_exit(5000));
    EXPECT_EQ(WEXITSTATUS(session.status), 255);
    EXPECT_EQ(count(session.output, protocol_off), 2u);
    EXPECT_NE(session.output.find("^C"), std::string::npos);
    EXPECT_TRUE(session.mode_restored());
}

// The cursor, for each kind of answer: what is sent once the answers are in,
// what goes out on Ctrl-Z and when the program takes the terminal again, and
// on the way out. The underline only where the terminal's own shape can be
// given back exactly; elsewhere the cursor is hidden, and shown again.
TEST(Startup, TheCursorForEachTerminal)
{
    const struct {
        const char* name;
        std::string term, answer;
        std::string running;  // sent after the query, while the drill runs
        std::string given_back;  // sent on Ctrl-Z and on the way out; "" where nothing is
    } cases[] = {
        {"a steady block reported", "xterm-256color", "\x1bP1$r2 q\x1b\\\x1b[?62;22c", underline_cursor, "\x1b[2 q"},
        {"a steady bar reported, with the keyboard protocol", "xterm-256color",
         "\x1b[?0u\x1bP1$r6 q\x1b\\\x1b[?62c", underline_cursor, "\x1b[6 q"},
        {"no shape, but named as a terminal that takes 0 as its own", "xterm-256color",
         "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?62c", underline_cursor, default_shape},
        {"the question not taken", "xterm-256color", "\x1bP0$r\x1b\\\x1b[?62;22c", cursor_hidden, cursor_shown},
        {"no shape answer", "xterm-256color", "\x1b[>85;95;0c\x1b[?62;22c", cursor_hidden, cursor_shown},
        {"no answer at all", "xterm-256color", "", cursor_hidden, cursor_shown},
        {"the Linux console", "linux", "\x1b[?6c", "", ""},
        {"the Linux console by its family", "linux-16color", "\x1b[?6c", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool linux_console = c.running.empty();
        const std::string& asked = linux_console ? linux_query : query;
        PtySession session({}, 25, 80, c.term);
        ASSERT_TRUE(query_seen(session, asked));
        if (!c.answer.empty()) session.send(c.answer);
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000)) << session.view.dump();
        session.pump(200);
        EXPECT_TRUE(session.view.contains(prompt_text)) << "an answer taken for a key";
        const std::size_t after_query = session.output.find(asked) + asked.size();
        if (linux_console) {
            EXPECT_EQ(session.output.find("\x1bP"), std::string::npos) << "the Linux console asked with a control string";
            EXPECT_EQ(session.output.find(" q"), std::string::npos) << "its shape touched";
            EXPECT_EQ(session.output.find(cursor_hidden), std::string::npos) << "its cursor hidden";
        } else {
            EXPECT_NE(session.output.find(c.running, after_query), std::string::npos) << "the cursor set after the answers";
            if (c.running == cursor_hidden) {
                EXPECT_EQ(session.output.find(" q", after_query), std::string::npos) << "a shape set";
            }
        }

        // Ctrl-Z gives the cursor back; the program goes on at once (it is no
        // job of a shell) and sets its own again.
        const std::size_t before = session.output.size();
        session.send("\x1a");
        const std::string retaken = "\x1b[?1049h";
        for (int k = 0; k < 300 && session.output.find(retaken, before) == std::string::npos; ++k) session.pump(10);
        session.pump(100);
        const std::size_t again = session.output.find(retaken, before);
        ASSERT_NE(again, std::string::npos) << "the terminal taken again";
        if (!linux_console) {
            const std::size_t given_back = session.output.find(c.given_back, before);
            ASSERT_NE(given_back, std::string::npos) << "the cursor given back on Ctrl-Z";
            EXPECT_LT(given_back, again);
            EXPECT_NE(session.output.find(c.running, again), std::string::npos) << "the cursor set again after fg";
        }

        session.send("\x1b[27u");  // Esc, with the keyboard protocol or without
        ASSERT_TRUE(session.wait_exit(5000));
        if (!linux_console) {
            std::string last;
            last_of(session.output, {c.running, c.given_back}, &last);
            EXPECT_EQ(last, c.given_back) << "the last cursor sequence";
            last_of(session.output, {cursor_hidden, cursor_shown}, &last);
            EXPECT_EQ(last, cursor_shown) << "the cursor left hidden";
            EXPECT_LT(session.output.rfind(c.given_back), session.output.rfind("\x1b[?1049l"));
        }
        if (c.given_back != default_shape) {
            EXPECT_EQ(session.output.find(default_shape), std::string::npos) << "DECSCUSR 0 where it is no one's own shape";
        }
        EXPECT_TRUE(session.mode_restored());
    }
}

// A key typed at any moment of the start-up counts: a right arrow passes the
// title, Esc ends the program with status 0, on a terminal that never
// answers and in the same read as the answers of one that does.
TEST(Startup, KeysTypedWhileTheProgramStartsCount)
{
    const struct {
        const char* name;
        int at_ms;             // after start; -1: with the answers, once the query is seen
        const char* answers;   // sent with the key
    } moments[] = {
        {"at once", 0, ""}, {"at 20 ms", 20, ""}, {"at 50 ms", 50, ""}, {"at 90 ms", 90, ""},
        {"in the same read as the answers", -1, "\x1b[?62;22c"},
        {"before the answers, in the same read", -1, ""},
    };
    for (const auto& m : moments) {
        for (const std::string key : {"\x1b[C", "\x1b"}) {
            SCOPED_TRACE(std::string(m.name) + (key == "\x1b" ? ", Esc" : ", right arrow"));
            const auto start = std::chrono::steady_clock::now();
            PtySession session({});
            if (m.at_ms >= 0) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(m.at_ms));
                session.send(key);
            } else {
                ASSERT_TRUE(query_seen(session));
                session.send(std::string(m.name).starts_with("before") ? key + "\x1b[?62;22c" : m.answers + key);
            }
            if (key == "\x1b") {
                ASSERT_TRUE(session.wait_exit(5000)) << session.view.dump();
                EXPECT_EQ(status_text(session.status), status_text(0));
                EXPECT_EQ(session.output.find(box_text), std::string::npos) << "the box shown";
            } else {
                EXPECT_TRUE(session.wait_for_text(box_text, 3000)) << "the title not passed\n" << session.view.dump();
            }
        }
    }
}

// From the start to a complete title: the modes and the question in one
// write, the answers' consequences and the whole title in the next, and the
// title drawn once.
TEST(Startup, TheTitleGoesOutOnce)
{
    for (const std::string answer : {"", "\x1b[?62;22c", "\x1b[?0u\x1bP1$r2 q\x1b\\\x1b[?2026;2$y\x1b[?62c"}) {
        SCOPED_TRACE(answer.empty() ? "no answer" : answer);
        PtySession session({});
        ASSERT_TRUE(query_seen(session));
        // The title cannot have gone out yet: it waits for the answers, or for their time to pass.
        [[maybe_unused]] const long long asked = session.write_calls();
        EXPECT_EQ(session.output.find("\x1b[?1049h"), 0u) << "the question before the mode";
        session.send(answer);
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000)) << session.view.dump();
        session.pump(500);  // a second painting would come with the first wait
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's run-time writes too, to its own pipes
        EXPECT_EQ(asked, 1) << "the mode and the question in more than one write";
        EXPECT_LE(session.write_calls() - asked, 1) << "writes after the question to a complete title";
#endif
        // UTF-8 text the title holds once, wherever the frame is cut.
        EXPECT_EQ(count(session.output, "Кафедра"), 1u) << "the title sent more than once";
        session.send("\x1b");
        ASSERT_TRUE(session.wait_exit(5000));
    }
}

} // namespace

} // namespace debit_credit
