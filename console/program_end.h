#pragma once
// The ways the program ends: by itself, and on Ctrl-C.

#include <string_view>

#include "console/host.h"

namespace debit_credit {

// Gives the terminal back, drops type-ahead, writes `farewell` on the
// restored terminal and ends the process with `status`. The screen is left as
// last presented.
[[noreturn]] void end_program(int status, std::string_view farewell = "");

// Runs `hook` once on every way the program ends, this file's and the
// host's own (signals, a lost terminal): see Host::before_ending.
void set_before_ending(void (*hook)(Ending& ending));

// The break check, made before every write and key read: a pending Ctrl-C
// drops the keys, writes "^C" and a line end and ends with status 255.
void end_on_break();

} // namespace debit_credit
