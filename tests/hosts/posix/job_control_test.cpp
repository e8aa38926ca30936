// The drill as a job of an interactive shell with job control, in a
// pseudo-terminal: Ctrl-Z, fg, bg and kill as a student at a shell uses them.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"

namespace debit_credit {

namespace {

const std::string done_mark = "<done>";

PtyLaunch interactive_shell()
{
    PtyLaunch launch;
    launch.command = {"/bin/bash", "--norc", "--noprofile", "-i"};
    launch.environment = {"PS1=$ ", "HOME=/tmp"};
    return launch;
}

struct Shell {
    PtySession session{{}, 25, 80, "xterm-256color", interactive_shell()};
    std::size_t mark = 0;  // where the output of the latest step starts

    void start_step() { mark = session.output.size(); }
    std::string since_mark() const { return session.output.substr(mark); }
    bool wait_output(const std::string& text, int timeout_ms)
    {
        return session.wait_for([&](const VtermView&) { return session.output.find(text, mark) != std::string::npos; },
                                timeout_ms);
    }

    // Runs a command at the prompt and returns what it printed, without the
    // shell's own control sequences (the typed line, with its quotes, never
    // holds the mark; the output does).
    std::string run(const std::string& command)
    {
        start_step();
        session.send(command + "; echo '<'done'>'\r");
        if (!wait_output(done_mark, 5000)) return "(no answer)";
        std::string out = session.output.substr(mark, session.output.find(done_mark, mark) - mark);
        std::size_t typed_line_end = out.find('\n');
        out = typed_line_end == std::string::npos ? "" : out.substr(typed_line_end + 1);
        out = std::regex_replace(out, std::regex("\x1b\\[[0-9;?]*[a-zA-Z]"), "");
        std::erase(out, '\r');
        return out;
    }

    // The terminal's settings as `stty -g` prints them.
    std::string settings()
    {
        std::string out = run("stty -g");
        std::smatch found;
        return std::regex_search(out, found, std::regex("[0-9a-f]+(:[0-9a-f]+)+")) ? found.str() : "(none in " + out + ")";
    }

    pid_t only_job()
    {
        std::string out = run("jobs -p");
        std::smatch found;
        return std::regex_search(out, found, std::regex("[0-9]+")) ? std::stoi(found.str()) : -1;
    }

    bool start_drill()
    {
        start_step();
        session.send(program_path() + "\r");
        return session.wait_for_text(title_text, 5000);
    }

    bool suspend_drill()
    {
        start_step();
        session.send("\x1a");
        return wait_output("Stopped", 3000);
    }

    // Starts the drill and suspends it with Ctrl-Z: its process id once it
    // is stopped, else -1.
    pid_t suspended_drill()
    {
        if (!start_drill() || !suspend_drill()) return -1;
        const pid_t drill = only_job();
        return drill > 0 && process_state(drill) == 'T' ? drill : -1;
    }

