#include "hosts/posix/terminfo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace debit_credit {

namespace {

// A compiled entry is small; anything much larger is not one.
constexpr off_t largest_entry = 1 << 16;

bool entry_sized_file(const struct stat& file) { return S_ISREG(file.st_mode) && file.st_size <= largest_entry; }

// The whole of a regular file no larger than an entry; nothing for anything
// else. Links are followed (the system's folders are full of them, and only
// two facts are read), but what they lead to must be a regular file: stat
// first, so that a FIFO or a device is never even opened, then fstat of what
// was opened, for a file swapped in between. O_NONBLOCK keeps the open itself
// from waiting whatever it met.
std::optional<std::string> entry_file_contents(const std::string& path)
{
    struct stat named {};
    if (stat(path.c_str(), &named) != 0 || !entry_sized_file(named)) return std::nullopt;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat opened {};
    std::optional<std::string> bytes;
    if (fstat(fd, &opened) == 0 && entry_sized_file(opened)) {
        bytes.emplace();
        char chunk[4096];
        for (;;) {
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 || bytes->size() + std::size_t(got) > std::size_t(largest_entry)) {
                bytes.reset();  // unreadable, or grown past an entry's size since fstat
                break;
            }
            if (got == 0) break;
            bytes->append(chunk, std::size_t(got));
        }
    }
    close(fd);
    return bytes;
}

// The folders searched, in order.
std::vector<std::string> terminfo_directories()
{
    std::vector<std::string> directories;
    const char* terminfo = std::getenv("TERMINFO");
    if (terminfo && *terminfo) directories.emplace_back(terminfo);
    const char* home = std::getenv("HOME");
    if (home && *home) directories.push_back(std::string(home) + "/.terminfo");
    if (const char* dirs = std::getenv("TERMINFO_DIRS")) {
        std::string_view list = dirs;
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            std::string_view one = list.substr(0, colon);
            // An empty element stands for the system's own folder.
            directories.emplace_back(one.empty() ? "/usr/share/terminfo" : std::string(one));
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
        directories.emplace_back(system);
    return directories;
}

} // namespace

std::optional<TerminfoFacts> read_terminfo(std::string_view term)
{
    // A name that would leave the directory, or none, is not looked up.
    if (term.empty() || term.size() > 255 || term.find('/') != std::string_view::npos || term == "." || term == "..")
        return std::nullopt;
    for (char c : term)
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;

    // Entries sit in a folder named by the first letter, or by its code in hexadecimal.
    const std::string name(term);
    static const char hex[] = "0123456789abcdef";
    const unsigned char first = static_cast<unsigned char>(name[0]);
    const std::string folders[] = {std::string(1, name[0]), std::string{hex[first >> 4], hex[first & 15]}};
    for (const std::string& directory : terminfo_directories()) {
        for (const std::string& folder : folders) {
            if (std::optional<std::string> bytes = entry_file_contents(directory + "/" + folder + "/" + name))
                return parse_terminfo(*bytes);
        }
    }
    return std::nullopt;
}

const std::optional<TerminfoFacts>& terminal_terminfo()
{
    static const std::optional<TerminfoFacts> entry = [] {
        const char* term = std::getenv("TERM");
        return read_terminfo(term ? term : "");
    }();
    return entry;
}

} // namespace debit_credit
