/*
 * Chooses the descriptor that terminal bytes go to and pushes them through it within a time limit.
 * Opening tries a fresh non-blocking descriptor first and falls back to standard output, recording
 * its flags; the sign of that record decides whether the mode switch does anything. Sending
 * resumes after each partial write and waits in poll while the terminal is full.
 */
#include "hosts/posix/terminal_output.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosts/posix/monotonic_clock.h"

namespace debit_credit {

// The terminal's descriptor and its flags as found: global because the
// signal handlers write the restoring bytes through them too.
int tty_out = STDOUT_FILENO;
int shared_out_flags = -1;

namespace {

// A descriptor of the program's own on the terminal at standard output.
int open_own_output()
{
    struct stat out {};
    if (fstat(STDOUT_FILENO, &out) != 0) return -1;
    const char* names[] = {ttyname(STDOUT_FILENO), "/dev/tty"};
    for (const char* name : names) {
        if (!name) continue;
        int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat own {};
        // The device numbers must match, or frames could go to a terminal other than the one at
        // standard output.
        if (fstat(fd, &own) == 0 && own.st_rdev == out.st_rdev) return fd;
        close(fd);
    }
    return -1;
}

} // namespace

void open_terminal_output()
{
    tty_out = open_own_output();
    if (tty_out < 0) {
        tty_out = STDOUT_FILENO;
        // If F_GETFL fails, the -1 stays negative after the mask, so set_shared_output_nonblocking
        // leaves the descriptor alone.
        shared_out_flags = fcntl(tty_out, F_GETFL) & ~O_NONBLOCK;
    }
}

void set_shared_output_nonblocking(bool nonblocking)
{
    if (shared_out_flags >= 0) fcntl(tty_out, F_SETFL, nonblocking ? shared_out_flags | O_NONBLOCK : shared_out_flags);
}

Sent send_some(int fd, std::string_view& bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = write(fd, bytes.data(), bytes.size());
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Sent::failed;
        return Sent::blocked;
    }
    return Sent::all;
}

bool send_until(std::string_view bytes, long long deadline_ms)
{
    for (;;) {
        const Sent sent = send_some(tty_out, bytes);
        if (sent != Sent::blocked) return sent == Sent::all;
        const long long left = deadline_ms - monotonic_ms();
        if (left <= 0) return false;
        pollfd out{tty_out, POLLOUT, 0};
        // The result is ignored: the next pass writes and reads the clock again. With 60 ms left,
        // a signal after 20 leaves a wait of 40.
        poll(&out, 1, static_cast<int>(left));
    }
}

} // namespace debit_credit
