// The bounded wait for a held results file, on a clock the test moves.

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/lock_wait.h"
#include "hosts/results_file.h"

namespace debit_credit {

namespace {

struct Waited {
    std::vector<int> pauses;
    long long gave_up_at_ms = 0;
};

// Tries at 0 ms, each try costing `try_ms` on the clock, until the wait says to give up.
Waited simulate(int limit_ms, long long cut_off_ms, int try_ms)
{
    Waited waited;
    long long now = 0;
    LockWait wait = start_lock_wait(now, limit_ms, cut_off_ms);
    for (;;) {
        now += try_ms;
        const int pause = next_lock_pause(wait, now);
        if (pause == 0) break;
        waited.pauses.push_back(pause);
        now += pause;
        if (waited.pauses.size() > 100000) break;  // a wait that never ends
    }
    waited.gave_up_at_ms = now;
    return waited;
}

TEST(LockWait, GivesUpAtItsDeadlineOnTheClockHoweverLongEachTryTakes)
{
    struct Case {
        const char* name;
        int limit_ms;
        long long cut_off_ms;
        int try_ms;
        std::vector<int> first_pauses;
        long long deadline_ms;
    };
    const std::vector<Case> cases = {
        {"instant tries: 2 ms longer each time up to 20", lock_wait_ms, -1, 0, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20},
         lock_wait_ms},
        {"slow tries count: the clock decides, not the pauses", lock_wait_ms, -1, 300, {2, 4, 6}, lock_wait_ms},
        {"a cut-off before the limit ends it sooner", lock_wait_ms, 1200, 0, {2, 4}, 1200},
        {"a cut-off after the limit leaves the limit", 1000, 9000, 0, {2, 4}, 1000},
        {"a cut-off already passed: no pause at all", lock_wait_ms, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        const Waited waited = simulate(c.limit_ms, c.cut_off_ms, c.try_ms);
        const std::vector<int> first(waited.pauses.begin(),
                                     waited.pauses.begin()
                                         + std::min(waited.pauses.size(), c.first_pauses.size()));
        EXPECT_EQ(first, c.first_pauses) << c.name;
        EXPECT_GE(waited.gave_up_at_ms, c.deadline_ms) << c.name;
        // At most one try past the deadline: the last pause ends on it.
        EXPECT_LE(waited.gave_up_at_ms, c.deadline_ms + c.try_ms) << c.name;
        for (int pause : waited.pauses) EXPECT_TRUE(pause > 0 && pause <= 20) << c.name << ": " << pause;
    }
}

TEST(LockWait, TheLastPauseEndsOnTheDeadline)
{
    LockWait wait = start_lock_wait(1000, 50);
    EXPECT_EQ(next_lock_pause(wait, 1000), 2);
    EXPECT_EQ(next_lock_pause(wait, 1045), 4);
    EXPECT_EQ(next_lock_pause(wait, 1049), 1);
    EXPECT_EQ(next_lock_pause(wait, 1050), 0);
    EXPECT_EQ(next_lock_pause(wait, 1051), 0);
}

TEST(LockWait, RetryStopsAtTheFirstAnswerThatIsNotBusy)
{
    struct Case {
        const char* name;
        std::vector<int> answers;  // what the attempts return in turn
        int result;
        int attempts;
    };
    const std::vector<Case> cases = {
        {"got at once", {0}, 0, 1},
        {"got after two busy tries", {lock_busy, lock_busy, 0}, 0, 3},
        {"another error ends the wait", {lock_busy, EACCES}, EACCES, 2},
    };
    for (const Case& c : cases) {
        LockWait wait = start_lock_wait(lock_clock_ms(), 5000);
        int attempts = 0;
        const int result = retry_while_busy(wait, [&] { return c.answers[std::size_t(attempts++)]; });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(attempts, c.attempts) << c.name;
    }
    LockWait over = start_lock_wait(lock_clock_ms(), 0);
    EXPECT_EQ(retry_while_busy(over, [] { return lock_busy; }), ETIMEDOUT);
}

// A cut-off set while a try runs (the console window closing meanwhile)
// ends the wait before the next pause, not one try later.
TEST(LockWait, ACutOffSetDuringATryCountsBeforeTheNextPause)
{
    LockWait wait = start_lock_wait(lock_clock_ms(), 5000);
    int attempts = 0;
    const int result = retry_while_busy(wait, [&attempts] {
        ++attempts;
        cut_lock_waits(0);
        return lock_busy;
    });
    cut_lock_waits(std::numeric_limits<int>::max());  // as good as none, for the tests after this one
    EXPECT_EQ(result, ETIMEDOUT);
    EXPECT_EQ(attempts, 1);
}

} // namespace

} // namespace debit_credit
