// The program asking its terminal at start-up, in a pseudo-terminal that
// answers as a terminal with the keyboard protocol, as one without, late, or
// not at all: the protocol switched on only where it is spoken and off on
// every way out, the cursor's shape set and given back, and no answer ever
// taken for a key.

#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "terminal/colors.h"
#include "tests/pty_session.h"

namespace {

const std::string query = "\x1b[?u\x1bP$q q\x1b\\\x1b[c";
const std::string protocol_on = "\x1b[>1u", protocol_off = "\x1b[<u";
const std::string underline_cursor = "\x1b[3 q", own_cursor = "\x1b[0 q";

// Waits for the program's query; false when it never comes.
bool query_seen(PtySession& session)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (session.output.find(query) == std::string::npos && std::chrono::steady_clock::now() < until) session.pump(2);
    return session.output.find(query) != std::string::npos;
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Startup, WhatEachTerminalAnswerLeadsTo)
{
    const struct {
        const char* name;
        std::string answer, late_answer;  // the late one 300 ms after the query
        bool protocol;
        int brown;  // the banner's brown as the emulator reads it
    } cases[] = {
        {"a terminal with the keyboard protocol", "\x1b[?0u\x1b[?62;22c", "", true, rgb_color(170, 85, 0)},
        {"a terminal without it", "\x1b[?62;22c", "", false, 130},
        {"a terminal that answers nothing", "", "", false, 130},
        {"an answer cut after its Esc, the rest late", "\x1b", "[?62;22c", false, 130},
        {"the keyboard answer cut short, the rest late", "\x1b[?0", "u\x1b[?62;22c", false, 130},
        {"an answer that never ends", "\x1b[?" + std::string(3000, '6'), std::string(3000, '2'), false, 130},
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
        EXPECT_EQ(session.output.find(underline_cursor) != std::string::npos, true);
        EXPECT_EQ(session.view.cell(10, 7).bg, c.brown);
        // Esc: as a key of its own where the protocol is on, else the lone byte.
        session.send(c.protocol ? "\x1b[27u" : "\x1b");
        ASSERT_TRUE(session.wait_exit(5000));
        EXPECT_EQ(WEXITSTATUS(session.status), 0);
        const std::size_t end = session.output.rfind(own_cursor);
        ASSERT_NE(end, std::string::npos) << "the terminal's own cursor back";
        EXPECT_GT(end, session.output.rfind(underline_cursor));
        EXPECT_EQ(count(session.output, protocol_off), c.protocol ? 1u : 0u);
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

// The cursor's shape the terminal reports goes back on every way out and on
// Ctrl-Z; where it reports none, DECSCUSR 0 does.
TEST(Startup, TheTerminalsOwnCursorShapeGoesBack)
{
    const struct {
        const char* name;
        std::string answer;
        std::string own;  // the shape sent back
    } cases[] = {
        {"a steady block reported", "\x1bP1$r2 q\x1b\\\x1b[?62;22c", "\x1b[2 q"},
        {"a steady bar reported, with the keyboard protocol", "\x1b[?0u\x1bP1$r6 q\x1b\\\x1b[?62c", "\x1b[6 q"},
        {"the question not taken", "\x1bP0$r\x1b\\\x1b[?62;22c", own_cursor},
        {"no shape answer", "\x1b[?62;22c", own_cursor},
        {"no answer at all", "", own_cursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession session({});
        ASSERT_TRUE(query_seen(session));
        if (!c.answer.empty()) session.send(c.answer);
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000)) << session.view.dump();
        session.pump(200);
        EXPECT_TRUE(session.view.contains(prompt_text)) << "an answer taken for a key";
        // The shape is asked for before the program sets its own, or a real terminal would report that one.
        const std::size_t asked = session.output.find("\x1bP$q q\x1b\\");
        ASSERT_NE(asked, std::string::npos);
        EXPECT_LT(asked, session.output.find(underline_cursor)) << "the underline set before the question";

        // Ctrl-Z gives the shape back; the program goes on at once (it is no job of a shell) and sets its own again.
        const std::size_t before = session.output.size();
        session.send("\x1a");
        for (int k = 0; k < 300 && session.output.find(underline_cursor, before) == std::string::npos; ++k)
            session.pump(10);
        const std::size_t given_back = session.output.find(c.own, before);
        ASSERT_NE(given_back, std::string::npos) << "the shape given back on Ctrl-Z";
        EXPECT_LT(given_back, session.output.find(underline_cursor, before));

        session.send("\x1b[27u");  // Esc, with the keyboard protocol or without
        ASSERT_TRUE(session.wait_exit(5000));
        const std::size_t last_shape = session.output.rfind(" q");
        ASSERT_NE(last_shape, std::string::npos);
        ASSERT_GE(last_shape, 3u);
        EXPECT_EQ(session.output.substr(last_shape - 3, 5), c.own) << "the last shape sent";
        if (c.own != own_cursor) {
            EXPECT_EQ(session.output.find(own_cursor), std::string::npos) << "DECSCUSR 0 where the shape was known";
        }
        EXPECT_TRUE(session.mode_restored());
    }
}

} // namespace
