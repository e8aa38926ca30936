#include "report/results_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hosts/results_file.h"
#include "report/results_reader.h"

namespace debit_credit {

namespace {

constexpr std::size_t buffer_size = 1 << 20;

std::string reading_reason(int error)
{
    return error == EACCES || error == EPERM ? "нет права на чтение" : error == ENOENT ? "нет такого файла" : results_failure_reason(error);
}

struct LineCutter {
    StreamedFile& file;
    const std::function<void(std::string_view, int)>& line;
    int number = 0;
    bool first = true;

    void whole(std::string_view text)
    {
        if (first && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        first = false;
        if (text.ends_with('\r')) text.remove_suffix(1);
        line(text, ++number);
    }

    // Hands on every whole line of `text`; returns where the unfinished rest starts.
    std::size_t lines_of(std::string_view text)
    {
        std::size_t at = 0;
        for (;;) {
            const void* end = std::memchr(text.data() + at, '\n', text.size() - at);
            if (!end) return at;
            const std::size_t stop = std::size_t(static_cast<const char*>(end) - text.data());
            whole(text.substr(at, stop - at));
            at = stop + 1;
        }
    }
};

} // namespace

void split_lines(std::string_view text, StreamedFile& file, const std::function<void(std::string_view, int)>& line)
{
    LineCutter cutter{file, line};
    file.cut_last_line = cutter.lines_of(text) < text.size();
}

std::string stream_lines(const std::string& path, StreamedFile& file, const std::function<void(std::string_view, int)>& line,
                         const std::function<void()>& before_reuse)
{
    errno = 0;
    std::FILE* in = open_named_file(path, "rb");
    if (!in) return reading_reason(errno);
    std::vector<char> buffer(buffer_size);
    LineCutter cutter{file, line};
    std::size_t kept = 0;       // the start of an unfinished line, moved to the buffer's front
    bool skipping = false;      // inside a line longer than the buffer, until its end
    for (;;) {
        const std::size_t got = std::fread(buffer.data() + kept, 1, buffer.size() - kept, in);
        if (!got) break;
        std::string_view text(buffer.data(), kept + got);
        std::size_t rest;
        if (skipping) {
            const void* end = std::memchr(text.data(), '\n', text.size());
            if (!end) {
                kept = 0;
                continue;
            }
            skipping = false;
            const std::size_t after = std::size_t(static_cast<const char*>(end) - text.data()) + 1;
            rest = after + cutter.lines_of(text.substr(after));
        } else {
            rest = cutter.lines_of(text);
        }
        kept = text.size() - rest;
        if (before_reuse) before_reuse();
        if (kept == buffer.size()) {
            // No line end in a whole buffer: not a line the program writes. Counted, and read past.
            ++file.overlong;
            ++cutter.number;
            cutter.first = false;
            skipping = true;
            kept = 0;
            continue;
        }
        std::memmove(buffer.data(), buffer.data() + rest, kept);
    }
    const bool failed = std::ferror(in);
    const int error = errno;
    std::fclose(in);
    if (failed) return reading_reason(error ? error : EIO);
    file.cut_last_line = kept > 0 || skipping;
    return "";
}

} // namespace debit_credit
