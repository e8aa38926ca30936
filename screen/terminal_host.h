#pragma once
// The console's host on the terminal at standard input and output.

#include "screen/colors.h"
#include "screen/host.h"

// Takes over the terminal: raw keys (signals from keys kept), the alternate
// screen, handlers that give the terminal back on every way out. Returns
// nullptr, after a line on standard error, when standard input or output is
// not a terminal.
Host* open_terminal_host();

