#include "terminal/renderer.h"

#include <cstring>

#include "terminal/control_sequences.h"

namespace debit_credit {

namespace {

struct Pen {
    int fg, bg, blink;  // -1: the terminal's default or unknown
};

// The cursor moves. Each chooses the shortest way, priced by the code that
// sends it; the renderer prices a whole move the same way.

// Along a line: CR to column 0, BS one back, else CUF/CUB or CHA, whichever
// is shorter (CHA on a tie).
template <class Sink> void move_along_line(Sink& out, int from, int to)
{
    if (from == to) return;
    if (to == 0) return carriage_return(out);
    if (from - to == 1) return backspace(out);
    send_shorter(
        out, [to](auto& s) { cursor_to_column(s, to); },
        [from, to](auto& s) { from > to ? cursor_back(s, from - to) : cursor_forward(s, to - from); });
}

// Up or down a column: one or two LFs down (the target line lies below, so
// they never scroll), else CUD/CUU or VPA, whichever is shorter (VPA on a tie).
template <class Sink> void move_along_column(Sink& out, int from, int to)
{
    if (from == to) return;
    send_shorter(
        out, [to](auto& s) { cursor_to_line(s, to); },
        [from, to](auto& s) {
            if (to > from && to - from <= 2) {
                line_feeds(s, to - from);
            } else if (to > from) {
                cursor_down(s, to - from);
            } else {
                cursor_up(s, from - to);
            }
        });
}

// From terminal cell (from_x, from_y), -1 where unknown, to (to_x, to_y): CUP,
// or one move along the column and one along the line where that is shorter.
template <class Sink> void move_cursor(Sink& out, int from_x, int from_y, int to_x, int to_y)
{
    if (from_x == to_x && from_y == to_y) return;
    auto absolute = [to_x, to_y](auto& s) { cursor_position(s, to_x, to_y); };
    if (from_x < 0 || from_y < 0) return absolute(out);
    send_shorter(out, absolute, [=](auto& s) {
        move_along_column(s, from_y, to_y);
        move_along_line(s, from_x, to_x);
    });
}

// The pen fits a cell when drawing it needs no colour change: a blank shows
// only its background.
bool pen_fits(const Pen& pen, const Cell& cell)
{
    if (pen.bg != cell.bg) return false;
    return cell.ch == U' ' || (pen.fg == cell.fg && pen.blink == int(cell.blink));
}

const std::string_view blink_on = "5", blink_off = "25";

// SGR with only what differs from the pen: foreground, background, blink.
SgrParameters changed_parts(const Pen& pen, const Cell& cell, const ColorCodes& codes)
{
    const bool glyph = cell.ch != U' ';
    SgrParameters parameters;
    if (glyph && pen.fg != cell.fg) parameters.add(codes.foreground[cell.fg]);
    if (pen.bg != cell.bg) parameters.add(codes.background[cell.bg]);
    if (glyph && pen.blink != int(cell.blink)) parameters.add(cell.blink ? blink_on : blink_off);
    return parameters;
}

// SGR that resets everything, then sets the cell's background and, for a
// glyph, its foreground and blink.
SgrParameters reset_parts(const Cell& cell, const ColorCodes& codes)
{
    const bool glyph = cell.ch != U' ';
    SgrParameters parameters;
    parameters.add("");
    parameters.add(codes.background[cell.bg]);
    if (glyph) parameters.add(codes.foreground[cell.fg]);
    if (glyph && cell.blink) parameters.add(blink_on);
    return parameters;
}

// Makes the pen fit `cell`, by the changed parts alone or by a reset and
// everything, whichever is shorter (the changed parts on a tie).
template <class Sink> void change_pen(Sink& out, Pen& pen, const Cell& cell, const ColorCodes& codes)
{
    if (pen_fits(pen, cell)) return;
    const SgrParameters changed = changed_parts(pen, cell, codes), reset = reset_parts(cell, codes);
    const bool glyph = cell.ch != U' ';
    if (cost([&](auto& s) { select_graphic_rendition(s, reset); })
        < cost([&](auto& s) { select_graphic_rendition(s, changed); })) {
        select_graphic_rendition(out, reset);
        pen = {glyph ? cell.fg : -1, cell.bg, glyph ? int(cell.blink) : 0};
    } else {
        select_graphic_rendition(out, changed);
        if (glyph) pen.fg = cell.fg, pen.blink = cell.blink;
        pen.bg = cell.bg;
    }
}

bool blank_on(const Cell& cell, int bg) { return cell.ch == U' ' && cell.bg == bg; }

// The background of a shown cell whose colour is not known: it matches no cell of the console.
constexpr std::uint8_t unknown_background = 0xFF;

// What an erase is taken to cost beyond its own bytes: the move back after
// each stretch of other changed cells written over it, and after it.
constexpr int move_back_estimate = 4;

// The longest way back along a line that writing the cells in between again
// is tried for instead of a move.
constexpr int longest_rewrite = 8;

// One frame under construction.
struct FrameWriter {
    std::string& out;
    ShownTerminal& shown;
    const Frame& frame;
    const View& view;
    const ColorCodes& codes;
    Pen pen;

