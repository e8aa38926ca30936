#include "report/results_stream.h"

#include <cstring>

#include "hosts/report_files.h"

namespace debit_credit {

namespace {

// A line may run over the pieces the file is read in; its start waits here, up to this length.
constexpr std::size_t longest_line = 1 << 20;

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
    LineCutter cutter{file, line};
    std::string carried;    // the start of a line the last piece ended in
    bool skipping = false;  // inside a line longer than longest_line, until its end
    // No line the program writes is that long: counted, not read, and read past.
    const auto overlong = [&] {
        ++file.overlong;
        ++cutter.number;
        cutter.first = false;
        skipping = true;
        carried.clear();
    };
    const int error = read_regular_file(path, [&](std::string_view piece) {
        std::size_t at = 0;
        if (skipping || !carried.empty()) {
            const void* end = std::memchr(piece.data(), '\n', piece.size());
            const std::size_t stop = end ? std::size_t(static_cast<const char*>(end) - piece.data()) : piece.size();
            if (!skipping) carried.append(piece.substr(0, stop));
            if (!skipping && carried.size() > longest_line) overlong();
            if (!end) return;
            if (skipping) skipping = false;
            else cutter.whole(carried);
            at = stop + 1;
        }
        const std::size_t rest = at + cutter.lines_of(piece.substr(at));
        // What was handed on is still in the piece or in `carried`: let go of it before either changes.
        if (before_reuse) before_reuse();
        carried.assign(piece.substr(rest));
        if (carried.size() > longest_line) overlong();
    });
    if (error) return reading_failure_reason(error);
    file.cut_last_line = !carried.empty() || skipping;
    return "";
}

} // namespace debit_credit
