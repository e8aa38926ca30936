#pragma once
// The title screen with its block-letter banner.

#include <cstdint>

namespace debit_credit {

constexpr int banner_glyphs = 7;
constexpr int glyph_rows = 9;

// Glyph by glyph, one byte per row; the most significant bit is the leftmost
// of the glyph's 8 cells. A set bit is a brown cell.
extern const std::uint8_t banner[banner_glyphs * glyph_rows];

// Draws the title screen with the banner's top-left cell at (left, top) and
// returns after the right arrow; Esc ends the program.
void show_title_screen(int left, int top);

} // namespace debit_credit
