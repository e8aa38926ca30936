// The start-up read on a real descriptor (a pipe stands in for the
// terminal): it ends as soon as the sentinel's answer is in, or at its
// deadline, or when the input closes, and keeps the keys typed meanwhile.

#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "hosts/posix/monotonic_clock.h"
#include "hosts/posix/startup_query.h"

namespace debit_credit {
namespace {

// Far beyond any read: a read that waits for its deadline is plain to see.
constexpr long long far_off_ms = 30000;

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void send(const std::string& bytes) { ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void close_writing()
    {
        close(fds[1]);
        fds[1] = -1;
    }
};

// The read of a question asked "in the future", so that its deadline is far
// off; `took_ms` is how long it ran.
StartupReading read_with_a_far_deadline(const Pipe& terminal, long long& took_ms)
{
    const long long asked = monotonic_ms();
    StartupReading reading = read_startup_answers(terminal.fds[0], asked + far_off_ms - startup_wait_ms);
    took_ms = monotonic_ms() - asked;
    return reading;
}

TEST(StartupRead, EndsAtTheSentinelsAnswerNotAtItsDeadline)
{
    Pipe terminal;
    terminal.send("a\x1b[?1ub\x1b[?62c");
    long long took_ms = 0;
    const StartupReading reading = read_with_a_far_deadline(terminal, took_ms);
    EXPECT_LT(took_ms, far_off_ms / 2) << "the read waited for its deadline";
    EXPECT_TRUE(reading.answers.complete);
    EXPECT_TRUE(reading.answers.keyboard_protocol);
    EXPECT_EQ(reading.keys, "ab");
}

TEST(StartupRead, TheSentinelCutAcrossReads)
{
    Pipe terminal;
    std::thread answers([&terminal] {
        terminal.send("\x1b[?6");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        terminal.send("2c");
    });
    long long took_ms = 0;
    const StartupReading reading = read_with_a_far_deadline(terminal, took_ms);
    answers.join();
    EXPECT_LT(took_ms, far_off_ms / 2) << "the read waited for its deadline";
    EXPECT_TRUE(reading.answers.complete);
    EXPECT_EQ(reading.keys, "");
}

TEST(StartupRead, InputThatClosesEndsTheRead)
{
    Pipe terminal;
    terminal.send("x");
    terminal.close_writing();
    long long took_ms = 0;
    const StartupReading reading = read_with_a_far_deadline(terminal, took_ms);
    EXPECT_LT(took_ms, far_off_ms / 2) << "the read went on after the input closed";
    EXPECT_FALSE(reading.answers.complete);
    EXPECT_EQ(reading.keys, "x");
}

TEST(StartupRead, PastItsDeadlineNothingIsRead)
{
    Pipe terminal;
    terminal.send("\x1b[?62c");
    const StartupReading reading = read_startup_answers(terminal.fds[0], monotonic_ms() - startup_wait_ms);
    EXPECT_FALSE(reading.answers.complete);
    EXPECT_TRUE(reading.filter.owed) << "a late answer is still looked for";
    char left[16];
    EXPECT_EQ(read(terminal.fds[0], left, sizeof left), 6) << "the answer was read past the deadline";
}

} // namespace
} // namespace debit_credit
