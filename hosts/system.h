#pragma once
// What every platform gives the program: its host terminal, its arguments
// and who runs it where. One implementation per platform folder, chosen by
// the build (hosts/posix/, hosts/windows/).

#include <string>
#include <vector>

#include "terminal/terminal_traits.h"
#include "console/host.h"

namespace debit_credit {

// Takes over the terminal: raw keys (signals from keys kept), the alternate
// screen, handlers that give the terminal back on every way out. Returns
// nullptr, after a line on standard error, when standard input or output is
// not a terminal.
Host* open_terminal_host();

// Takes over the terminal for the line mode (hosts/line_mode.h): raw keys and
// every way out as open_terminal_host, but nothing of the screen's: not one
// escape sequence, not even the start-up question. nullptr as there.
Host* open_line_host();

// False where the terminal cannot place the cursor (TERM=dumb, a terminfo
// entry without cup): the drill then takes the line mode by itself.
bool terminal_places_cursor();

// The arguments after the program's name, in UTF-8 (on Windows taken from the
// wide command line, since argv there is in the ANSI code page).
std::vector<std::string> program_arguments(int argc, char** argv);

// Who runs the program and where, for the results file: the login name of
// the real user (its number where it has none) and the computer's name ("" when
// unknown).
std::string login_name();
std::string computer_name();

// The traits of the terminal the program runs on: TERM, COLORTERM, its
// terminfo entry, the locale's character set (UTF-8 where that cannot show
// Cyrillic) and what it answered the host's own start-up question (true
// colour, synchronized output).
TerminalTraits host_terminal_traits();

} // namespace debit_credit