    template <class Sink> void draw_cell(Sink& sink, Pen& with, const Cell& cell) const
    {
        change_pen(sink, with, cell, codes);
        char bytes[4];
        sink.put(encode_character(shown.charset, cell.ch, bytes));
    }

    const Cell& wanted(int x, int row) const { return frame.screen.at(x - view.left + 1, row); }

    void written_up_to(int x, int y)
    {
        // At the terminal's last column the cursor waits to wrap: its place is no longer certain.
        bool at_edge = x == frame.size.columns - 1;
        shown.cursor_x = at_edge ? -1 : x + 1;
        shown.cursor_y = at_edge ? -1 : y;
    }

    // Writes again the cells of console row `row` from the cursor's column up
    // to terminal column `to`.
    template <class Sink> void rewrite_up_to(Sink& sink, Pen& with, int to, int row) const
    {
        for (int x = shown.cursor_x; x < to; ++x) draw_cell(sink, with, wanted(x, row));
    }

    // Puts the cursor on terminal cell (x, y) of console row `row`, either by
    // a move or, when cheaper, by writing again the unchanged cells before it.
    // Both ways are priced up to and including the colour change `target` needs.
    void move_cursor_to(int x, int y, int row, const Cell& target)
    {
        const int from = shown.cursor_x;
        if (from == x && shown.cursor_y == y) return;
        Emitter emit{out};
        if (shown.cursor_y == y && from >= view.left && from < x && x - from <= longest_rewrite) {
            Pen rewritten = pen, moved = pen;
            const int rewrite = cost([&](auto& s) {
                rewrite_up_to(s, rewritten, x, row);
                change_pen(s, rewritten, target, codes);
            });
            const int move = cost([&](auto& s) {
                move_cursor(s, from, y, x, y);
                change_pen(s, moved, target, codes);
            });
            if (rewrite < move) {
                rewrite_up_to(emit, pen, x, row);
                written_up_to(x - 1, y);
                return;
            }
        }
        move_cursor(emit, from, shown.cursor_y, x, y);
        shown.cursor_x = x;
        shown.cursor_y = y;
    }

