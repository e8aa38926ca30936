#pragma once

#include <string_view>

namespace debit_credit {

// Writes a UTF-8 text from column x0 of row y, never past column xmax,
// breaking at blanks; continuation lines start at x0 + 2. A stretch of a
// line without a blank is broken at the column limit.
void write_wrapped(int x0, int y, int xmax, std::string_view text);

} // namespace debit_credit
