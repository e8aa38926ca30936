#pragma once
// The 16 colours of the PC text screen and their codes on a host terminal.

#include <string>

namespace debit_credit {

enum Color {
    black, blue, green, cyan, red, magenta, brown, light_grey,
    dark_grey, light_blue, light_green, light_cyan, light_red, light_magenta, yellow, white
};

// set_text_color(blinking_black) gives black, blinking text.
constexpr int blinking_black = 128;

// How a terminal is given the palette's colours: as its 16 standard colours,
// as the nearest of its 256-colour palette, or as the exact VGA values.
enum class ColorMode { standard_16, indexed_256, true_color };

// A colour given by its red, green and blue, as terminal_color reports it.
constexpr int rgb_color(int r, int g, int b) { return 1 << 24 | r << 16 | g << 8 | b; }

// The colour a terminal shows a palette colour as: 0-15 in the standard
// colours (ANSI order), 16-255 in the 256-colour palette, rgb_color(...) in
// true colour.
int terminal_color(ColorMode mode, int color);

// SGR parameters (without CSI and 'm') for each foreground 0-15 and background 0-7.
struct ColorCodes {
    std::string foreground[16];
    std::string background[8];
};
const ColorCodes& color_codes(ColorMode mode);

} // namespace debit_credit
