// The host terminal layer, through a real pseudo-terminal: the terminal is
// given back on every way out, resizes repaint, waiting costs no CPU. (Without
// a terminal at all: see the command-line table.)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"

namespace debit_credit {

namespace {

const std::string left_alternate_screen = "\x1b[?1049l";
const std::string typed_ahead = "echo typed ahead\r";

// Everything the program switched on is off again (bracketed paste, the
// alternate screen, synchronized update) and the cursor is visible.
testing::AssertionResult modes_given_back(const std::string& output)
{
    std::map<int, bool> modes = private_modes(output);
    for (int mode : {1049, 2004, 2026})
        if (modes.count(mode) && modes[mode]) return testing::AssertionFailure() << "mode " << mode << " left on";
    if (modes.count(25) && !modes[25]) return testing::AssertionFailure() << "the cursor left hidden";
    return testing::AssertionSuccess();
}

TEST(Terminal, EscAtTheTitleEndsWithStatus0AndTheModeBack)
{
    PtySession session({});
    ASSERT_TRUE(session.wait_for_text(title_text, 5000)) << session.view.dump();
    EXPECT_FALSE(session.mode_restored()) << "the program runs in its own mode";
    EXPECT_TRUE(private_modes(session.output)[2004]) << "bracketed paste on, so that a paste cannot answer";
    session.send("\x1b");
    ASSERT_TRUE(session.wait_exit(5000));
    ASSERT_TRUE(WIFEXITED(session.status));
    EXPECT_EQ(WEXITSTATUS(session.status), 0);
    EXPECT_TRUE(session.mode_restored());
    EXPECT_NE(session.output.rfind(left_alternate_screen), std::string::npos);
    EXPECT_TRUE(modes_given_back(session.output));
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
    // Every signal whose default action ends the process.
    const int signals[] = {SIGTERM, SIGHUP,    SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,   SIGUSR1,  SIGUSR2,  SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR,  SIGIO, SIGSTKFLT, SIGRTMIN, SIGRTMAX};
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        PtySession session({});
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
        kill(session.pid, sig);
        ASSERT_TRUE(session.wait_exit(5000));
        ASSERT_TRUE(WIFSIGNALED(session.status));
        EXPECT_EQ(WTERMSIG(session.status), sig);
        EXPECT_TRUE(session.mode_restored());
        EXPECT_NE(session.output.rfind(left_alternate_screen), std::string::npos);
        EXPECT_TRUE(modes_given_back(session.output));
    }
}

// Keys typed just before the end must not reach the shell. They are typed
// while the program is stopped, so that it has not read them when it ends.
TEST(Terminal, TypeAheadIsDroppedOnTheWayOut)
{
    const struct {
        const char* name;
        std::string keys;  // typed while stopped, before the type-ahead
        int sig;           // sent while stopped; 0: none
        int status;        // the wait status expected
    } cases[] = {
        {"Ctrl-C", "\x03", 0, 255 << 8},
        {"SIGTERM", "", SIGTERM, SIGTERM},
        {"SIGHUP", "", SIGHUP, SIGHUP},
        {"SIGUSR1", "", SIGUSR1, SIGUSR1},
        {"a crash", "", SIGSEGV, SIGSEGV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession session({});
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
        session.stop();
        session.send(c.keys + typed_ahead);
        if (c.sig) kill(session.pid, c.sig);
        kill(session.pid, SIGCONT);
        ASSERT_TRUE(session.wait_exit(5000));
        EXPECT_EQ(status_text(session.status), status_text(c.status));
        EXPECT_TRUE(session.mode_restored());
        EXPECT_TRUE(modes_given_back(session.output));
        EXPECT_EQ(session.input_left(), 0) << "bytes left for the shell to read";
    }
}

// A signal ignored by whoever started the program (nohup, a shell without
// job control) stays ignored: it neither ends the drill nor disturbs it.
TEST(Terminal, ASignalIgnoredAtStartStaysIgnored)
{
    for (int sig : {SIGHUP, SIGTERM, SIGUSR1}) {
        SCOPED_TRACE(strsignal(sig));
        PtyLaunch launch;
        launch.ignored_signals = {sig};
        PtySession session({}, 25, 80, "xterm-256color", launch);
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
        kill(session.pid, sig);
        session.pump(300);
        EXPECT_EQ(session.status, -1) << "ended by a signal it was to ignore";
        EXPECT_TRUE(session.view.contains(prompt_text));
        session.send("\x1b[C");
        EXPECT_TRUE(session.wait_for_text("ОПРЕДЕЛИТЕ!!!", 5000)) << "the drill goes on";
        session.send("\x03");
        ASSERT_TRUE(session.wait_exit(5000));
        EXPECT_EQ(status_text(session.status), status_text(255 << 8));
    }
}

// The terminal's other side closes (the terminal program quits, the
// connection drops) with the hang-up signal ignored, as under nohup: the
// program sees its terminal gone and ends at once with status 1.
TEST(Terminal, ATerminalThatGoesAwayEndsTheProgramWithStatus1)
{
    const struct {
        const char* phase;
        std::string keys;       // sent first
        std::string shown;      // waited for before the terminal goes
    } phases[] = {
        {"waiting for a key", "", prompt_text},
        {"during the instruction box", "\x1b[C", "ОПРЕДЕЛИТЕ!!!"},
    };
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.phase);
        PtyLaunch nohup;
        nohup.ignored_signals = {SIGHUP};
        PtySession session({}, 25, 80, "xterm-256color", nohup);
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
        session.send(phase.keys);
        ASSERT_TRUE(session.wait_for_text(phase.shown, 5000));
        session.close_master();
        ASSERT_TRUE(session.wait_exit(2000)) << "still running without a terminal";
        EXPECT_EQ(status_text(session.status), status_text(1 << 8));
    }
}

