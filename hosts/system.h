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
