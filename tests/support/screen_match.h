#pragma once
// Whether a terminal emulator shows exactly what the console holds.

#include <string>

#include "terminal/cells.h"
#include "terminal/colors.h"
#include "console/host.h"
#include "tests/support/vterm_view.h"

namespace debit_credit {

// Empty when `view` shows `screen` with the cursor at absolute (cursor_x,
// cursor_y) as the renderer places it on a terminal of `size`; else the
// cells that differ.
std::string view_mismatch(const VtermView& view, const Screen& screen, int cursor_x, int cursor_y, TerminalSize size,
                          ColorMode mode);

} // namespace debit_credit
