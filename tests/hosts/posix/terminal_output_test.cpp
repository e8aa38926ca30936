// Writing to a terminal that takes part of a frame: what is left is tried
// again, and only a terminal that is gone counts as a failure.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "hosts/posix/terminal_output.h"

namespace debit_credit {

namespace {

TEST(TerminalOutput, AShortWriteIsNoFailure)
{
    // A non-blocking pipe of one page stands for a terminal that reads slowly.
    int pipe_ends[2];
    ASSERT_EQ(pipe2(pipe_ends, O_NONBLOCK), 0);
    ASSERT_GT(fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096), 0);
    const std::string frame(20000, 'x');
    std::string_view rest = frame;
    std::string received;
    char chunk[8192];
    int rounds = 0;
    for (; !rest.empty() && rounds < 100; ++rounds) {
        const std::size_t before = rest.size();
        const Sent sent = send_some(pipe_ends[1], rest);
        ASSERT_NE(sent, Sent::failed) << "after " << frame.size() - before << " bytes";
        EXPECT_EQ(sent == Sent::all, rest.empty());
        EXPECT_LT(rest.size(), before) << "nothing taken from an empty pipe";
        for (ssize_t got; (got = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) received.append(chunk, got);
    }
    EXPECT_GT(rounds, 1) << "the pipe took the whole frame at once: nothing was cut short";
    EXPECT_EQ(received, frame);

    // A reader that is gone is a failure.
    close(pipe_ends[0]);
    const auto old = signal(SIGPIPE, SIG_IGN);
    std::string_view more = "more";
    EXPECT_EQ(send_some(pipe_ends[1], more), Sent::failed);
    signal(SIGPIPE, old);
    close(pipe_ends[1]);
}

} // namespace

} // namespace debit_credit
