#pragma once
// A real terminal emulator (libvterm) to read back what was drawn.

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

struct ViewCell {
    char32_t ch;
    int fg, bg;      // palette index or rgb_color(...); -1 for the terminal's default colour
    bool blink;
};

struct VtermView {
    VTerm* vt;
    VTermScreen* vts;
    int rows, columns;

    VtermView(int rows, int columns);
    ~VtermView();
    VtermView(const VtermView&) = delete;
    VtermView& operator=(const VtermView&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int columns);

    // 0-based terminal coordinates.
    ViewCell cell(int x, int y) const;
    int cursor_x() const;
    int cursor_y() const;

    // Row y as UTF-8 text, trailing blanks kept.
    std::string row(int y) const;
    // The whole screen, one line per row, for failure messages.
    std::string dump() const;
    bool contains(std::string_view utf8) const;
};
