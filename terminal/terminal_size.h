#pragma once

namespace debit_credit {

// A terminal's size in character cells.

struct TerminalSize {
    int columns;
    int rows;
};

} // namespace debit_credit
