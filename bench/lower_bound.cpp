#include "bench/lower_bound.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "terminal/renderer.h"
#include "terminal/utf8.h"

namespace debit_credit {

namespace {

// Bytes the character takes in UTF-8.
int utf8_bytes(char32_t ch) { return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4; }

// A component of `wildcard` is whatever the terminal had before the frame:
// taken as already right, so that it costs nothing.
constexpr int wildcard = -2;

struct Pen {
    int fg = wildcard, bg = wildcard, blink = wildcard;
};

bool differs(int have, int want) { return have != wildcard && have != want; }

// Length of the shortest SGR sequence that takes `pen` to what `cell` needs.
std::size_t colour_cost(Pen& pen, const Cell& cell, const ColorCodes& codes)
{
    const bool glyph = cell.ch != U' ';
    std::size_t changed = 0;
    int parts = 0;
    if (glyph && differs(pen.fg, cell.fg)) changed += codes.foreground[cell.fg].size(), ++parts;
    if (differs(pen.bg, cell.bg)) changed += codes.background[cell.bg].size(), ++parts;
    if (glyph && differs(pen.blink, int(cell.blink))) changed += cell.blink ? 1 : 2, ++parts;
    if (glyph) pen.fg = cell.fg, pen.blink = cell.blink;
    pen.bg = cell.bg;
    if (parts == 0) return 0;
    std::size_t incremental = 3 + changed + (parts - 1);
    std::size_t reset = 3 + 1 + codes.background[cell.bg].size() + (glyph ? 1 + codes.foreground[cell.fg].size() : 0)
                      + (glyph && cell.blink ? 2 : 0);
    return std::min(incremental, reset);
}

struct Terminal {
    const Screen& screen;
    View view;
    TerminalSize size;

    // Console cell shown on terminal cell (x, y), or nullptr outside the screen.
    const Cell* at(int x, int y) const
    {
        int column = x - view.left + 1, row = y - view.top + view.first_row;
        if (column < 1 || column > screen_columns || row < view.first_row || row > screen_rows) return nullptr;
        return &screen.at(column, row);
    }
};

int digits(int n) { return n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1; }
int count_length(int n) { return 3 + (n == 1 ? 0 : digits(n)); }     // CSI n A/B/C/D/E/F
int position_length(int i) { return 3 + (i == 0 ? 0 : digits(i + 1)); }  // CSI n G/d, 0-based i

int horizontal(int from, int to)
{
    if (from == to) return 0;
    if (to == 0 || from - to == 1) return 1;  // CR, BS
    return std::min(count_length(std::abs(to - from)), position_length(to));
}

int vertical(int from, int to)
{
    if (from == to) return 0;
    if (to > from && to - from <= 2) return to - from;  // LF
    return std::min(count_length(std::abs(to - from)), position_length(to));
}

// The shortest cursor movement: CUP, CHA, VPA, CUU/CUD/CUF/CUB, CNL/CPL,
// CR, LF and BS, alone or one vertical and one horizontal together; on the
// same row, writing the unchanged cells in between again where that is
// shorter (their colour codes left out, which only makes it shorter).
std::size_t move_cost(int fx, int fy, int tx, int ty, const Terminal& t)
{
    if (fx == tx && fy == ty) return 0;
    int best = 3 + (ty > 0 ? digits(ty + 1) : 0) + (tx > 0 ? 1 + digits(tx + 1) : 0);
    if (fx < 0 || fy < 0) return std::size_t(best);
    best = std::min(best, vertical(fy, ty) + horizontal(fx, tx));
    best = std::min(best, 1 + vertical(fy, ty) + horizontal(0, tx));
    if (tx == 0 && ty != fy) best = std::min(best, count_length(std::abs(ty - fy)));
    if (fy == ty && tx > fx) {
        int rewrite = 0;
        for (int x = fx; x < tx && rewrite < best; ++x) rewrite += t.at(x, ty) ? int(utf8_bytes(t.at(x, ty)->ch)) : 1;
        best = std::min(best, rewrite);
    }
    return std::size_t(best);
}

// The bound for bringing `shown` (nullptr: nothing known) to `after`.
std::size_t bound_against(const Screen* shown, const Snapshot& after, int start_x, int start_y, Pen pen,
                          TerminalSize size, ColorMode mode, bool erase)
{
    const ColorCodes& codes = color_codes(mode);
    Terminal t{after.screen, view_of(size), size};
    auto changed = [&](int column, int row) {
        return !(shown && looks_alike(after.screen.at(column, row), shown->at(column, row)));
    };
    std::size_t bytes = 0;
    // Where the cursor may be: after an erase it stays at the start, after writing it is at the end.
    int cx = start_x, cy = start_y, ax = start_x, ay = start_y;
    auto reach = [&](int x, int y) { return std::min(move_cost(cx, cy, x, y, t), move_cost(ax, ay, x, y, t)); };
    for (int row = t.view.first_row; row <= screen_rows; ++row) {
        const int y = t.view.top + row - t.view.first_row;
        int column = 1;
        while (column <= screen_columns) {
            const Cell& want = after.screen.at(column, row);
            if (!changed(column, row)) {
                ++column;
                continue;
            }
            const int x = t.view.left + column - 1;
            bytes += reach(x, y);
            bytes += colour_cost(pen, want, codes);
            if (want.ch != U' ') {
                bytes += utf8_bytes(want.ch);
                ++column;
                cx = ax = x + 1;
                cy = ay = y;
                continue;
            }
            // Blanks on one background, unchanged ones among them: one erase covers them all.
            int blanks = 0;
            while (column <= screen_columns && after.screen.at(column, row).ch == U' '
                   && after.screen.at(column, row).bg == want.bg) {
                blanks += changed(column, row);
                ++column;
            }
            bytes += erase ? std::min(blanks, 3) : blanks;
            ax = x;
            ay = y;
            cx = t.view.left + column - 1;
            cy = y;
        }
    }
    const int final_row = after.cursor_y < t.view.first_row ? t.view.first_row : after.cursor_y;
    bytes += reach(t.view.left + after.cursor_x - 1, t.view.top + final_row - t.view.first_row);
    return bytes;
}

} // namespace

std::size_t frame_lower_bound(const Snapshot* before, const Snapshot& after, TerminalPen pen_before, TerminalSize size,
                              ColorMode mode, bool erase)
{
    const View view = view_of(size);
    if (before) {
        auto known = [](int component) { return component < 0 ? wildcard : component; };
        const Pen pen{known(pen_before.fg), known(pen_before.bg), known(pen_before.blink)};
        const int row = before->cursor_y < view.first_row ? view.first_row : before->cursor_y;
        return bound_against(&before->screen, after, view.left + before->cursor_x - 1, view.top + row - view.first_row,
                             pen, size, mode, erase);
    }
    std::size_t best = bound_against(nullptr, after, -1, -1, Pen{}, size, mode, erase);
    if (!erase) {
        const int shown_rows = screen_rows - view.first_row + 1;
        return best + std::size_t(size.columns * size.rows - screen_columns * shown_rows);
    }
    const bool fills = view.left == 0 && view.top == 0 && size.columns == screen_columns
                    && size.rows == screen_rows - view.first_row + 1;
    for (int bg = 0; bg < (fills ? 8 : 1); ++bg) {
        Screen cleared;
        for (auto& line : cleared.cells)
            for (Cell& cell : line) cell = {U' ', light_grey, static_cast<std::uint8_t>(bg), false};
        best = std::min(best, 4 + bound_against(&cleared, after, -1, -1, Pen{wildcard, bg, wildcard}, size, mode, erase));
    }
    return best;
}

} // namespace debit_credit
