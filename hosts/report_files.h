#pragma once
// The files of the instructor's report: the results file read, the page (and
// any other output) written. One implementation per platform folder, chosen
// by the build. Like the results file's calls (hosts/results_file.h), each
// returns 0 or the errno value of what failed.

#include <functional>
#include <string>
#include <string_view>

namespace debit_credit {

// Reads the regular file `path` from its start to its end, handing `take`
// each piece as it comes. What is no regular file is refused before anything
// is read, without waiting on it: a folder (EISDIR), a FIFO or a device
// (EINVAL). A symbolic link is followed to what it names.
int read_regular_file(const std::string& path, const std::function<void(std::string_view)>& take);

// The name that means standard output to every output option.
inline constexpr std::string_view standard_output_name = "-";

// Makes `text` the whole of the file `path`: written to a new file in the
// same folder, then renamed over `path`, so that a reader sees the old file
// or the new one, never half of it, and a symbolic link left at `path` is
// replaced rather than followed. "-" writes `text` to standard output.
// A folder (EISDIR), a FIFO or a device (EINVAL) at `path` is refused.
int write_output_file(const std::string& path, std::string_view text);

// As write_output_file, for a writer that takes a file name rather than text: `write` makes the new file
// under the name it is given (0 or an errno value), and that file is then renamed over `path`. For "-" it
// writes a temporary file, which is then copied to standard output and removed.
int write_output_file_by_name(const std::string& path, const std::function<int(const std::string& name)>& write);

// Whether the two names lead to one file that exists.
bool names_one_file(const std::string& one, const std::string& other);

// The reason a file could not be read, in a few Russian words.
std::string reading_failure_reason(int error);

} // namespace debit_credit
