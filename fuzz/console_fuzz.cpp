// Any console operation with any arguments: the window stays on the screen,
// the cursor in the window, no cell outside the window changes, every cell
// holds a palette colour and a one-column character; the renderer draws
// whatever results.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "terminal/renderer.h"
#include "console/console.h"

namespace debit_credit {

namespace {

void fail(const char* what, int line)
{
    std::fprintf(stderr, "broken promise at line %d: %s\n", line, what);
    std::abort();
}

// Unlike assert, this still checks when NDEBUG is defined; the failed condition's own text goes
// into the message.
#define check(ok) ((ok) ? void() : fail(#ok, __LINE__))

// The clock stands at 0, a wait brings nothing and no break is ever pending, so the break check
// never ends a run.
struct QuietHost final : Host {
    long long now_ms() override { return 0; }
    bool wait(long long, std::string&) override { return false; }
    TerminalSize size() override { return {80, 25}; }
    bool break_requested() override { return false; }
    void write_frame(std::string_view) override {}
    void discard_input() override {}
    [[noreturn]] void end(int, std::string_view) override { std::abort(); }
};

struct Input {
    const std::uint8_t* data;
    std::size_t size, at = 0;

    bool more() const { return at < size; }
    // Past the end this gives 0, so an operation whose arguments are cut off still runs, with
    // zeros for the rest.
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    // Big-endian over the full signed range: 00 00 01 02 gives 258, FF FF FF FF gives -1.
    std::int32_t number()
    {
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) value = value << 8 | byte();
        return static_cast<std::int32_t>(value);
    }
    // The bits are taken as they come, so NaN, infinities and denormals reach write_text too.
    double real()
    {
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) bits = bits << 8 | byte();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A length byte, then at most that many bytes: length 5 with two bytes left gives two
    // characters.
    std::string text()
    {
        std::size_t length = byte();
        std::string bytes;
        while (length-- > 0 && more()) bytes += static_cast<char>(byte());
        return bytes;
    }
};

// Columns and rows count from 1 and both edges belong to the window.
bool inside(const Window& w, int column, int row)
{
    return column >= w.left && column <= w.right && row >= w.top && row <= w.bottom;
}

// memcmp would see padding too, so a Cell that changes size needs a look at its layout before this
// number is changed.
static_assert(sizeof(Cell) == 8, "cells are compared as bytes");

} // namespace

} // namespace debit_credit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace debit_credit;
    static QuietHost host;
    open_console(host, ColorMode::standard_16);
    Input in{data, size};
    static Screen before;
    while (in.more()) {
        before = console_model.screen;
        // The window as it was before the operation: set_window replaces it, and the cell checks
        // below must use the one the operation started with.
        const Window window = console_model.window;
        // Remainders 0 to 9 have their own case and 10 falls to the line end; a byte of 13 gives
        // 2, set_window.
        switch (in.byte() % 11) {
        case 0: set_text_color(in.number()); break;
        case 1: set_background(in.number()); break;
        case 2: {
            // Read into variables first because the order in which call arguments are evaluated is
            // unspecified; the same input must give the same call with every compiler.
            int x1 = in.number(), y1 = in.number(), x2 = in.number(), y2 = in.number();
            set_window(x1, y1, x2, y2);
            break;
        }
        case 3: clear_window(); break;
        case 4: clear_line_end(); break;
        case 5: {
            int x = in.number(), y = in.number();
            move_to(x, y);
            break;
        }
        case 6: write_text(in.text()); break;
        case 7: write_text(static_cast<char32_t>(in.number())); break;
        case 8: write_text(in.number()); break;
        case 9: {
            double value = in.real();
            int width = in.number(), decimals = in.number();
            write_text(value, width, decimals);
            break;
        }
        default: write_line_end(); break;
        }
        const Window& w = console_model.window;
        check(w.left >= 1 && w.top >= 1 && w.right <= screen_columns && w.bottom <= screen_rows);
        check(w.left <= w.right && w.top <= w.bottom);
        check(inside(w, console_model.cursor_x, console_model.cursor_y));
        // Outside the window nothing may change; inside, every cell must be one the console can hold.
        for (int row = 1; row <= screen_rows; ++row) {
            // Rows count from 1, the array from 0.
            const Cell* now = console_model.screen.cells[row - 1];
            const Cell* was = before.cells[row - 1];
            if (row < window.top || row > window.bottom) {
                check(std::memcmp(now, was, sizeof before.cells[0]) == 0);
                continue;
            }
            check(std::memcmp(now, was, sizeof(Cell) * (window.left - 1)) == 0);
            // Index window.right is the first cell past the right edge, as columns count from 1; a
            // window that reaches the last column leaves zero bytes to compare.
            check(std::memcmp(now + window.right, was + window.right, sizeof(Cell) * (screen_columns - window.right)) == 0);
            for (int column = window.left; column <= window.right; ++column) {
                const Cell& cell = now[column - 1];
                check(cell.fg < 16 && cell.bg < 8 && displayable(cell.ch) == cell.ch);
            }
        }
    }
    for (TerminalSize size : {TerminalSize{80, 25}, TerminalSize{80, 24}, TerminalSize{97, 30}}) {
        // A fresh ShownTerminal for each size has shown nothing yet, so the first frame must hold
        // bytes; the second call gets the same screen, cursor and size and must find nothing left
        // to draw.
        ShownTerminal shown;
        const Console& c = console_model;
        std::string frame = render_frame(shown, {c.screen, all_rows, c.cursor_x, c.cursor_y, size});
        check(!frame.empty());
        check(render_frame(shown, {c.screen, all_rows, c.cursor_x, c.cursor_y, size}).empty());
    }
    return 0;
}
