#pragma once
// The same frames drawn through ncurses, as a C or C++ programmer would
// otherwise draw them: the changed cells put into stdscr, then refresh().

#include <cstddef>

#include "terminal/colors.h"
#include "console/host.h"
#include "bench/drill_frames.h"

namespace debit_credit {

struct WriteCount {
    std::size_t bytes = 0;
    int writes = 0;
};

// Counts what is written to `fd` (and swallows it) until the next call.
void count_writes_to(int fd);
WriteCount counted_writes();

struct CursesTerminal;

// ncurses on the terminfo entry `terminfo`, its colour pairs set up for `mode`.
CursesTerminal* open_curses(TerminalSize size, ColorMode mode, const char* terminfo);
void close_curses(CursesTerminal* terminal);
// Puts the cells that differ from what was put last into stdscr.
void curses_draw(CursesTerminal* terminal, const Snapshot& snapshot);
// Makes the next refresh repaint everything, as a first frame does.
void curses_repaint_all(CursesTerminal* terminal);
void curses_refresh(CursesTerminal* terminal);
// The descriptor ncurses writes to.
int curses_fd(CursesTerminal* terminal);

} // namespace debit_credit
