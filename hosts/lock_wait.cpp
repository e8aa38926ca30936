/*
 * Retries an attempt while it reports lock_busy, sleeping a little longer between rounds until a
 * deadline on the steady clock. A cut-off shared through an atomic can pull that deadline in from
 * another thread, even during a wait; it is -1 while unset.
 */
#include "hosts/lock_wait.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace debit_credit {

namespace {

// Global because the close handler sets it on a thread of its own while the
// main thread may be in a wait; atomic for that.
std::atomic<long long> cut_off{-1};

} // namespace

LockWait start_lock_wait(long long now_ms, int limit_ms, long long cut_off_ms)
{
    long long deadline = now_ms + limit_ms;
    if (cut_off_ms >= 0) deadline = std::min(deadline, cut_off_ms);
    return {deadline, 0};
}

int next_lock_pause(LockWait& wait, long long now_ms)
{
    if (now_ms >= wait.deadline_ms) return 0;
    // Pauses grow 2, 4, 6 up to 20 ms; with 5 ms left, a 20 ms pause shrinks to 5, so 0 comes back
    // only at the deadline.
    wait.pause_ms = std::min(wait.pause_ms + 2, 20);
    return int(std::min<long long>(wait.pause_ms, wait.deadline_ms - now_ms));
}

int retry_while_busy(LockWait& wait, const std::function<int()>& attempt)
{
    for (;;) {
        const int result = attempt();
        if (result != lock_busy) return result;
        const long long now = lock_clock_ms();
        // Read again each round, as the cut-off may be set after the wait began.
        if (long long cut = lock_wait_cut_off(); cut >= 0) wait.deadline_ms = std::min(wait.deadline_ms, cut);
        const int pause = next_lock_pause(wait, now);
        if (pause == 0) return ETIMEDOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

long long lock_clock_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void cut_lock_waits(int ms_from_now) { cut_off.store(lock_clock_ms() + ms_from_now); }

long long lock_wait_cut_off() { return cut_off.load(); }

} // namespace debit_credit
