#pragma once
// A terminal's size in character cells.

struct TerminalSize {
    int columns;
    int rows;
};
