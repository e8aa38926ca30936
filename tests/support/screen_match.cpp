#include "tests/support/screen_match.h"

#include "terminal/renderer.h"

namespace debit_credit {

namespace {

// The PC's 16 colours, PC order, written out here rather than taken from the
// program's own mapping, which is what is being checked.
constexpr int pc_colors[16] = {
    rgb_color(0, 0, 0),       rgb_color(0, 0, 170),     rgb_color(0, 170, 0),     rgb_color(0, 170, 170),
    rgb_color(170, 0, 0),     rgb_color(170, 0, 170),   rgb_color(170, 85, 0),    rgb_color(170, 170, 170),
    rgb_color(85, 85, 85),    rgb_color(85, 85, 255),   rgb_color(85, 255, 85),   rgb_color(85, 255, 255),
    rgb_color(255, 85, 85),   rgb_color(255, 85, 255),  rgb_color(255, 255, 85),  rgb_color(255, 255, 255),
};

// The 256-colour palette's entry nearest each PC colour (cube and grey ramp
// only, as the first 16 follow the terminal's theme), worked out by hand.
constexpr int nearest_in_256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// The colour the emulator must draw for PC colour `color`: the exact one in
// true colour and in the standard colours (the emulator's are the PC's), the
// pinned palette entry's in 256 colours.
int drawn(const VtermView& view, ColorMode mode, int color)
{
    return mode == ColorMode::indexed_256 ? view.palette_rgb(nearest_in_256[color & 15]) : pc_colors[color & 15];
}

std::string rgb_text(int rgb)
{
    if (rgb < 0) return "the default colour";
    return std::to_string(rgb >> 16 & 255) + "," + std::to_string(rgb >> 8 & 255) + "," + std::to_string(rgb & 255);
}

} // namespace

std::string view_mismatch(const VtermView& view, const Screen& screen, int cursor_x, int cursor_y, TerminalSize size,
                          ColorMode mode)
{
    const View v = view_of(size);
    std::string out;
    auto report = [&out](int x, int y, const std::string& what) {
        if (out.size() < 2000) out += "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + what + "\n";
    };
    for (int y = 0; y < view.rows; ++y) {
        for (int x = 0; x < view.columns; ++x) {
            const ViewCell got = view.cell(x, y);
            const int column = x - v.left + 1;
            const int row = y - v.top + v.first_row;
            if (column < 1 || column > screen_columns || row < v.first_row || row > screen_rows) {
                if (got.ch != U' ' || got.bg_rgb != drawn(view, mode, black)) report(x, y, "outside is not black");
                continue;
            }
            const Cell& want = screen.at(column, row);
            if (got.ch != want.ch) report(x, y, "character U+" + std::to_string(got.ch) + " for U+" + std::to_string(want.ch));
            if (got.bg_rgb != drawn(view, mode, want.bg))
                report(x, y, "background " + rgb_text(got.bg_rgb) + " for " + rgb_text(drawn(view, mode, want.bg)));
            if (want.ch != U' ' && got.fg_rgb != drawn(view, mode, want.fg))
                report(x, y, "foreground " + rgb_text(got.fg_rgb) + " for " + rgb_text(drawn(view, mode, want.fg)));
            if (want.ch != U' ' && got.blink != want.blink) report(x, y, "blink");
        }
    }
    const int cursor_row = cursor_y < v.first_row ? v.first_row : cursor_y;
    if (view.cursor_x() != v.left + cursor_x - 1 || view.cursor_y() != v.top + cursor_row - v.first_row)
        out += "cursor at (" + std::to_string(view.cursor_x()) + ", " + std::to_string(view.cursor_y()) + ")\n";
    return out;
}

} // namespace debit_credit
