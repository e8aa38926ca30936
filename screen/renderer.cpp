/*
 * Turns the difference between the console's screen and what the terminal already shows into a
 * short string of escape sequences. A frame first settles whether everything must be repainted,
 * then walks the touched rows and, at each changed cell, weighs moving, rewriting and erasing by
 * their byte counts. The record of the terminal's cells, cursor and pen is updated while the
 * string is built, so the result has to be sent whole and in order, or later frames start from a
 * wrong picture. Each length function mirrors an append function, and the two must be changed
 * together.
 */
#include "screen/renderer.h"

#include <cstring>

#include "screen/utf8.h"

namespace {

// The attributes the terminal will write with next; -1 stands for unknown and matches no cell, so
// the code for it is sent before it matters.
struct Pen {
    int fg, bg, blink;
};

int digits(int n) { return n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1; }

void append_number(std::string& out, int n)
{
    char text[12];
    int length = 0;
    // Digits come out lowest first and are reversed below. The do-while makes 0 print as "0"; n
    // must not be negative.
    do {
        text[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (length > 0) out += text[--length];
}

// CSI n F, leaving out n when it is the default 1.
void append_count(std::string& out, int n, char final)
{
    out += "\x1b[";
    if (n != 1) append_number(out, n);
    out += final;
}
// The 3 bytes are ESC, '[' and the final letter: a count of 12 costs 5, a count of 1 only 3.
int count_length(int n) { return 3 + (n == 1 ? 0 : digits(n)); }

// CSI n F with a 0-based position, leaving out the default first one.
void append_position(std::string& out, int index, char final)
{
    out += "\x1b[";
    if (index != 0) append_number(out, index + 1);
    out += final;
}
int position_length(int index) { return 3 + (index == 0 ? 0 : digits(index + 1)); }

// The semicolon is paid for only when a column follows: (4, 0) is ESC[;5H, 5 bytes, and (0, 0) is
// ESC[H, 3 bytes.
int cursor_position_length(int x, int y) { return 3 + (y > 0 ? digits(y + 1) : 0) + (x > 0 ? 1 + digits(x + 1) : 0); }

void append_cursor_position(std::string& out, int x, int y)
{
    out += "\x1b[";
    if (y > 0) append_number(out, y + 1);
    if (x > 0) {
        out += ';';
        append_number(out, x + 1);
    }
    out += 'H';
}

// The moves along one axis, cheapest first considered: bytes needed.
int horizontal_length(int from, int to)
{
    if (from == to) return 0;
    if (to == 0 || from - to == 1) return 1;  // CR, BS
    // From column 10 to 12 the relative ESC[2C takes 4 bytes and the absolute ESC[13G takes 5, so
    // the relative move wins.
    int relative = count_length(from > to ? from - to : to - from);
    int absolute = position_length(to);
    return relative < absolute ? relative : absolute;
}

// Takes the same branches as horizontal_length; on equal length the absolute form is sent, which
// leaves the computed cost right.
void append_horizontal(std::string& out, int from, int to)
{
    if (from == to) return;
    if (to == 0) {
        out += '\r';
    } else if (from - to == 1) {
        out += '\b';
    } else if (count_length(from > to ? from - to : to - from) < position_length(to)) {
        append_count(out, from > to ? from - to : to - from, from > to ? 'D' : 'C');
    } else {
        append_position(out, to, 'G');
    }
}

// Line feeds never scroll here: the target row lies below the current one.
int vertical_length(int from, int to)
{
    if (from == to) return 0;
    // One or two rows down cost one line feed each; longer moves down, and all moves up, use a
    // counted sequence.
    int relative = to > from ? (to - from <= 2 ? to - from : count_length(to - from)) : count_length(from - to);
    int absolute = position_length(to);
    return relative < absolute ? relative : absolute;
}

void append_vertical(std::string& out, int from, int to)
{
    if (from == to) return;
    int relative = to > from ? (to - from <= 2 ? to - from : count_length(to - from)) : count_length(from - to);
    if (relative >= position_length(to)) {
        append_position(out, to, 'd');
    } else if (to > from && to - from <= 2) {
        out.append(static_cast<std::size_t>(to - from), '\n');
    } else {
        append_count(out, to > from ? to - from : from - to, to > from ? 'B' : 'A');
    }
}

int move_length(int from_x, int from_y, int to_x, int to_y)
{
    if (from_x == to_x && from_y == to_y) return 0;
    int absolute = cursor_position_length(to_x, to_y);
    // A negative coordinate means the cursor's place is unknown, so only an absolute address can
    // be used.
    if (from_x < 0 || from_y < 0) return absolute;
    int relative = vertical_length(from_y, to_y) + horizontal_length(from_x, to_x);
    return relative < absolute ? relative : absolute;
}

void append_move(std::string& out, int from_x, int from_y, int to_x, int to_y)
{
    if (from_x == to_x && from_y == to_y) return;
    if (from_x < 0 || from_y < 0
        || cursor_position_length(to_x, to_y) <= vertical_length(from_y, to_y) + horizontal_length(from_x, to_x)) {
        append_cursor_position(out, to_x, to_y);
        return;
    }
    // The horizontal part still starts from from_x, so this relies on a line feed keeping the
    // column.
    append_vertical(out, from_y, to_y);
    append_horizontal(out, from_x, to_x);
}

bool pen_fits(const Pen& pen, const Cell& cell)
{
    if (pen.bg != cell.bg) return false;
    // A blank shows only its background, so a differing foreground or blink needs no code yet.
    return cell.ch == U' ' || (pen.fg == cell.fg && pen.blink == int(cell.blink));
}

// Bytes of the colour code that makes `pen` fit `cell`: either the changed
// parts alone, or a reset followed by everything, whichever is shorter. For a
// blank only the background counts. Sets `reset` to the choice.
int pen_change_length(const Pen& pen, const Cell& cell, const ColorCodes& codes, bool& reset)
{
    reset = false;
    if (pen_fits(pen, cell)) return 0;
    const bool glyph = cell.ch != U' ';
    int changed = 0, parts = 0;
    if (glyph && pen.fg != cell.fg) changed += int(codes.foreground[cell.fg].size()), ++parts;
    if (pen.bg != cell.bg) changed += int(codes.background[cell.bg].size()), ++parts;
    if (glyph && pen.blink != int(cell.blink)) changed += cell.blink ? 1 : 2, ++parts;
    // ESC, '[' and 'm' are 3 bytes, plus a semicolon between parts. At least one part differs
    // here, since pen_fits has returned false.
    int incremental = 3 + changed + parts - 1;
    int from_reset = 4 + int(codes.background[cell.bg].size()) + (glyph ? 1 + int(codes.foreground[cell.fg].size()) : 0)
                   + (glyph && cell.blink ? 2 : 0);
    // In the standard colours, going from blinking text to steady red on blue with both colours
    // new costs 11 bytes as ESC[31;44;25m but 9 as ESC[;44;31m, because the reset ends the
    // blinking for free.
    reset = from_reset < incremental;
    return reset ? from_reset : incremental;
}

void append_pen_change(std::string& out, Pen& pen, const Cell& cell, const ColorCodes& codes)
{
    bool reset;
    if (pen_change_length(pen, cell, codes, reset) == 0) return;
    const bool glyph = cell.ch != U' ';
    out += "\x1b[";
    if (reset) {
        // The empty parameter before this semicolon counts as 0, the SGR reset, and saves a byte.
        out += ';';
        out += codes.background[cell.bg];
        if (glyph) {
            out += ';';
            out += codes.foreground[cell.fg];
        }
        if (glyph && cell.blink) out += ";5";
        // After a reset for a blank the foreground is marked unknown, so the next glyph sends its
        // own.
        pen = {glyph ? cell.fg : -1, cell.bg, glyph ? int(cell.blink) : 0};
    } else {
        bool first = true;
        auto add = [&](const std::string& part) {
            if (!first) out += ';';
            out += part;
            first = false;
        };
        static const std::string blink_on = "5", blink_off = "25";
        if (glyph && pen.fg != cell.fg) add(codes.foreground[cell.fg]);
        if (pen.bg != cell.bg) add(codes.background[cell.bg]);
        if (glyph && pen.blink != int(cell.blink)) add(cell.blink ? blink_on : blink_off);
        // For a blank neither foreground nor blink was sent, so the pen keeps its old values for
        // them.
        if (glyph) pen.fg = cell.fg, pen.blink = cell.blink;
        pen.bg = cell.bg;
    }
    out += 'm';
}

bool blank_on(const Cell& cell, int bg) { return cell.ch == U' ' && cell.bg == bg; }

// One frame under construction.
struct FrameWriter {
    std::string& out;
    // Changes as bytes are appended, so each later choice starts from the terminal as it will be
    // at that point.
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
        // The -1 makes the next move an absolute one.
        shown.cursor_x = at_edge ? -1 : x + 1;
        shown.cursor_y = at_edge ? -1 : y;
    }

    // Leaves shown.screen alone; render_row copies the whole row into it at the end.
    void write_cell(const Cell& cell, int x, int y)
    {
        append_pen_change(out, pen, cell, codes);
        append_utf8(out, cell.ch);
        written_up_to(x, y);
    }

    // Puts the cursor on terminal cell (x, y) of console row `row`, either by
    // a move or, when cheaper, by writing again the unchanged cells before it.
    void reach(int x, int y, int row, const Cell& target)
    {
        const int from = shown.cursor_x;
        const int move = move_length(from, shown.cursor_y, x, y);
        if (move == 0) return;
        // Rewriting works only forwards on the same row and inside the console's area, where
        // screen.at has a cell for each position. The cells passed over already show their final
        // content, so writing them again changes nothing visible.
        if (shown.cursor_y == y && from >= view.left && from < x && x - from <= 8) {
            // The estimate runs on a copy, as the real pen must change only when bytes are sent.
            Pen trial = pen;
            int rewrite = 0;
            bool reset;
            for (int gx = from; gx < x && rewrite < move; ++gx) {
                const Cell& cell = screen.at(gx - view.left + 1, row);
                rewrite += pen_change_length(trial, cell, codes, reset) + utf8_bytes(cell.ch);
                if (!pen_fits(trial, cell)) trial = {cell.ch == U' ' ? trial.fg : cell.fg, cell.bg,
                                                     cell.ch == U' ' ? trial.blink : int(cell.blink)};
            }
            rewrite += pen_change_length(trial, target, codes, reset);
            // Both sides include the colour change for the target. With a fitting pen, skipping
            // two ASCII cells costs 2 bytes rewritten against 4 for ESC[2C, so they are rewritten.
            if (rewrite < move + pen_change_length(pen, target, codes, reset)) {
                for (int gx = from; gx < x; ++gx) write_cell(screen.at(gx - view.left + 1, row), gx, y);
                return;
            }
        }
        append_move(out, from, shown.cursor_y, x, y);
        shown.cursor_x = x;
        shown.cursor_y = y;
    }

    // At a changed blank: erases a stretch on its background when that is
    // shorter than writing blanks. The stretch may cover changed cells of
    // other kinds, which are written over it afterwards. True when it erased.
    bool erase_from(int column, int row)
    {
        const int bg = screen.at(column, row).bg;
        int blanks = 0, last_blank = column, islands = 0, end = column;
        bool in_island = false;
        for (; end <= screen_columns; ++end) {
            const Cell& want = screen.at(end, row);
            const bool changed = !looks_alike(want, shown.screen.at(end, row));
            if (blank_on(want, bg)) {
                if (changed) {
                    ++blanks;
                    last_blank = end;
                    // An island is counted only once a changed blank follows it, so one at the
                    // tail of the stretch adds nothing.
                    islands += in_island;
                    in_island = false;
                }
                continue;
            }
            // A cell that is already right and is not such a blank ends the stretch, since erasing
            // would destroy it.
            if (!changed) break;
            in_island = true;
        }
        // ESC[K clears to the terminal's edge, so the console must end there too. With 81 columns
        // view.left is 0 and 80 != 81, and the counted erase is used to spare the margin.
        const bool to_edge = end > screen_columns && view.left + screen_columns == size.columns;
        const int count = last_blank - column + 1;
        // Each island written over the stretch, and what follows it, costs a move back.
        const int erase = (to_edge ? 3 : 3 + digits(count)) + 4 * (islands + 1);
        // Twenty changed blanks in mid-row without islands cost 3 + 2 + 4 = 9 and are erased;
        // eight cost 3 + 1 + 4 = 8, no gain, and are written as spaces.
        if (erase >= blanks) return false;
        // The background must be set first, because the erased cells take the pen's current one.
        append_pen_change(out, pen, screen.at(column, row), codes);
        const int last = to_edge ? screen_columns : last_blank;
        if (to_edge) {
            out += "\x1b[K";
        } else {
            append_count(out, count, 'X');
        }
        // Recording the blanks makes the islands under them differ from the record, so render_row
        // writes them when it gets there.
        for (int k = column; k <= last; ++k) shown.screen.at(k, row) = {U' ', light_grey, std::uint8_t(bg), false};
        return true;
    }

    void render_row(int row)
    {
        // When first_row is 2, console row 2 lands on terminal row 0.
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
            // The column is not advanced: the loop compares it again with the updated record.
            if (erase_from(column, row)) continue;
            // Otherwise the changed blanks of this background, written.
            append_pen_change(out, pen, want, codes);
            int end = column;
            while (end <= screen_columns && blank_on(screen.at(end, row), want.bg)
                   && !looks_alike(screen.at(end, row), shown.screen.at(end, row)))
                ++end;
            out.append(static_cast<std::size_t>(end - column), ' ');
            written_up_to(x + end - column - 1, y);
            column = end;
        }
        // Copies cells that merely looked alike as well, so the byte comparison in render_frame
        // finds the row equal next time.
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
    // The commonest background leaves the fewest cells to recolour; on a tie the lowest number
    // wins.
    for (int bg = 1; bg < 8; ++bg)
        if (count[bg] > count[best]) best = bg;
    return best;
}

} // namespace

View view_of(TerminalSize size)
{
    // One row short is still accepted: the console's first row is then left out. A terminal of 100
    // by 30 gets left 10 and top 2, half the spare space rounded down.
    if (size.columns < screen_columns || size.rows < screen_rows - 1) return {false, 1, 0, 0};
    int left = (size.columns - screen_columns) / 2;
    if (size.rows == screen_rows - 1) return {true, 2, left, 0};
    return {true, 1, left, (size.rows - screen_rows) / 2};
}

std::string small_terminal_notice(TerminalSize size)
{
    return "Окно терминала мало для тренажёра.\r\nНужно не меньше 80×24, сейчас " + std::to_string(size.columns) + "×"
         + std::to_string(size.rows) + ".";
}

// Updates `shown` as if the returned bytes had been sent. The result is empty when neither cells
// nor cursor changed.
std::string render_frame(ShownTerminal& shown, const Screen& screen, std::uint32_t touched_rows, int cursor_x,
                         int cursor_y, TerminalSize size)
{
    const View view = view_of(size);
    const bool repaint = !shown.valid || size.columns != shown.size.columns || size.rows != shown.size.rows;
    const ColorCodes& codes = color_codes(shown.mode);
    std::string out;

    if (!view.fits) {
        // The notice is sent once and repeated only when the size changes or the shown state is
        // invalidated.
        if (!repaint) return out;
        shown.valid = true;
        shown.size = size;
        // The notice leaves pen and cursor unknown, so nothing later may build on them.
        shown.pen_fg = shown.pen_bg = shown.pen_blink = -1;
        shown.cursor_x = shown.cursor_y = -1;
        return "\x1b[m\x1b[2J\x1b[H" + small_terminal_notice(size);
    }

    Pen pen{shown.pen_fg, shown.pen_bg, shown.pen_blink};
    if (repaint) {
        int bg = clearing_background(screen, view, size);
        // Reset and background go before ESC[2J because the clear paints with the current
        // background: blue gives ESC[;44m in the standard colours.
        out += "\x1b[;";
        out += codes.background[bg];
        out += "m\x1b[2J";
        pen = {-1, bg, 0};
        Cell blank{U' ', light_grey, static_cast<std::uint8_t>(bg), false};
        // The record now matches the cleared terminal, so the row pass writes only cells that
        // differ from it.
        for (auto& row : shown.screen.cells)
            for (Cell& cell : row) cell = blank;
        shown.valid = true;
        shown.size = size;
        shown.cursor_x = shown.cursor_y = -1;
        // With the old record gone, every row has to be compared, not just those written since the
        // last frame.
        touched_rows = all_rows;
    }
    if (touched_rows != 0) out.reserve(512);

    FrameWriter writer{out, shown, screen, view, size, codes, pen};
    for (int row = view.first_row; row <= screen_rows; ++row) {
        // Bit row - 1 marks a written row; the comparison then skips rows whose cells ended up as
        // they were.
        if ((touched_rows >> (row - 1) & 1) && std::memcmp(screen.cells[row - 1], shown.screen.cells[row - 1], sizeof screen.cells[row - 1]) != 0)
            writer.render_row(row);
    }

    // The cursor stays where the console has it; on row 1 of a 24-row terminal, as near as it can.
    int x = view.left + cursor_x - 1;
    int y = view.top + (cursor_y < view.first_row ? 0 : cursor_y - view.first_row);
    append_move(out, shown.cursor_x, shown.cursor_y, x, y);
    shown.cursor_x = x;
    shown.cursor_y = y;
    // The writer works on its own copy of the pen, so it must be stored back for the next frame.
    shown.pen_fg = writer.pen.fg;
    shown.pen_bg = writer.pen.bg;
    shown.pen_blink = writer.pen.blink;

    // Large frames are bracketed as synchronized output so that the terminal can show them in one
    // step. The two marks add 16 bytes, which small frames are spared.
    if (out.size() > sync_frame_bytes) out = "\x1b[?2026h" + out + "\x1b[?2026l";
    return out;
}
