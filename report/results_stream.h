#pragma once
// A results file read piece by piece, one line at a time, so that a file of
// any size takes the same memory.

#include <functional>
#include <string>
#include <string_view>

namespace debit_credit {

struct StreamedFile {
    bool cut_last_line = false;  // the text ended inside a line (left out: it may be half written)
    int overlong = 0;            // lines longer than 1 MiB: not results lines, counted and not handed on
};

// Hands each whole line of the file, its end (LF or CRLF) and a leading byte-order mark taken off, to
// `line` with its number from 1. Empty on success, else why the file could not be read.
// `before_reuse`, where given, is called before the text handed on so far is overwritten.
std::string stream_lines(const std::string& path, StreamedFile& file,
                         const std::function<void(std::string_view line, int number)>& line,
                         const std::function<void()>& before_reuse = {});

// The same over a text already in memory; what comes after the last line end is not a line.
void split_lines(std::string_view text, StreamedFile& file, const std::function<void(std::string_view line, int number)>& line);

} // namespace debit_credit
