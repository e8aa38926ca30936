#pragma once
// The terminal's mode: the settings the program found, the raw keys it reads
// in, the list of the modes it entered with the bytes that undo them, and
// giving all of it back. Whose the terminal is decides whether it may be taken.

#include <csignal>

#include <unistd.h>

#include "terminal/terminal_modes.h"

namespace debit_credit {

constexpr int tty_in = STDIN_FILENO;  // keys are read here, and the mode is set here

// The modes the program puts the terminal in, in order.
extern EnteredModes entered_modes;
// The terminal is in the program's mode: ours to draw on and to give back.
extern volatile std::sig_atomic_t mode_entered;

// Keeps the terminal's settings as the program found them; false when
// standard input is no terminal.
bool save_terminal_mode();

// Whose the terminal is: the program's when its process group is in the
// foreground (or the terminal has no job control, not being the controlling
// one), another job's, or nobody's once it has hung up.
enum class Owner { program, another_job, nobody };
Owner terminal_owner();

// Raw keys (signals from keys kept), from the foreground only: nobody when
// the terminal is gone, another_job when it is not the program's to take
// now, program when it is taken (mode_entered set).
Owner take_terminal();

// What becomes of the keys typed ahead when the terminal is given back.
enum class TypeAhead { keep, drop };

// Gives the terminal back as the program found it, type-ahead dropped when
// asked; a terminal that does not read is waited for until `deadline_ms`
// only. Nothing to do when the terminal is not the program's (never taken,
// or given back already for a suspension). Safe in a signal handler.
void restore_terminal(long long deadline_ms, TypeAhead type_ahead);

// Drops what was typed and not read, when the terminal is the program's.
void drop_type_ahead();

} // namespace debit_credit
