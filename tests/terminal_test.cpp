// The host terminal layer, through a real pseudo-terminal: the terminal is
// given back on every way out, resizes repaint, waiting costs no CPU. (Without
// a terminal at all: see the command-line table.)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/pty_session.h"

namespace {

const std::string title_text = "Лабораторная работа номер 2 ( часть 1 )";
const std::string prompt_text = "Нажмите клавишу \"стрелка вправо\"";
const std::string left_alternate_screen = "\x1b[?1049l";

TEST(Terminal, EscAtTheTitleEndsWithStatus0AndTheModeBack)
{
    PtySession session({});
    ASSERT_TRUE(session.wait_for_text(title_text, 5000)) << session.view.dump();
    EXPECT_FALSE(session.mode_restored()) << "the program runs in its own mode";
    session.send("\x1b");
    ASSERT_TRUE(session.wait_exit(5000));
    ASSERT_TRUE(WIFEXITED(session.status));
    EXPECT_EQ(WEXITSTATUS(session.status), 0);
    EXPECT_TRUE(session.mode_restored());
    EXPECT_NE(session.output.rfind(left_alternate_screen), std::string::npos);
    EXPECT_FALSE(session.view.contains(title_text)) << "the shell's screen is back";
}

TEST(Terminal, CtrlCEndsWithStatus255AndCaretCInTheShell)
{
    PtySession session({});
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
    session.send("\x03");
    ASSERT_TRUE(session.wait_exit(5000));
    ASSERT_TRUE(WIFEXITED(session.status));
    EXPECT_EQ(WEXITSTATUS(session.status), 255);
    EXPECT_TRUE(session.mode_restored());
    // "^C" and a line end, after the terminal was given back.
    std::size_t restored = session.output.rfind(left_alternate_screen);
    ASSERT_NE(restored, std::string::npos);
    EXPECT_EQ(session.output.substr(restored + left_alternate_screen.size()), "^C\r\n");
    EXPECT_EQ(session.view.row(0).substr(0, 2), "^C");
    EXPECT_EQ(session.view.cursor_x(), 0);
    EXPECT_EQ(session.view.cursor_y(), 1);
}

TEST(Terminal, CtrlCCutsTheEightSecondPauseShort)
{
    PtySession session({});
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
    session.send("\x1b[C");
    ASSERT_TRUE(session.wait_for_text("ОПРЕДЕЛИТЕ!!!", 5000));
    session.send("\x03");
    ASSERT_TRUE(session.wait_exit(3000)) << "still waiting out the pause";
    EXPECT_EQ(WEXITSTATUS(session.status), 255);
    EXPECT_TRUE(session.mode_restored());
}

TEST(Terminal, SignalsGiveTheTerminalBackAndEndByTheSignal)
{
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS}) {
        SCOPED_TRACE(strsignal(sig));
        PtySession session({});
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
        kill(session.pid, sig);
        ASSERT_TRUE(session.wait_exit(5000));
        ASSERT_TRUE(WIFSIGNALED(session.status));
        EXPECT_EQ(WTERMSIG(session.status), sig);
        EXPECT_TRUE(session.mode_restored());
        EXPECT_NE(session.output.rfind(left_alternate_screen), std::string::npos);
    }
}

TEST(Terminal, AResizeRepaintsCentredOrShowsTheNotice)
{
    PtySession session({}, 25, 80);
    ASSERT_TRUE(session.wait_for_text(title_text, 5000));
    // Centred in 120x35: the title line's first letter moves to (20 + 20, 18 + 5).
    session.resize(35, 120);
    EXPECT_TRUE(session.wait_for([](const VtermView& v) {
        return v.cell(40, 23).ch == U'Л' && v.cell(39, 23).bg == 19 && v.cell(0, 0).bg == 16;
    }, 3000)) << session.view.dump();
    // 24 rows show rows 2-25: the title line is on terminal row 17.
    session.resize(24, 80);
    EXPECT_TRUE(session.wait_for([](const VtermView& v) { return v.cell(20, 17).ch == U'Л'; }, 3000)) << session.view.dump();
    session.resize(20, 60);
    EXPECT_TRUE(session.wait_for_text("Нужно не меньше 80×24, сейчас 60×20.", 3000)) << session.view.dump();
    // Keys still work while the notice is up, and a larger size brings the screen back.
    session.resize(25, 80);
    EXPECT_TRUE(session.wait_for([](const VtermView& v) { return v.cell(20, 18).ch == U'Л'; }, 3000)) << session.view.dump();
    session.send("\x1b");
    ASSERT_TRUE(session.wait_exit(5000));
    EXPECT_EQ(WEXITSTATUS(session.status), 0);
}

TEST(Terminal, AfterStopAndContinueEverythingIsRepainted)
{
    PtySession session({});
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
    kill(session.pid, SIGSTOP);
    session.pump(100);
    session.view.feed("\x1b[2J");  // as if the shell had used the screen meanwhile
    kill(session.pid, SIGCONT);
    EXPECT_TRUE(session.wait_for_text(prompt_text, 3000)) << session.view.dump();
    EXPECT_FALSE(session.mode_restored()) << "back in the program's mode";
}

TEST(Terminal, WaitingForAKeyUsesNoCpu)
{
    PtySession session({});
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
    long before = session.cpu_ticks();
    session.pump(1500);
    long used = session.cpu_ticks() - before;
    EXPECT_LE(used, 2) << "clock ticks spent while waiting";
}

} // namespace
