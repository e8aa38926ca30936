#include "hosts/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace debit_credit {

void hold_standard_streams()
{
    // open() takes the lowest free descriptor, so going up from 0 each closed
    // one is filled in its turn. /dev/null is opened against the way the
    // descriptor is used (standard input for writing, the others for reading),
    // so that using it fails as a closed descriptor would ("Bad file
    // descriptor"), and --version to a closed output is still an error.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (held < 0) _exit(127);  // no /dev/null: no safe place for the file the program would open
        if (held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

} // namespace debit_credit
