// A terminfo entry that is no file to read (a FIFO, a link to the terminal)
// cannot hold the program's start-up: it starts at once, and an ending
// signal during the start-up ends it with the terminal given back.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"

namespace debit_credit {

namespace {

const std::string startup_query = "\x1b[?u";

// A terminfo folder whose entries are a FIFO no one writes and a link to the
// terminal the program runs on, removed afterwards.
struct BlockingEntries {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("terminfo-entries-" + std::to_string(getpid()));
    BlockingEntries()
    {
        std::filesystem::create_directories(root / "f");
        std::filesystem::create_directories(root / "t");
        mkfifo((root / "f" / "fifoterm").c_str(), 0600);
        std::filesystem::create_symlink("/dev/tty", root / "t" / "ttyterm");
    }
    ~BlockingEntries() { std::filesystem::remove_all(root); }
};

const struct {
    const char* name;
    const char* term;
} entries[] = {{"a FIFO", "fifoterm"}, {"a link to the terminal", "ttyterm"}};

// The drill started with $TERMINFO at `folder`.
PtyLaunch looking_in(const BlockingEntries& folder)
{
    PtyLaunch launch;
    launch.environment = {"TERMINFO=" + folder.root.string()};
    return launch;
}

TEST(TerminfoEntry, OneThatWouldBlockIsPassedOverAtOnce)
{
    BlockingEntries folder;
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        PtySession session({}, 25, 80, e.term, looking_in(folder));
        ASSERT_TRUE(session.wait_for_text(title_text, 3000)) << "the title screen within 3 s\n" << session.view.dump();
        kill(session.pid, SIGTERM);
        ASSERT_TRUE(session.wait_exit(1000));
        EXPECT_TRUE(WIFSIGNALED(session.status) && WTERMSIG(session.status) == SIGTERM) << status_text(session.status);
        EXPECT_TRUE(session.mode_restored());
    }
}

// SIGTERM as soon as the terminal is asked its start-up questions (the
// terminal here answers none): within a second the program has ended by it,
// the mode back.
TEST(TerminfoEntry, SigtermDuringTheStartUpEndsItWithTheModeBack)
{
    BlockingEntries folder;
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        PtySession session({}, 25, 80, e.term, looking_in(folder));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (session.output.find(startup_query) == std::string::npos && std::chrono::steady_clock::now() < until)
            session.pump(1);
        ASSERT_NE(session.output.find(startup_query), std::string::npos) << "the start-up questions";
        const auto sent = std::chrono::steady_clock::now();
        kill(session.pid, SIGTERM);
        ASSERT_TRUE(session.wait_exit(1000)) << "still running a second after SIGTERM";
        EXPECT_LT(ms_since(sent), 1000);
        EXPECT_TRUE(WIFSIGNALED(session.status) && WTERMSIG(session.status) == SIGTERM) << status_text(session.status);
        EXPECT_TRUE(session.mode_restored());
    }
}

} // namespace

} // namespace debit_credit
