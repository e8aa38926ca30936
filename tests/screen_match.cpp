/*
 * Compares what the emulator shows with the Screen that should be on it, cell by cell and then the
 * cursor, and returns the differences as text, empty when there are none. The part of the screen
 * that fits the terminal's size is placed by view_of; everything around it must be blank and
 * black.
 */
#include "tests/screen_match.h"

#include "terminal/renderer.h"


std::string view_mismatch(const VtermView& view, const Screen& screen, int cursor_x, int cursor_y, TerminalSize size,
                          ColorMode mode)
{
    const View v = view_of(size);
    std::string out;
    auto report = [&out](int x, int y, const std::string& what) {
        // Stops adding cells after about 2000 characters, so a wholly wrong frame stays readable.
        if (out.size() < 2000) out += "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + what + "\n";
    };
    for (int y = 0; y < view.rows; ++y) {
        for (int x = 0; x < view.columns; ++x) {
            const ViewCell got = view.cell(x, y);
            // The emulator counts from 0, Screen from 1: with v.left 0, x 0 is column 1.
            const int column = x - v.left + 1;
            const int row = y - v.top + v.first_row;
            if (column < 1 || column > screen_columns || row < v.first_row || row > screen_rows) {
                if (got.ch != U' ' || got.bg != terminal_color(mode, black)) report(x, y, "outside is not black");
                continue;
            }
            const Cell& want = screen.at(column, row);
            if (got.ch != want.ch) report(x, y, "character U+" + std::to_string(got.ch) + " for U+" + std::to_string(want.ch));
            if (got.bg != terminal_color(mode, want.bg)) report(x, y, "background " + std::to_string(got.bg));
            // A blank shows neither its foreground nor its blinking, so these may differ there.
            if (want.ch != U' ' && got.fg != terminal_color(mode, want.fg)) report(x, y, "foreground " + std::to_string(got.fg));
            if (want.ch != U' ' && got.blink != want.blink) report(x, y, "blink");
        }
    }
    // A cursor above the visible rows is expected on the first visible one.
    const int cursor_row = cursor_y < v.first_row ? v.first_row : cursor_y;
    if (view.cursor_x() != v.left + cursor_x - 1 || view.cursor_y() != v.top + cursor_row - v.first_row)
        out += "cursor at (" + std::to_string(view.cursor_x()) + ", " + std::to_string(view.cursor_y()) + ")\n";
    return out;
}
