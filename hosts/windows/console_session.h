#pragma once
// How the Windows console host's session begins and ends, decided without
// calling Windows: whose console it is, whether it takes a cursor shape, and
// how the time the system allows after a closed window is shared out.

#include <cstdint>
#include <vector>

namespace debit_credit {

// True when this process is the only one attached to its console
// (GetConsoleProcessList): the system made the console for it, as for a
// double-click, and closes its window as soon as the process ends.
bool console_is_own(const std::vector<std::uint32_t>& attached, std::uint32_t self);

// Whether the console takes DECSCUSR: Windows Terminal (it sets WT_SESSION),
// or the console of Windows 10 1809 (build 17763) and later.
bool console_takes_cursor_shape(std::uint32_t windows_build, bool windows_terminal);

// The system ends a console process this long after calling its control
// handler for a closed window, a logoff or a shutdown.
constexpr int close_grace_ms = 5000;
// Kept back from the grace, past the wait for the results file: writing the
// line, flushing it to the disk or the share, ending.
constexpr int close_reserve_ms = 1500;
// The handler returns this long before the system would end the process, so
// ending is never left to the system's hard stop while the line is still written.
constexpr int close_margin_ms = 250;

// How long the results file may still wait for its lock (or for the file
// another program holds) `elapsed_ms` after the event, leaving the reserve
// before the handler's own end; 0: one try only.
int close_lock_wait_ms(long long elapsed_ms);

// How long the handler may still keep the process for the program's own
// thread to save and end, `elapsed_ms` after the event.
int close_handler_wait_ms(long long elapsed_ms);

} // namespace debit_credit
