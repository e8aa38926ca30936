#pragma once
// The bounded wait for a results file another program holds (its lock, or on
// Windows the file itself): tries again after short pauses, a little longer
// each time, until a deadline on a monotonic clock. One rule for every
// platform's results file; the clock is passed in, so it is tested as a table.

#include <cerrno>
#include <functional>

namespace debit_credit {

struct LockWait {
    long long deadline_ms;  // on the caller's clock
    int pause_ms = 0;       // the last pause; 0 before the first
};

// A wait of at most `limit_ms` from `now_ms`, ending earlier at `cut_off_ms`
// when that is not -1.
LockWait start_lock_wait(long long now_ms, int limit_ms, long long cut_off_ms = -1);

// The pause before the next try: 2 ms, then 2 ms longer each time up to 20 ms,
// never past the deadline. 0 once the deadline is reached: give up.
int next_lock_pause(LockWait& wait, long long now_ms);

// What an attempt returns while the other program still holds the file: an
// errno value like every other result of the hosts' file operations.
constexpr int lock_busy = EWOULDBLOCK;

// Runs `attempt` until it returns anything but lock_busy (0 or an errno
// value), or returns ETIMEDOUT once `wait` is over. The deadline is looked at
// afresh before each pause, so a cut-off set meanwhile (see below) counts.
int retry_while_busy(LockWait& wait, const std::function<int()>& attempt);

// A monotonic clock in milliseconds, for the waits.
long long lock_clock_ms();

// From now on no wait runs past `ms_from_now`: for a host whose system ends
// the process soon (a closed console window). Safe from any thread.
void cut_lock_waits(int ms_from_now);

// The cut-off in force on lock_clock_ms(), or -1.
long long lock_wait_cut_off();

} // namespace debit_credit
