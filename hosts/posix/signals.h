#pragma once
// Signals and job control: the handlers only note what came and wake the
// host's wait through a pipe; the host acts on the notes. A fault gives the
// terminal back from its handler, then ends the process by the same fault.

#include <csignal>

namespace debit_credit {

extern volatile std::sig_atomic_t break_pending;     // Ctrl-C
extern volatile std::sig_atomic_t resize_pending;    // the screen is to be drawn whole at its new size
extern volatile std::sig_atomic_t stop_pending;      // Ctrl-Z
extern volatile std::sig_atomic_t continue_pending;  // continued after a stop
extern volatile std::sig_atomic_t ending_signal;     // a signal that ends the process; 0: none

// The wake pipe: false when it cannot be made.
bool open_wake_pipe();
// Its end to wait on, and emptying it.
int wake_fd();
void drain_wake_pipe();

// Handles every signal the program acts on. A signal ignored by whoever
// started the program (nohup, a shell without job control) stays ignored.
void handle_signals();

// Stops the process as Ctrl-Z would by default, until the shell continues
// it; in an orphaned process group the stop is discarded.
void stop_here();

// Ends the process by `sig`, with its default action.
[[noreturn]] void die_of(int sig);

} // namespace debit_credit
