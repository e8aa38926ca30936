/*
 * Feeds what the terminal sends, chunk by chunk, to the answer parser until the answers are
 * complete, the deadline passes or a read brings nothing, then closes the reading.
 */
#include "hosts/posix/startup_query.h"

#include <poll.h>
#include <unistd.h>

#include "hosts/posix/monotonic_clock.h"

namespace debit_credit {

StartupReading read_startup_answers(int in_fd, long long asked_ms)
{
    StartupReading reading;
    const long long deadline = asked_ms + startup_wait_ms;
    for (long long left = deadline - monotonic_ms(); left > 0 && !reading.answers.complete;
         left = deadline - monotonic_ms()) {
        pollfd fd{in_fd, POLLIN, 0};
        // A poll cut short by a signal does not lengthen the wait: the time left is worked out
        // again from the fixed deadline.
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[512];
        const ssize_t got = read(in_fd, chunk, sizeof chunk);
        if (got <= 0) break;
        take_startup_bytes(reading, {chunk, static_cast<std::size_t>(got)}, monotonic_ms());
    }
    end_startup_wait(reading, monotonic_ms());
    return reading;
}

} // namespace debit_credit
