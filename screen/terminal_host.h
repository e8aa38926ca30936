#pragma once
// The console's host on the terminal at standard input and output. One
// implementation per system, chosen by the build: terminal_host.cpp for
// POSIX terminals, windows_host.cpp for the Windows console (which also
// implements host_terminal_traits and, in place of locale_charset.cpp, the
// functions of locale_charset.h).

#include "screen/colors.h"
#include "screen/host.h"

#include <string>
#include <vector>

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