// Makes the program's output back up: each resize needs a whole repaint,
// and none of it is read. True once the program, still running, writes no
// more (a few bytes a resize go to its own wake-up pipe).
bool stall_output(PtySession& session)
{
    long long written = -1;
    for (int round = 0; round < 30; ++round) {
        for (int i = 0; i < 20; ++i) {
            session.resize_unread(i % 2 ? 40 : 25, i % 2 ? 120 : 80);
            usleep(2000);
        }
        usleep(50000);
        long long now = session.bytes_written();
        if (written >= 0 && now - written < 200) return waitpid(session.pid, nullptr, WNOHANG) == 0;
        written = now;
    }
    return false;
}

// A terminal that stops reading: the signals that end the program still get
// through, the terminal is given back as far as it can be within about a
// second, and the program ends as it always does.
TEST(Terminal, AStalledTerminalDoesNotHoldTheProgram)
{
    const struct {
        const char* name;
        int sig;            // sent with kill; 0: the Ctrl-C key
        int status;
    } cases[] = {
        {"SIGTERM", SIGTERM, SIGTERM},
        {"SIGHUP", SIGHUP, SIGHUP},
        {"SIGQUIT", SIGQUIT, SIGQUIT},
        {"SIGINT, as Ctrl-C sends it", SIGINT, 255 << 8},
        {"the Ctrl-C key", 0, 255 << 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession session({});
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
        ASSERT_TRUE(stall_output(session)) << "the output never backed up";
        auto start = std::chrono::steady_clock::now();
        if (c.sig)
            kill(session.pid, c.sig);
        else
            session.send("\x03");
        ASSERT_TRUE(session.wait_exit(3000, false)) << "still held by the terminal";
        EXPECT_LE(ms_since(start), 1800);
        EXPECT_EQ(status_text(session.status), status_text(c.status));
        EXPECT_TRUE(session.mode_restored());
    }
}

// A stall alone is no error, with a terminal left non-blocking too: the drill
// goes on once the terminal reads again.
TEST(Terminal, AfterAStallTheDrillGoesOn)
{
    for (bool nonblocking : {false, true}) {
        SCOPED_TRACE(nonblocking ? "a non-blocking terminal" : "a blocking terminal");
        PtyLaunch launch;
        launch.nonblocking = nonblocking;
        PtySession session({}, 25, 80, "xterm-256color", launch);
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
        ASSERT_TRUE(stall_output(session)) << "the output never backed up";
        usleep(1000000);
        ASSERT_EQ(waitpid(session.pid, nullptr, WNOHANG), 0) << "ended by a terminal that only paused";
        session.resize(25, 80);
        session.send("\x1b[C");
        EXPECT_TRUE(session.wait_for_text("ОПРЕДЕЛИТЕ!!!", 5000)) << session.view.dump();
        session.send("\x03");
        ASSERT_TRUE(session.wait_exit(5000));
        EXPECT_EQ(status_text(session.status), status_text(255 << 8));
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
    // A larger size brings the screen back, and Esc still ends the program.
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

} // namespace debit_credit
