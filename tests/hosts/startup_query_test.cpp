// The start-up read on a real descriptor (a pipe stands in for the
// terminal): it ends as soon as the sentinel's answer is in, or at its
// deadline, or when the input closes, and keeps the keys typed meanwhile.

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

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

// The terminal's side: its pieces sent 20 ms apart, then its side closed or left open.
struct Sent {
    std::vector<std::string> pieces;
    bool closes = false;
};

// The read ends without waiting for its deadline, which is far off (the
// question asked "in the future"), once the sentinel's answer is in, however
// cut, or the input closes; the keys typed meanwhile are kept.
TEST(StartupRead, EndsAtTheSentinelsAnswerOrAClosedInputNotAtItsDeadline)
{
    const struct {
        const char* name;
        Sent sent;
        bool complete;
        std::string keys;
    } cases[] = {
        {"the answers with keys among them", {{"a\x1b[?1ub\x1b[?62c"}}, true, "ab"},
        {"the sentinel cut across reads", {{"\x1b[?6", "2c"}}, true, ""},
        {"no answer, the input closed", {{"x"}, true}, false, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe terminal;
        std::thread side([&terminal, &c] {
            for (const std::string& piece : c.sent.pieces) {
                terminal.send(piece);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (c.sent.closes) terminal.close_writing();
        });
        const long long asked = monotonic_ms();
        const StartupReading reading = read_startup_answers(terminal.fds[0], asked + far_off_ms - startup_wait_ms);
        const long long took_ms = monotonic_ms() - asked;
        side.join();
        EXPECT_LT(took_ms, far_off_ms / 2) << "the read waited for its deadline";
        EXPECT_EQ(reading.answers.complete, c.complete);
        EXPECT_EQ(reading.keys, c.keys);
    }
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
