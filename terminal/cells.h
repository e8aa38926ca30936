#pragma once
// The grid of character cells the console draws on.

#include <cstdint>

#include "terminal/colors.h"

namespace debit_credit {

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

struct Cell {
    char32_t ch = U' ';
    std::uint8_t fg = light_grey;
    std::uint8_t bg = black;
    bool blink = false;

    bool operator==(const Cell&) const = default;
};

// Two cells a person cannot tell apart: a blank shows only its background.
inline bool looks_alike(const Cell& a, const Cell& b)
{
    if (a.ch != b.ch || a.bg != b.bg) return false;
    return a.ch == U' ' || (a.fg == b.fg && a.blink == b.blink);
}

struct Screen {
    Cell cells[screen_rows][screen_columns];  // [row - 1][column - 1]

    Cell& at(int column, int row) { return cells[row - 1][column - 1]; }
    const Cell& at(int column, int row) const { return cells[row - 1][column - 1]; }
};

} // namespace debit_credit
