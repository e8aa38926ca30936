/*
 * Feeds a program's terminal output to libvterm and reads the resulting screen back as characters,
 * colours and text. The constructor sets up the emulator with a 16-colour palette of its own; feed
 * then changes the screen, and cell reads one place of it. The text functions row, dump and
 * contains are built on cell and walk the stored rows and columns, which therefore have to match
 * the emulator's size.
 */
#include "tests/support/vterm_view.h"

#include <vterm.h>

#include "terminal/colors.h"
#include "terminal/utf8.h"

namespace debit_credit {

namespace {

int color_index(const VTermColor& color, bool foreground)
{
    // Tested first because libvterm keeps the default mark as a flag beside the colour's own kind,
    // so a default colour would otherwise pass for an indexed or RGB one.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
    return rgb_color(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// Takes the colour by value, since the conversion overwrites it in place.
int rgb_of(const VTermScreen* screen, VTermColor color, bool foreground)
{
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
    vterm_screen_convert_color_to_rgb(screen, &color);
    return rgb_color(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// The PC's colours in the order of the standard colours (red first), written
// out here so that the tests do not take them from the program.
constexpr unsigned char pc_standard[16][3] = {
    {0, 0, 0},    {170, 0, 0},  {0, 170, 0},  {170, 85, 0},  {0, 0, 170},  {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
    {85, 85, 85}, {255, 85, 85}, {85, 255, 85}, {255, 255, 85}, {85, 85, 255}, {255, 85, 255}, {85, 255, 255},
    {255, 255, 255},
};

} // namespace

VtermView::VtermView(int rows_, int columns_) : rows(rows_), columns(columns_)
{
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    VTermState* state = vterm_obtain_state(vt);
    for (int index = 0; index < 16; ++index) {
        VTermColor color;
        vterm_color_rgb(&color, pc_standard[index][0], pc_standard[index][1], pc_standard[index][2]);
        vterm_state_set_palette_color(state, index, &color);
    }
    vts = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(vts, 1);
    vterm_screen_reset(vts, 1);
}

// The state and the screen belong to vt and are freed with it.
VtermView::~VtermView() { vterm_free(vt); }

void VtermView::feed(std::string_view bytes)
{
    vterm_input_write(vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(vts);
}

void VtermView::resize(int rows_, int columns_)
{
    rows = rows_;
    columns = columns_;
    vterm_set_size(vt, rows, columns);
}

ViewCell VtermView::cell(int x, int y) const
{
    VTermScreenCell cell{};
    // VTermPos holds the row first, so y comes before x.
    vterm_screen_get_cell(vts, VTermPos{y, x}, &cell);
    // An erased cell has no character and reads as a space; combining marks after the first code
    // point are left out.
    char32_t ch = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    return {ch,          color_index(cell.fg, true), color_index(cell.bg, false), cell.attrs.blink != 0,
            rgb_of(vts, cell.fg, true), rgb_of(vts, cell.bg, false)};
}

int VtermView::cursor_x() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.col;
}

int VtermView::cursor_y() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.row;
}

int VtermView::palette_rgb(int index) const
{
    VTermColor color;
    vterm_state_get_palette_color(vterm_obtain_state(vt), index, &color);
    return rgb_color(color.rgb.red, color.rgb.green, color.rgb.blue);
}

std::string VtermView::row(int y) const
{
    std::string out;
    for (int x = 0; x < columns; ++x) append_utf8(out, cell(x, y).ch);
    return out;
}

std::string VtermView::dump() const
{
    std::string out;
    for (int y = 0; y < rows; ++y) out += row(y) + "|\n";
    return out;
}

// Looks at one row at a time, so text wrapped onto the next row is not found.
bool VtermView::contains(std::string_view utf8) const
{
    for (int y = 0; y < rows; ++y)
        if (row(y).find(utf8) != std::string::npos) return true;
    return false;
}

} // namespace debit_credit
