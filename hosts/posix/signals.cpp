#include "hosts/posix/signals.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "hosts/posix/monotonic_clock.h"
#include "hosts/posix/terminal_mode.h"

namespace debit_credit {

// Set by the signal handlers, read by the host's wait: global and
// sig_atomic_t, as only that is safe to share with a handler.
volatile std::sig_atomic_t break_pending = 0;
volatile std::sig_atomic_t resize_pending = 0;
volatile std::sig_atomic_t stop_pending = 0;
volatile std::sig_atomic_t continue_pending = 0;
volatile std::sig_atomic_t ending_signal = 0;

namespace {

// How long a fault waits for a terminal that does not read.
constexpr long long fault_give_back_ms = 1000;

// The handlers write a byte here to wake the host's poll: global for them.
int wake_pipe[2] = {-1, -1};

// Only async-signal-safe calls in the handlers.

void wake_up()
{
    int saved_errno = errno;
    ssize_t ignored = write(wake_pipe[1], "!", 1);
    (void)ignored;
    errno = saved_errno;
}

void on_break(int) { break_pending = 1; wake_up(); }
void on_resize(int) { resize_pending = 1; wake_up(); }
void on_stop(int) { stop_pending = 1; wake_up(); }
void on_continue(int) { continue_pending = 1; wake_up(); }
void on_ending(int sig) { ending_signal = sig; wake_up(); }

void on_fault(int sig)
{
    restore_terminal(monotonic_ms() + fault_give_back_ms, TypeAhead::drop);
    std::signal(sig, SIG_DFL);
    raise(sig);  // delivered with the default action once the handler returns
}

void handle(int sig, void (*handler)(int), int flags = SA_RESTART)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

bool ignored_on_entry(int sig)
{
    struct sigaction old {};
    return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

// Every signal whose default action ends the process and that is not a fault
// of the program's own: each gives the terminal back, then ends the process
// by that same signal.
void handle_ending_signals()
{
    const int endings[] = {
        SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
        SIGPWR,
#endif
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
    };
    for (int sig : endings)
        if (!ignored_on_entry(sig)) handle(sig, on_ending);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        if (!ignored_on_entry(sig)) handle(sig, on_ending);
#endif
}

} // namespace

bool open_wake_pipe()
{
    if (pipe(wake_pipe) != 0) return false;
    for (int fd : wake_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

int wake_fd() { return wake_pipe[0]; }

void drain_wake_pipe()
{
    char drain[64];
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
}

void handle_signals()
{
    // A fault may come from a stack overflow: give its handler a stack of its own.
    static char fault_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = fault_stack;
    stack.ss_size = sizeof fault_stack;
    sigaltstack(&stack, nullptr);

    handle(SIGINT, on_break);
    handle(SIGWINCH, on_resize);
    handle(SIGTSTP, on_stop);
    handle(SIGCONT, on_continue);
    handle_ending_signals();
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP})
        handle(sig, on_fault, SA_ONSTACK | SA_NODEFER | SA_RESETHAND);
    std::signal(SIGPIPE, SIG_IGN);
}

void stop_here()
{
    std::signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // stopped here
    handle(SIGTSTP, on_stop);
    continue_pending = 1;
}

void die_of(int sig)
{
    std::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

} // namespace debit_credit
