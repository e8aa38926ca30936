#pragma once

namespace debit_credit {

// Clears the screen white on black and ends the program with status 0: the
// one way the drill ends by itself, after the final screen and on Esc.
[[noreturn]] void leave_program();

} // namespace debit_credit
