#pragma once
// The text console every screen is drawn on: an 80x25 grid of cells, the
// current attribute, the active window and the cursor, with coordinates
// counted from 1 and relative to the window. The terminal is brought up to
// date with it before every key read and pause (see keys.h).

#include <cstdint>
#include <string_view>

#include "screen/cells.h"
#include "screen/colors.h"
#include "screen/host.h"
#include "screen/key_decoder.h"
#include "screen/renderer.h"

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
    Host* host;
    KeyDecoder keys;
    ShownTerminal shown;
};

// The program's one console.
extern Console console;

// Starts the console afresh on a host: grey on black, full-screen window.
void open_console(Host& host, ColorMode mode);

void set_text_color(int color);
void set_background(int color);
void set_window(int x1, int y1, int x2, int y2);
void clear_window();
void clear_line_end();
void move_to(int x, int y);

void write_text(std::string_view utf8);
void write_text(char32_t ch);
void write_text(char) = delete;  // write a one-character string or a char32_t
void write_text(int number);
void write_text(double value, int width, int decimals);
void write_line_end();

// The cursor relative to the active window.
int cursor_column();
int cursor_row();

// A code point as it is kept in a cell: one that a terminal shows in exactly
// one column, or '?' in its place.
char32_t displayable(char32_t ch);
