// A closed standard descriptor is held before anything is opened: the next
// file opened is none of 0, 1 and 2, and using the held one still fails as a
// closed descriptor does.

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "hosts/standard_streams.h"

namespace debit_credit {

namespace {

// In a child, so that the test's own descriptors stay as they are: 0 when all held.
int child_status(int closed_mask)
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (int fd = 0; fd <= 2; ++fd)
            if (closed_mask & (1 << fd)) close(fd);
        debit_credit::hold_standard_streams();
        const int opened = open("/dev/null", O_RDWR);
        if (opened <= 2) _exit(1);
        char byte = 'x';
        for (int fd = 0; fd <= 2; ++fd) {
            if (!(closed_mask & (1 << fd))) continue;
            errno = 0;
            const ssize_t used = fd == 0 ? read(fd, &byte, 1) : write(fd, &byte, 1);
            if (used != -1 || errno != EBADF) _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, AClosedOneIsHeld)
{
    for (int mask = 0; mask < 8; ++mask) EXPECT_EQ(child_status(mask), 0) << "closed: " << mask;
}

} // namespace

} // namespace debit_credit
