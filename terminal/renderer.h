#pragma once
// Builds the bytes that bring a terminal from what it shows to what the
// console holds: only the cells that changed, the shortest cursor moves,
// colour codes only where the colour changes.
//
// The 80x25 screen is centred in a larger terminal, the rest black. A
// terminal of 24 rows shows rows 2-25 (the drill never writes row 1). A
// smaller one gets a notice with the size needed.

#include <cstdint>
#include <string>

#include "terminal/cells.h"
#include "terminal/charset.h"
#include "terminal/colors.h"
#include "terminal/terminal_size.h"

namespace debit_credit {

// Frames longer than this are wrapped in synchronized-update marks, on a
// terminal that holds the screen for them; a shorter one reaches the
// terminal in one read anyway.
constexpr std::size_t sync_frame_bytes = 256;

// Where the console's screen sits on the terminal.
struct View {
    bool fits;      // false: the terminal is too small, a notice is shown
    int first_row;  // console row shown on the view's top line (1 or 2)
    int left, top;  // terminal cell (0-based) of the first shown row's column 1
};

View view_of(TerminalSize size);

// What the terminal shows, as far as the renderer knows.
struct ShownTerminal {
    ColorMode mode = ColorMode::standard_16;
    bool background_erase = true;  // false: erases fill with the default colour, blanks are written instead
    Charset charset = Charset::utf8;
    bool synchronized_output = false;  // the terminal said it holds the screen between the marks
    bool valid = false;         // false: repaint everything in the next frame
    TerminalSize size{0, 0};
    Screen screen;              // the console cells as the terminal shows them
    int pen_fg = -1;            // -1: the terminal's default or unknown
    int pen_bg = -1;
    int pen_blink = -1;
    int cursor_x = -1;          // terminal cell, 0-based; -1: unknown
    int cursor_y = -1;
};

// Bit r - 1 stands for console row r.
constexpr std::uint32_t all_rows = (1u << screen_rows) - 1;

// What one frame is to show.
struct Frame {
    const Screen& screen;
    std::uint32_t touched_rows;  // only these rows can have changed since the last frame
    int cursor_x, cursor_y;      // the console's cursor, absolute
    TerminalSize size;           // the terminal's
};

// The bytes that make the terminal show `frame`; empty when it already
// does. Updates `shown`.
std::string render_frame(ShownTerminal& shown, const Frame& frame);

// The notice for a terminal smaller than 80x24.
std::string small_terminal_notice(TerminalSize size);

} // namespace debit_credit
