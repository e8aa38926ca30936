#pragma once
// The results file many students may append to at once, on a local disk or
// a lab share: opened at start-up, appended to once at the end of a drill.

#include <string>

namespace debit_credit {

struct ResultsFile {
    std::string path;
    int fd = -1;
    bool open_at_end = false;  // held by another program at start-up: opened by the append
};

// The file operations of every host return 0, or the errno value of what
// failed (results_failure_reason gives it in words).

// Opens `path` for appending, creating it (mode 0666 less the umask) if it
// does not exist. Refuses a symbolic link as the last part of the path and
// anything that is not a regular file. Returns 0 or an errno value. On Windows a regular file the user may
// write that another program holds unshared is accepted unopened
// (open_at_end); the append then waits for it as for the lock.
int open_results_file(ResultsFile& file, const std::string& path);

// Appends `line` in one write, preceded by `header` when the file is empty,
// under an advisory lock on the whole file, then syncs it to the disk. When
// `path` now names another file, or none (the file was moved away), that one
// is opened and appended to. A line that went in only in part is taken out
// again. Returns 0, or the errno value of what failed (ETIMEDOUT: the lock, or
// the file held by another program, was not got within lock_wait_ms, or before
// the cut-off of cut_lock_waits in hosts/lock_wait.h).
int append_results(ResultsFile& file, const std::string& header, const std::string& line);

constexpr int lock_wait_ms = 5000;

// The reason for an errno value, in a few Russian words.
std::string results_failure_reason(int error);

} // namespace debit_credit
