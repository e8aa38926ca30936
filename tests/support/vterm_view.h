#pragma once
// A real terminal emulator (libvterm) to read back what was drawn.

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace debit_credit {

struct ViewCell {
    char32_t ch;
    int fg, bg;      // palette index or rgb_color(...); -1 for the terminal's default colour
    bool blink;
    int fg_rgb, bg_rgb;  // the colours as the emulator draws them, rgb_color(...); -1 for the default colour
};

// The emulator's 16 standard colours are the PC's (as on the Linux console),
// so that a colour read back as RGB says what the student sees.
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
    // The emulator's colour of a 256-colour palette index, rgb_color(...).
    int palette_rgb(int index) const;

    // Row y as UTF-8 text, trailing blanks kept.
    std::string row(int y) const;
    // The whole screen, one line per row, for failure messages.
    std::string dump() const;
    bool contains(std::string_view utf8) const;
};

} // namespace debit_credit
