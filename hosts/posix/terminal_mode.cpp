#include "hosts/posix/terminal_mode.h"

#include <cerrno>
#include <termios.h>

#include "hosts/posix/terminal_output.h"

namespace debit_credit {

// Global because the signal handlers give the terminal back from them
// (restore_terminal is async-signal-safe), as the ending paths do.
EnteredModes entered_modes;
volatile std::sig_atomic_t mode_entered = 0;

namespace {

// The mode the terminal had, for restore_terminal: global for the handlers.
termios saved_mode;

// Terminal calls that a process outside the foreground may make without
// being stopped for them (the mode is put back even when a kill comes while
// the program is in the background).
struct TtouBlocked {
    sigset_t old;
    TtouBlocked()
    {
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &old);
    }
    ~TtouBlocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

} // namespace

bool save_terminal_mode() { return isatty(tty_in) && tcgetattr(tty_in, &saved_mode) == 0; }

Owner terminal_owner()
{
    pid_t foreground = tcgetpgrp(tty_in);
    if (foreground >= 0) return foreground == getpgrp() ? Owner::program : Owner::another_job;
    return errno == ENOTTY ? Owner::program : Owner::nobody;
}

Owner take_terminal()
{
    TtouBlocked unstoppable;
    const Owner owner = terminal_owner();
    if (owner != Owner::program) return owner;
    termios raw = saved_mode;
    raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);  // ISIG stays: Ctrl-C, Ctrl-Z and Ctrl-\ keep their meaning
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
    raw.c_oflag &= ~OPOST;
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(tty_in, TCSANOW, &raw) != 0) return errno == EIO ? Owner::nobody : Owner::another_job;
    set_shared_output_nonblocking(true);
    mode_entered = 1;
    return Owner::program;
}

// Only async-signal-safe calls here.
void restore_terminal(long long deadline_ms, TypeAhead type_ahead)
{
    if (!mode_entered) return;
    mode_entered = 0;
    TtouBlocked unstoppable;
    for (int k = entered_modes.count; k-- > 0;) send_until(entered_modes.mode[k].restoring(), deadline_ms);
    set_shared_output_nonblocking(false);
    tcsetattr(tty_in, TCSANOW, &saved_mode);
    if (type_ahead == TypeAhead::drop) tcflush(tty_in, TCIFLUSH);
}

void drop_type_ahead()
{
    if (!mode_entered) return;  // the type-ahead is not the program's to drop
    TtouBlocked unstoppable;
    tcflush(tty_in, TCIFLUSH);
}

} // namespace debit_credit
