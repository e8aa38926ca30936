#include "terminal/colors.h"

namespace debit_credit {

namespace {

struct Rgb {
    int r, g, b;
};

constexpr Rgb vga[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// PC palette order (blue first) to the ANSI order (red first).
constexpr int ansi_of[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr Rgb xterm_256(int index)
{
    if (index >= 232) {
        int level = 8 + 10 * (index - 232);
        return {level, level, level};
    }
    constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    int cube = index - 16;
    return {levels[cube / 36], levels[cube / 6 % 6], levels[cube % 6]};
}

// Only the colour cube and the grey ramp: indices 0-15 follow the
// terminal's theme, so they cannot promise the VGA colour.
constexpr int nearest_of(Rgb want)
{
    int best = 16;
    long best_distance = -1;
    for (int index = 16; index < 256; ++index) {
        const Rgb have = xterm_256(index);
        const long dr = have.r - want.r, dg = have.g - want.g, db = have.b - want.b;
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return best;
}

// Worked out by the compiler: the program spends nothing on it at start-up.
struct Nearest256 {
    int index[16];
};
constexpr Nearest256 nearest_table = [] {
    Nearest256 table{};
    for (int color = 0; color < 16; ++color) table.index[color] = nearest_of(vga[color]);
    return table;
}();

// The xterm 256-colour index nearest to the classic VGA colour.
int nearest_256(int color) { return nearest_table.index[color & 15]; }

} // namespace

int terminal_color(ColorMode mode, int color)
{
    switch (mode) {
    case ColorMode::true_color: {
        const Rgb exact = vga[color & 15];
        return rgb_color(exact.r, exact.g, exact.b);
    }
    case ColorMode::indexed_256: return nearest_256(color);
    default: return ansi_of[color & 7] + (color & 8);
    }
}

namespace {

// SGR parameters for colour `shown` (as terminal_color gives it); `base` 30 for a foreground, 40 for a background.
std::string code_for(ColorMode mode, int shown, int base)
{
    const std::string extended = std::to_string(base + 8);
    switch (mode) {
    case ColorMode::true_color:
        return extended + ";2;" + std::to_string(shown >> 16 & 255) + ";" + std::to_string(shown >> 8 & 255) + ";"
             + std::to_string(shown & 255);
    case ColorMode::indexed_256: return extended + ";5;" + std::to_string(shown);
    default: return std::to_string((shown < 8 ? base : base + 60) + (shown & 7));
    }
}

ColorCodes make_codes(ColorMode mode)
{
    ColorCodes codes;
    for (int color = 0; color < 16; ++color) codes.foreground[color] = code_for(mode, terminal_color(mode, color), 30);
    for (int color = 0; color < 8; ++color) codes.background[color] = code_for(mode, terminal_color(mode, color), 40);
    return codes;
}

} // namespace

const ColorCodes& color_codes(ColorMode mode)
{
    static const ColorCodes standard = make_codes(ColorMode::standard_16);
    static const ColorCodes indexed = make_codes(ColorMode::indexed_256);
    static const ColorCodes exact = make_codes(ColorMode::true_color);
    return mode == ColorMode::true_color ? exact : mode == ColorMode::indexed_256 ? indexed : standard;
}

} // namespace debit_credit
