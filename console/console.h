#pragma once
// The text console every screen is drawn on: an 80x25 grid of cells, the
// current attribute, the active window and the cursor, with coordinates
// counted from 1 and relative to the window. present_screen brings the
// terminal up to date with it; every key read and pause does so first.

#include <cstdint>
#include <string_view>

#include "terminal/cells.h"
#include "terminal/colors.h"
#include "terminal/terminal_traits.h"
#include "console/host.h"

namespace debit_credit {

// Absolute cells, inclusive.
struct Window {
    int left, top, right, bottom;
};

struct Console {
    Screen screen;
    std::uint8_t fg, bg;
    bool blink;
    Window window;
    int cursor_x, cursor_y;  // absolute
    std::uint32_t touched_rows;  // rows written since the last frame, bit r - 1 for row r
};

// The program's one console.
extern Console console_model;

// Starts the console afresh on a host: grey on black, full-screen window,
// no keys pending, the terminal to be painted whole.
void open_console(Host& host, const TerminalTraits& traits);
// The same on a UTF-8 terminal whose erases take the background.
void open_console(Host& host, ColorMode mode);

// Sends the terminal whatever changed on the console since the last frame.
void present_screen();

void set_text_color(int color);
void set_background(int color);
void set_window(int x1, int y1, int x2, int y2);
void clear_window();
void clear_line_end();
void move_to(int x, int y);

// Each write first makes the break check (program_end.h).
void write_text(std::string_view utf8);
void write_text(char32_t ch);
void write_text(char) = delete;  // write a one-character string or a char32_t
void write_text(int number);
void write_text(double value, int width, int decimals);
void write_line_end();

// A code point as it is kept in a cell: one that a terminal shows in exactly
// one column, or '?' in its place.
char32_t displayable(char32_t ch);

// Hands the host what the screen just drawn means (Host::announce); nothing
// is sent to the terminal for it.
void announce(const Announcement& announcement);

// The kind's name as the page and the tests spell it: "title" ... "review-page" ... "notice".
const char* announcement_kind_name(AnnouncementKind kind);

} // namespace debit_credit
