#include "hosts/report_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace debit_credit {

namespace {

// What is no regular file, as an errno value; 0 for a regular file.
int not_regular(const struct stat& st)
{
    if (S_ISREG(st.st_mode)) return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

// Writes all of `text` to `fd`; 0 or an errno value.
int write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t sent = write(fd, text.data(), text.size());
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) return errno;
        if (sent == 0) return EIO;
        text.remove_prefix(std::size_t(sent));
    }
    return 0;
}

// A new file for `path` beside it, before anything is written: `path` checked, `temporary` made for its owner
// alone, `mode` that of the file it replaces or that of a new file. 0 or an errno value.
int start_new_file(const std::string& path, std::string& temporary, int& fd, mode_t& mode)
{
    if (path.empty()) return ENOENT;
    // lstat: a link is replaced, so only what stands at the name itself counts.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
    struct stat there {};
    if (lstat(path.c_str(), &there) == 0 && !S_ISLNK(there.st_mode)) {
        if (int error = not_regular(there)) return error;
        if (access(path.c_str(), W_OK) != 0) return errno;  // its own rights still count
        mode = there.st_mode & 07777;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    temporary = folder + "." + name + ".XXXXXX";
    fd = mkostemp(temporary.data(), O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

// The new file given its mode and renamed over `path`, unless `error` says it was not written: then removed.
int finish_new_file(const std::string& path, const std::string& temporary, int fd, mode_t mode, int error)
{
    // No fsync: the rename alone keeps a reader from half a page, and a page lost
    // to a crash is made again from the results file.
    if (!error && fchmod(fd, mode) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) unlink(temporary.c_str());
    return error;
}

} // namespace

int read_regular_file(const std::string& path, const std::function<void(std::string_view)>& take)
{
    // stat first, so that a FIFO or a device is never opened; fstat of what was
    // opened, for a file swapped in between; O_NONBLOCK keeps the open itself from waiting.
    struct stat named {};
    if (stat(path.c_str(), &named) != 0) return errno;
    if (int error = not_regular(named)) return error;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat opened {};
    int error = fstat(fd, &opened) == 0 ? not_regular(opened) : errno;
    static char chunk[1 << 16];
    while (!error) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        take(std::string_view(chunk, std::size_t(got)));
    }
    close(fd);
    return error;
}

int write_output_file(const std::string& path, std::string_view text)
{
    if (path == standard_output_name) {
        std::fflush(stdout);  // what was printed before goes first
        return write_all(STDOUT_FILENO, text);
    }
    std::string temporary;
    int fd = -1;
    mode_t mode = 0;
    if (int error = start_new_file(path, temporary, fd, mode)) return error;
    return finish_new_file(path, temporary, fd, mode, write_all(fd, text));
}

int write_output_file_by_name(const std::string& path, const std::function<int(const std::string& name)>& write)
{
    if (path != standard_output_name) {
        std::string temporary;
        int fd = -1;
        mode_t mode = 0;
        if (int error = start_new_file(path, temporary, fd, mode)) return error;
        return finish_new_file(path, temporary, fd, mode, write(temporary));
    }
    const char* folder = std::getenv("TMPDIR");
    std::string temporary = std::string(folder && *folder ? folder : "/tmp") + "/debit-credit-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    close(fd);
    int error = write(temporary);
    std::fflush(stdout);
    int sent = 0;
    if (!error)
        error = read_regular_file(temporary, [&](std::string_view piece) {
            if (!sent) sent = write_all(STDOUT_FILENO, piece);
        });
    unlink(temporary.c_str());
    return error ? error : sent;
}

bool names_one_file(const std::string& one, const std::string& other)
{
    struct stat a {}, b {};
    return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace debit_credit
