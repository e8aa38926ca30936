/*
 * Translates the sixteen PC text colours into the SGR parameters a terminal expects. The mode
 * chosen from the terminal's announcement decides the path: the palette is either reordered to
 * ANSI numbering or matched to the closest xterm colour by distance. Both tables of strings are
 * built on the first request and then shared by later callers.
 */
#include "screen/colors.h"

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

Rgb xterm_256(int index)
{
    // Indices from 232 up are greys: 248 gives 8 + 10 * 16 = 168. Below that the cube formula
    // needs an index of at least 16, or the array subscripts go negative.
    if (index >= 232) {
        int level = 8 + 10 * (index - 232);
        return {level, level, level};
    }
    constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    int cube = index - 16;
    return {levels[cube / 36], levels[cube / 6 % 6], levels[cube % 6]};
}

bool ends_with(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

ColorMode detect_color_mode(std::string_view term, std::string_view colorterm)
{
    // Truecolor terminals also get the 256-colour palette, as there is no richer mode.
    if (ends_with(term, "-256color") || colorterm == "truecolor" || colorterm == "24bit")
        return ColorMode::indexed_256;
    return ColorMode::standard_16;
}

int nearest_256(int color)
{
    // Only the colour cube and the grey ramp: indices 0-15 follow the
    // terminal's theme, so they cannot promise the VGA colour.
    const Rgb want = vga[color & 15];
    int best = 16;
    long best_distance = -1;
    for (int index = 16; index < 256; ++index) {
        Rgb have = xterm_256(index);
        long dr = have.r - want.r, dg = have.g - want.g, db = have.b - want.b;
        long distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index on a tie. Brown (170, 85, 0) ends at 130,
        // which is (175, 95, 0), at distance 125.
        if (best_distance < 0 || distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return best;
}

int terminal_color(ColorMode mode, int color)
{
    // Bit 3 is brightness and survives the reordering: light blue 9 becomes 4 + 8 = 12, which
    // make_codes turns into "94".
    return mode == ColorMode::indexed_256 ? nearest_256(color) : ansi_of[color & 7] + (color & 8);
}

namespace {

ColorCodes make_codes(ColorMode mode)
{
    ColorCodes codes;
    for (int color = 0; color < 16; ++color) {
        const int shown = terminal_color(mode, color);
        codes.foreground[color] = mode == ColorMode::indexed_256 ? "38;5;" + std::to_string(shown)
                                : std::to_string((shown < 8 ? 30 : 90) + (shown & 7));
    }
    for (int color = 0; color < 8; ++color) {
        const int shown = terminal_color(mode, color);
        codes.background[color] = mode == ColorMode::indexed_256 ? "48;5;" + std::to_string(shown)
                                : std::to_string(40 + shown);
    }
    return codes;
}

} // namespace

const ColorCodes& color_codes(ColorMode mode)
{
    static const ColorCodes standard = make_codes(ColorMode::standard_16);
    static const ColorCodes indexed = make_codes(ColorMode::indexed_256);
    return mode == ColorMode::indexed_256 ? indexed : standard;
}
