#pragma once
// The 16 colours of the PC text screen and their codes on a host terminal.

#include <string>
#include <string_view>

enum Color {
    black, blue, green, cyan, red, magenta, brown, light_grey,
    dark_grey, light_blue, light_green, light_cyan, light_red, light_magenta, yellow, white
};

// set_text_color(blinking_black) gives black, blinking text.
constexpr int blinking_black = 128;

enum class ColorMode { standard_16, indexed_256 };

// 256 colours where the terminal announces them, the 16 standard ones elsewhere.
ColorMode detect_color_mode(std::string_view term, std::string_view colorterm);

// The xterm 256-colour index nearest to the classic VGA colour.
int nearest_256(int color);

// The index a terminal shows a palette colour as: 0-15 in the standard
// colours (ANSI order), 16-255 in the 256-colour palette.
int terminal_color(ColorMode mode, int color);

// SGR parameters (without CSI and 'm') for each foreground 0-15 and background 0-7.
struct ColorCodes {
    std::string foreground[16];
    std::string background[8];
};
const ColorCodes& color_codes(ColorMode mode);