    // At a changed blank: erases a stretch on its background when that is
    // shorter than writing blanks. The stretch may cover changed cells of
    // other kinds, which are written over it afterwards. True when it erased.
    bool erase_from(int column, int row)
    {
        if (!shown.background_erase) return false;
        const Screen& screen = frame.screen;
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
                    islands += in_island;
                    in_island = false;
                }
                continue;
            }
            if (!changed) break;
            in_island = true;
        }
        // EL where the stretch reaches the terminal's edge, else ECH up to its last changed blank.
        const bool to_edge = end > screen_columns && view.left + screen_columns == frame.size.columns;
        const int count = last_blank - column + 1;
        auto erase = [to_edge, count](auto& s) { to_edge ? erase_to_line_end(s) : erase_characters(s, count); };
        // Written out, each changed blank is one space.
        if (cost(erase) + move_back_estimate * (islands + 1) >= blanks) return false;
        Emitter emit{out};
        change_pen(emit, pen, screen.at(column, row), codes);
        erase(emit);
        const int last = to_edge ? screen_columns : last_blank;
        for (int k = column; k <= last; ++k) shown.screen.at(k, row) = {U' ', light_grey, std::uint8_t(bg), false};
        return true;
    }

    // Paints the terminal around the console's screen black, written blank by
    // blank for a terminal whose erase does not take the background.
    void fill_surround()
    {
        const Cell black_blank{U' ', light_grey, black, false};
        Emitter emit{out};
        const int bottom = view.top + screen_rows - view.first_row;  // the screen's last terminal line
        for (int y = 0; y < frame.size.rows; ++y) {
            const bool beside = y >= view.top && y <= bottom;
            const int gaps[2][2] = {{0, beside ? view.left : frame.size.columns},
                                    {beside ? view.left + screen_columns : frame.size.columns, frame.size.columns}};
            for (const auto& gap : gaps) {
                if (gap[0] >= gap[1]) continue;
                move_cursor(emit, shown.cursor_x, shown.cursor_y, gap[0], y);
                change_pen(emit, pen, black_blank, codes);
                emit.put(' ', gap[1] - gap[0]);
                written_up_to(gap[1] - 1, y);
            }
        }
    }

    void render_row(int row)
    {
        const Screen& screen = frame.screen;
        const int y = view.top + row - view.first_row;
        Emitter emit{out};
        int column = 1;
        while (column <= screen_columns) {
            const Cell& want = screen.at(column, row);
            if (looks_alike(want, shown.screen.at(column, row))) {
                ++column;
                continue;
            }
            const int x = view.left + column - 1;
            move_cursor_to(x, y, row, want);
            if (want.ch != U' ') {
                draw_cell(emit, pen, want);
                written_up_to(x, y);
                ++column;
                continue;
            }
            if (erase_from(column, row)) continue;
            // Otherwise the changed blanks of this background, written.
            change_pen(emit, pen, want, codes);
            int end = column;
            while (end <= screen_columns && blank_on(screen.at(end, row), want.bg)
                   && !looks_alike(screen.at(end, row), shown.screen.at(end, row)))
                ++end;
            emit.put(' ', end - column);
            written_up_to(x + end - column - 1, y);
            column = end;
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
    return "Окно терминала мало для тренажёра.\r\nНужно не меньше 80×24, сейчас " + std::to_string(size.columns) + "×"
         + std::to_string(size.rows) + ".";
}

namespace {

// The notice of a terminal too small for the console, drawn once per size.
std::string render_small_terminal(ShownTerminal& shown, TerminalSize size, bool repaint)
{
    std::string out;
    if (!repaint) return out;
    Emitter emit{out};
    shown.valid = true;
    shown.size = size;
    shown.pen_fg = shown.pen_bg = shown.pen_blink = -1;
    shown.cursor_x = shown.cursor_y = -1;
    select_graphic_rendition(emit, {});
    erase_display(emit);
    cursor_position(emit, 0, 0);
    out += encode_text(shown.charset, small_terminal_notice(size));
    return out;
}

// Erases the whole terminal for a frame drawn afresh and notes what it then
// shows; returns the pen the erase leaves.
Pen erase_for_repaint(std::string& out, ShownTerminal& shown, const Frame& frame, const View& view,
                      const ColorCodes& codes)
{
    Emitter emit{out};
    shown.valid = true;
    shown.size = frame.size;
    shown.cursor_x = shown.cursor_y = -1;
    if (shown.background_erase) {
        // Everything erased on the background most of the screen has.
        const int background = clearing_background(frame.screen, view, frame.size);
        const Cell blank{U' ', light_grey, static_cast<std::uint8_t>(background), false};
        select_graphic_rendition(emit, reset_parts(blank, codes));
        erase_display(emit);
        for (auto& row : shown.screen.cells)
            for (Cell& cell : row) cell = blank;
        return {-1, blank.bg, 0};
    }
    // Erased cells show the default colour, which is no colour of the palette: every cell is written.
    select_graphic_rendition(emit, {});
    erase_display(emit);
    for (auto& row : shown.screen.cells)
        for (Cell& cell : row) cell = {U' ', light_grey, unknown_background, false};
    return {-1, -1, 0};
}

// The frame between the synchronized-update marks, which make the terminal
// show it at once instead of as it comes.
std::string in_synchronized_update(const std::string& frame)
{
    std::string framed;
    Emitter marks{framed};
    framed.reserve(frame.size() + 16);
    set_private_mode(marks, synchronized_update_mode);
    framed += frame;
    reset_private_mode(marks, synchronized_update_mode);
    return framed;
}

} // namespace

std::string render_frame(ShownTerminal& shown, const Frame& frame)
{
    const TerminalSize size = frame.size;
    const View view = view_of(size);
    const bool repaint = !shown.valid || size.columns != shown.size.columns || size.rows != shown.size.rows;
    if (!view.fits) return render_small_terminal(shown, size, repaint);

    const ColorCodes& codes = color_codes(shown.mode);
    std::string out;
    Pen pen{shown.pen_fg, shown.pen_bg, shown.pen_blink};
    std::uint32_t touched_rows = frame.touched_rows;
    if (repaint) {
        pen = erase_for_repaint(out, shown, frame, view, codes);
        touched_rows = all_rows;
    }
    if (touched_rows != 0) out.reserve(512);

    FrameWriter writer{out, shown, frame, view, codes, pen};
    if (repaint && !shown.background_erase) writer.fill_surround();
    for (int row = view.first_row; row <= screen_rows; ++row) {
        if ((touched_rows >> (row - 1) & 1)
            && std::memcmp(frame.screen.cells[row - 1], shown.screen.cells[row - 1], sizeof frame.screen.cells[row - 1]) != 0)
            writer.render_row(row);
    }

    // The cursor stays where the console has it; on row 1 of a 24-row terminal, as near as it can.
    const int x = view.left + frame.cursor_x - 1;
    const int y = view.top + (frame.cursor_y < view.first_row ? 0 : frame.cursor_y - view.first_row);
    Emitter emit{out};
    move_cursor(emit, shown.cursor_x, shown.cursor_y, x, y);
    shown.cursor_x = x;
    shown.cursor_y = y;
    shown.pen_fg = writer.pen.fg;
    shown.pen_bg = writer.pen.bg;
    shown.pen_blink = writer.pen.blink;

    if (shown.synchronized_output && out.size() > sync_frame_bytes) return in_synchronized_update(out);
    return out;
}

} // namespace debit_credit