    // The terminal in the drill's own mode: no line editing, no echo.
    bool in_drill_mode() const
    {
        termios now{};
        tcgetattr(session.slave, &now);
        return !(now.c_lflag & ICANON) && !(now.c_lflag & ECHO);
    }
};

TEST(JobControl, CtrlZGivesTheTerminalBackAndFgTakesItAgain)
{
    Shell shell;
    std::string before = shell.settings();
    ASSERT_TRUE(shell.start_drill()) << shell.session.view.dump();
    EXPECT_TRUE(shell.in_drill_mode());

    ASSERT_TRUE(shell.suspend_drill()) << shell.session.view.dump();
    std::string stopping = shell.since_mark();
    std::map<int, bool> modes = private_modes(stopping.substr(0, stopping.find("Stopped")));
    EXPECT_TRUE(modes.count(1049) && !modes[1049]) << "the shell's screen given back";
    EXPECT_TRUE(modes.count(2004) && !modes[2004]) << "bracketed paste switched off";
    EXPECT_FALSE(shell.session.view.contains(title_text)) << shell.session.view.dump();
    EXPECT_TRUE(modes.count(25) && modes[25]) << "the cursor shown for the shell";
    EXPECT_EQ(shell.settings(), before);

    shell.start_step();
    shell.session.send("fg\r");
    EXPECT_TRUE(shell.session.wait_for_text(title_text, 3000)) << "repainted after fg\n" << shell.session.view.dump();
    modes = private_modes(shell.since_mark());
    EXPECT_TRUE(modes[1049] && modes[2004]) << "the program's modes taken again";
    // The emulator answers no question: the cursor is hidden again, as at the start.
    EXPECT_TRUE(modes.count(25) && !modes[25]) << "the cursor not hidden again after fg";
    EXPECT_TRUE(shell.in_drill_mode());

    shell.start_step();
    shell.session.send("\x1b");
    EXPECT_TRUE(shell.wait_output("$ ", 3000));
    EXPECT_EQ(shell.run("echo status $?"), "status 0\n");
    EXPECT_EQ(shell.settings(), before);
}

// The shell sends the signal, then SIGCONT: the drill acts on the signal
// before it would take the terminal, so it neither draws nor stops again.
TEST(JobControl, KillEndsASuspendedDrill)
{
    const struct {
        const char* command;
        const char* shell_says;
    } kills[] = {{"kill %1", "Terminated"}, {"kill -HUP %1", "Hangup"}};
    for (const auto& k : kills) {
        SCOPED_TRACE(k.command);
        Shell shell;
        std::string before = shell.settings();
        const pid_t drill = shell.suspended_drill();
        ASSERT_NE(drill, -1) << "not started, or not stopped by Ctrl-Z\n" << shell.session.view.dump();

        shell.start_step();
        auto start = std::chrono::steady_clock::now();
        shell.session.send(std::string(k.command) + "\r");
        while (process_state(drill) != '?' && process_state(drill) != 'Z' && ms_since(start) < 3000) shell.session.pump(10);
        EXPECT_LE(ms_since(start), 1000) << "the job still there, state " << process_state(drill);
        std::size_t killed = shell.mark;
        EXPECT_EQ(shell.settings(), before);
        shell.mark = killed;
        EXPECT_TRUE(shell.wait_output(k.shell_says, 2000)) << "the shell reports the job's end by the signal\n"
                                                            << shell.since_mark();
        EXPECT_EQ(shell.since_mark().find("\x1b[?1049h"), std::string::npos) << "the drill drew again";
    }
}

// Continued in the background, the drill leaves the terminal to the shell
// and keeps running (it is not stopped again for touching the terminal);
// fg brings it back.
TEST(JobControl, BgLeavesTheTerminalToTheShellUntilFg)
{
    Shell shell;
    std::string before = shell.settings();
    const pid_t drill = shell.suspended_drill();
    ASSERT_NE(drill, -1) << "not started, or not stopped by Ctrl-Z\n" << shell.session.view.dump();

    shell.run("bg");
    shell.start_step();
    shell.session.pump(500);
    EXPECT_EQ(process_state(drill), 'S') << "stopped again in the background";
    EXPECT_EQ(shell.since_mark().find("\x1b[?1049h"), std::string::npos) << "drew over the shell";
    EXPECT_EQ(shell.settings(), before);

    shell.start_step();
    shell.session.send("fg\r");
    EXPECT_TRUE(shell.session.wait_for_text(title_text, 3000)) << shell.session.view.dump();
    EXPECT_TRUE(shell.in_drill_mode());
    shell.session.send("\x1b");
    EXPECT_TRUE(shell.wait_output("$ ", 3000));
    EXPECT_EQ(shell.run("echo status $?"), "status 0\n");
    EXPECT_EQ(shell.settings(), before);
}

// The terminal goes away while the drill runs in the background, with the
// hang-up signal ignored (as the shell's `trap '' HUP` passes on): the drill
// notices it though it reads nothing there, and ends.
TEST(JobControl, ATerminalThatGoesAwayEndsADrillInTheBackground)
{
    Shell shell;
    shell.run("trap '' HUP");
    const pid_t drill = shell.suspended_drill();
    ASSERT_NE(drill, -1) << "not started, or not stopped by Ctrl-Z\n" << shell.session.view.dump();
    shell.run("bg");
    shell.session.pump(300);
    ASSERT_EQ(process_state(drill), 'S');

    auto start = std::chrono::steady_clock::now();
    shell.session.close_master();
    while (process_state(drill) != '?' && process_state(drill) != 'Z' && ms_since(start) < 3000) usleep(10000);
    EXPECT_LE(ms_since(start), 1000) << "still running without a terminal, state " << process_state(drill);
    if (process_state(drill) != '?') kill(drill, SIGKILL);  // no longer the shell's child: not left behind
}

} // namespace

namespace {

// The line mode as a job: after Ctrl-Z and fg it says again where the drill stands.
TEST(JobControl, TheLineModeSaysItsLastLineAgainAfterFg)
{
    Shell shell;
    const std::string prompt = "Нажмите клавишу «стрелка вправо».";
    shell.start_step();
    shell.session.send(program_path() + " --plain\r");
    ASSERT_TRUE(shell.wait_output(prompt, 5000)) << shell.since_mark();
    ASSERT_TRUE(shell.suspend_drill()) << shell.since_mark();
    shell.start_step();
    shell.session.send("fg\r");
    ASSERT_TRUE(shell.wait_output(prompt, 3000)) << shell.since_mark();
    EXPECT_TRUE(shell.in_drill_mode());
    shell.start_step();
    shell.session.send("\x1b");
    EXPECT_TRUE(shell.wait_output("$ ", 3000));
    EXPECT_EQ(shell.run("echo status $?"), "status 0\n");
}

} // namespace
} // namespace debit_credit
