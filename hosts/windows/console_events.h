#pragma once
// The console's events, faults and giving the console back: the control
// handler runs on a thread of its own and only notes what came and wakes the
// host's wait; a fault or an abort gives the console back from its handler.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "terminal/terminal_modes.h"

namespace debit_credit {

// The console and its modes as found: global because the control handler,
// on a thread of its own, gives them back at a close, a logoff or a shutdown.
extern HANDLE console_in;
extern HANDLE console_out;
extern DWORD saved_input_mode;
extern DWORD saved_output_mode;

// Set by the control handler, which runs on a thread of its own.
extern volatile LONG break_pending;
extern volatile LONG closing;  // the window is closed, or the session ends
extern HANDLE wake_event;      // set with either, to end the host's wait

// Frames and the restoring write of the close handler never interleave.
extern CRITICAL_SECTION output_lock;

// A console process ended by a console event gets this status from the system.
constexpr UINT ended_by_console_event = 0xC000013A;

// Makes the bytes that undo `modes` ready and sets the handlers of the
// console's events, of faults and of abort; from here on the console counts
// as taken over.
void handle_console_events(const EnteredModes& modes);

// Whatever state the program is in, a fault included: gives the console back
// once. Only the console's own calls from here on.
void restore_console();

} // namespace debit_credit
