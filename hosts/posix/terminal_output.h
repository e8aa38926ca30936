#pragma once
// The terminal's output: a descriptor of the program's own on the terminal,
// non-blocking, so that a terminal that stops reading cannot hold the
// program in write() and every signal still gets through. Only where no such
// descriptor can be opened is standard output itself made non-blocking (and
// its flags are put back on every way out).

#include <string_view>

namespace debit_credit {

// Where frames go; standard output until open_terminal_output.
extern int tty_out;
// Standard output's own flags, when tty_out is standard output; else -1.
extern int shared_out_flags;

// Opens tty_out on the terminal at standard output.
void open_terminal_output();

// Standard output, when it is tty_out, made non-blocking or given its own flags back.
void set_shared_output_nonblocking(bool nonblocking);

enum class Sent { all, blocked, failed };

// Writes as much of `bytes` to `fd` as it takes now, dropping what went:
// blocked when it takes no more for the moment, failed when it is gone.
// A short write is no failure: its rest is tried at once. Safe in a signal handler.
Sent send_some(int fd, std::string_view& bytes);

// Sends bytes, waiting while the terminal takes none, until `deadline_ms`.
// False when the terminal is gone or the time ran out. Safe in a signal handler.
bool send_until(std::string_view bytes, long long deadline_ms);

} // namespace debit_credit
