#include "hosts/results_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosts/lock_wait.h"

namespace debit_credit {

namespace {

// O_NONBLOCK only for the open itself: a FIFO put where the file should be must not hang the start-up.
constexpr int open_flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;

// Returns 0 or an errno value; fd is -1 on failure.
int open_regular(const std::string& path, int& fd)
{
    fd = open(path.c_str(), open_flags, 0666);
    if (fd < 0) return errno;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        fd = -1;
        return error;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Follows the path to the file it names now, if that is no longer ours.
int reopen_if_moved(ResultsFile& file)
{
    struct stat ours {}, named {};
    if (fstat(file.fd, &ours) == 0 && lstat(file.path.c_str(), &named) == 0 && same_inode(ours, named)) return 0;
    int fd = -1;
    if (int error = open_regular(file.path, fd)) return error;
    close(file.fd);
    file.fd = fd;
    return 0;
}

int set_lock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    // l_start and l_len 0: the whole file, however long it grows.
    if (fcntl(fd, F_SETLK, &lock) == 0) return 0;
    return errno == EACCES || errno == EAGAIN || errno == EINTR ? lock_busy : errno;
}

// F_SETLKW could wait for ever behind a hung holder on a share; this waits a
// bounded time.
int lock_whole_file(int fd)
{
    LockWait wait = start_lock_wait(lock_clock_ms(), lock_wait_ms, lock_wait_cut_off());
    return retry_while_busy(wait, [fd] { return set_lock(fd, F_WRLCK); });
}

int write_locked(int fd, const std::string& header, const std::string& line)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;
    const std::string text = st.st_size == 0 ? header + line : line;
    ssize_t sent = write(fd, text.data(), text.size());
    if (sent == ssize_t(text.size())) return fsync(fd) == 0 ? 0 : errno;
    int error = sent < 0 ? errno : ENOSPC;
    if (sent > 0) {
        // The rest once more, for the reason it does not fit.
        ssize_t rest = write(fd, text.data() + sent, text.size() - std::size_t(sent));
        if (rest == ssize_t(text.size()) - sent) return fsync(fd) == 0 ? 0 : errno;
        if (rest < 0) error = errno;
        // Under the lock nobody appended meanwhile: cut back to whole lines.
        int ignored = ftruncate(fd, st.st_size);
        (void)ignored;
    }
    return error;
}

} // namespace

int open_results_file(ResultsFile& file, const std::string& path)
{
    file.path = path;
    if (path.empty()) return ENOENT;
    return open_regular(path, file.fd);
}

int append_results(ResultsFile& file, const std::string& header, const std::string& line)
{
    if (file.fd < 0) return EBADF;
    if (int error = reopen_if_moved(file)) return error;
    if (int error = lock_whole_file(file.fd)) return error;
    // A line past the size limit must fail with EFBIG, not end the process.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &before);
    int error = write_locked(file.fd, header, line);
    sigaction(SIGXFSZ, &before, nullptr);
    set_lock(file.fd, F_UNLCK);
    return error;
}

} // namespace debit_credit
