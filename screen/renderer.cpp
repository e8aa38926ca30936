#include "screen/renderer.h"

#include <cstring>

namespace {

constexpr std::string_view csi = "\x1b[";

struct Pen {
    int fg, bg, blink;
};

std::string number(int n) { return std::to_string(n); }

// CSI n F, leaving out n when it is the default 1.
std::string csi_count(int n, char final)
{
    return std::string(csi) + (n == 1 ? "" : number(n)) + final;
}

// CSI n F with a 1-based position, leaving out the default 1.
std::string csi_position(int index, char final)
{
    return std::string(csi) + (index == 0 ? "" : number(index + 1)) + final;
}

const std::string& shorter(const std::string& a, const std::string& b)
{
    return b.size() < a.size() ? b : a;
}

std::string horizontal_move(int from, int to)
{
    if (from == to) return {};
    if (to == 0) return "\r";
    std::string relative = from > to ? (from - to == 1 ? std::string("\b") : csi_count(from - to, 'D'))
                                     : csi_count(to - from, 'C');
    return shorter(relative, csi_position(to, 'G'));
}

// Line feeds never scroll here: the target row lies below the current one.
std::string vertical_move(int from, int to)
{
    if (from == to) return {};
    std::string relative = from < to ? (to - from <= 2 ? std::string(to - from, '\n') : csi_count(to - from, 'B'))
                                     : csi_count(from - to, 'A');
    return shorter(relative, csi_position(to, 'd'));
}

std::string cursor_position(int x, int y)
{
    std::string out(csi);
    if (y > 0) out += number(y + 1);
    if (x > 0) out += ';' + number(x + 1);
    return out + 'H';
}

std::string shortest_move(int from_x, int from_y, int to_x, int to_y)
{
    if (from_x == to_x && from_y == to_y) return {};
    std::string absolute = cursor_position(to_x, to_y);
    if (from_x < 0 || from_y < 0) return absolute;
    std::string relative = vertical_move(from_y, to_y) + horizontal_move(from_x, to_x);
    return shorter(absolute, relative);
}

// The colour code that makes `pen` fit `cell`, applied to `pen`: for a blank
// only the background counts. Either the changed parts alone, or a reset
// followed by everything, whichever is shorter.
std::string pen_change(Pen& pen, const Cell& cell, const ColorCodes& codes)
{
    bool glyph = cell.ch != U' ';
    std::string changed;
    auto add = [&changed](std::string_view part) {
        if (!changed.empty()) changed += ';';
        changed += part;
    };
    if (glyph && pen.fg != cell.fg) add(codes.foreground[cell.fg]);
    if (pen.bg != cell.bg) add(codes.background[cell.bg]);
    if (glyph && pen.blink != int(cell.blink)) add(cell.blink ? "5" : "25");
    if (changed.empty()) return {};

    std::string reset = ';' + codes.background[cell.bg];
    if (glyph) reset += ';' + codes.foreground[cell.fg];
    if (glyph && cell.blink) reset += ";5";

    if (reset.size() < changed.size()) {
        pen = {glyph ? cell.fg : -1, cell.bg, glyph ? int(cell.blink) : 0};
        return std::string(csi) + reset + 'm';
    }
    if (glyph) pen.fg = cell.fg;
    pen.bg = cell.bg;
    if (glyph) pen.blink = cell.blink;
    return std::string(csi) + changed + 'm';
}

void append_utf8(std::string& out, char32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

std::size_t utf8_bytes(char32_t ch) { return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4; }

// One frame under construction.
struct FrameWriter {
    std::string& out;
    ShownTerminal& shown;
    const Screen& screen;
    const View& view;
    TerminalSize size;
    const ColorCodes& codes;
    Pen pen;

    void written_up_to(int x, int y)
    {
        // At the terminal's last column the cursor waits to wrap: its place is no longer certain.
        bool at_edge = x == size.columns - 1;
        shown.cursor_x = at_edge ? -1 : x + 1;
        shown.cursor_y = at_edge ? -1 : y;
    }

    void write_cell(const Cell& cell, int x, int y)
    {
        out += pen_change(pen, cell, codes);
        append_utf8(out, cell.ch);
        written_up_to(x, y);
    }

    // Puts the cursor on terminal cell (x, y) of console row `row`, either by
    // a move or, when cheaper, by writing again the unchanged cells before it.
    void reach(int x, int y, int row, const Cell& target)
    {
        int from = shown.cursor_x;
        std::string move = shortest_move(from, shown.cursor_y, x, y);
        if (move.empty()) return;
        if (shown.cursor_y == y && from >= view.left && from < x && x - from <= 8) {
            Pen trial = pen;
            std::size_t rewrite = 0;
            for (int gx = from; gx < x; ++gx) {
                const Cell& cell = screen.at(gx - view.left + 1, row);
                rewrite += pen_change(trial, cell, codes).size() + utf8_bytes(cell.ch);
            }
            rewrite += pen_change(trial, target, codes).size();
            Pen direct = pen;
            if (rewrite < move.size() + pen_change(direct, target, codes).size()) {
                for (int gx = from; gx < x; ++gx) write_cell(screen.at(gx - view.left + 1, row), gx, y);
                return;
            }
        }
        out += move;
        shown.cursor_x = x;
        shown.cursor_y = y;
    }

    void render_row(int row)
    {
        const int y = view.top + row - view.first_row;
        int column = 1;
        while (column <= screen_columns) {
            const Cell& want = screen.at(column, row);
            if (looks_alike(want, shown.screen.at(column, row))) {
                ++column;
                continue;
            }
            const int x = view.left + column - 1;
            reach(x, y, row, want);
            if (want.ch != U' ') {
                write_cell(want, x, y);
                ++column;
                continue;
            }
            // A run of blanks on one background: erased rather than written where that is shorter.
            int end = column, last_changed = column;
            while (end < screen_columns && screen.at(end + 1, row).ch == U' ' && screen.at(end + 1, row).bg == want.bg) {
                ++end;
                if (!looks_alike(screen.at(end, row), shown.screen.at(end, row))) last_changed = end;
            }
            const int count = last_changed - column + 1;
            out += pen_change(pen, want, codes);
            if (end == screen_columns && view.left + screen_columns == size.columns && count > 3) {
                out += "\x1b[K";
                column = end + 1;
            } else if (count >= 11) {
                out += csi;
                out += number(count);
                out += 'X';
                column = last_changed + 1;
            } else {
                out.append(count, ' ');
                written_up_to(x + count - 1, y);
                column = last_changed + 1;
            }
        }
        std::memcpy(shown.screen.cells[row - 1], screen.cells[row - 1], sizeof screen.cells[row - 1]);
    }
};

// The background to clear a full repaint with: black around a centred
// screen, else the one most cells of the screen have.
int clearing_background(const Screen& screen, const View& view, TerminalSize size)
{
    bool fills_terminal = view.left == 0 && view.top == 0 && size.columns == screen_columns
                       && size.rows == screen_rows - view.first_row + 1;
    if (!fills_terminal) return black;
    int count[8] = {};
    for (int row = view.first_row; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column) ++count[screen.at(column, row).bg & 7];
    int best = 0;
    for (int bg = 1; bg < 8; ++bg)
        if (count[bg] > count[best]) best = bg;
    return best;
}

} // namespace

View view_of(TerminalSize size)
{
    if (size.columns < screen_columns || size.rows < screen_rows - 1) return {false, 1, 0, 0};
    int left = (size.columns - screen_columns) / 2;
    if (size.rows == screen_rows - 1) return {true, 2, left, 0};
    return {true, 1, left, (size.rows - screen_rows) / 2};
}

std::string small_terminal_notice(TerminalSize size)
{
    return "Окно терминала мало для тренажёра.\r\nНужно не меньше 80×24, сейчас " + number(size.columns) + "×"
         + number(size.rows) + ".";
}

std::string render_frame(ShownTerminal& shown, const Screen& screen, int cursor_x, int cursor_y, TerminalSize size)
{
    const View view = view_of(size);
    const bool repaint = !shown.valid || size.columns != shown.size.columns || size.rows != shown.size.rows;
    const ColorCodes& codes = color_codes(shown.mode);
    std::string out;

    if (!view.fits) {
        if (!repaint) return out;
        shown.valid = true;
        shown.size = size;
        shown.pen_fg = shown.pen_bg = shown.pen_blink = -1;
        shown.cursor_x = shown.cursor_y = -1;
        return "\x1b[m\x1b[2J\x1b[H" + small_terminal_notice(size);
    }

    Pen pen{shown.pen_fg, shown.pen_bg, shown.pen_blink};
    if (repaint) {
        int bg = clearing_background(screen, view, size);
        out += std::string(csi) + ';' + codes.background[bg] + "m\x1b[2J";
        pen = {-1, bg, 0};
        Cell blank{U' ', light_grey, static_cast<std::uint8_t>(bg), false};
        for (auto& row : shown.screen.cells)
            for (Cell& cell : row) cell = blank;
        shown.valid = true;
        shown.size = size;
        shown.cursor_x = shown.cursor_y = -1;
    }

    FrameWriter writer{out, shown, screen, view, size, codes, pen};
    for (int row = view.first_row; row <= screen_rows; ++row) {
        if (std::memcmp(screen.cells[row - 1], shown.screen.cells[row - 1], sizeof screen.cells[row - 1]) != 0)
            writer.render_row(row);
    }

    // The cursor stays where the console has it; on row 1 of a 24-row terminal, as near as it can.
    int x = view.left + cursor_x - 1;
    int y = view.top + (cursor_y < view.first_row ? 0 : cursor_y - view.first_row);
    out += shortest_move(shown.cursor_x, shown.cursor_y, x, y);
    shown.cursor_x = x;
    shown.cursor_y = y;
    shown.pen_fg = writer.pen.fg;
    shown.pen_bg = writer.pen.bg;
    shown.pen_blink = writer.pen.blink;

    if (out.size() > sync_frame_bytes) out = "\x1b[?2026h" + out + "\x1b[?2026l";
    return out;
}
