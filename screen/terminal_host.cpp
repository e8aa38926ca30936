/*
 * Runs the console on a POSIX terminal in raw mode, turning signals into flags that ordinary code
 * acts on. Opening saves the terminal's mode, prepares the wake pipe and installs the handlers
 * before switching modes, since the handlers depend on the first two. Except for faults, a handler
 * just sets its flag and writes a byte to the pipe; wait() polls that pipe beside the keyboard and
 * lets take_signals() do the real work. Ways out restore the terminal first, then run the ending
 * hook, which a fault skips.
 */
#include "screen/terminal_host.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int tty_in = STDIN_FILENO;
constexpr int tty_out = STDOUT_FILENO;

// Alternate screen, bracketed paste (so a paste cannot answer), visible cursor.
constexpr char enter_sequence[] = "\x1b[?1049h\x1b[?2004h\x1b[?25h";
// Undoes everything the program may have left set, a half-sent frame included.
constexpr char restore_sequence[] = "\x1b[?2026l\x1b[m\x1b[?2004l\x1b[?25h\x1b[?1049l";

termios saved_mode;
int wake_pipe[2] = {-1, -1};

// Nothing here clears this flag: after the first Ctrl-C, wait() stops polling and
// break_requested() stays true.
volatile std::sig_atomic_t break_pending = 0;
volatile std::sig_atomic_t resize_pending = 0;
volatile std::sig_atomic_t stop_pending = 0;
volatile std::sig_atomic_t continue_pending = 0;
volatile std::sig_atomic_t ending_signal = 0;

// Only async-signal-safe calls from here to the end of restore_terminal().
void wake_up()
{
    // A handler can run between a failed call and its errno check, as after poll() in wait(), so
    // errno must survive the write.
    int saved_errno = errno;
    ssize_t ignored = write(wake_pipe[1], "!", 1);
    (void)ignored;
    errno = saved_errno;
}

void restore_terminal()
{
    ssize_t ignored = write(tty_out, restore_sequence, sizeof restore_sequence - 1);
    (void)ignored;
    tcsetattr(tty_in, TCSANOW, &saved_mode);
}

void on_break(int) { break_pending = 1; wake_up(); }
void on_resize(int) { resize_pending = 1; wake_up(); }
void on_stop(int) { stop_pending = 1; wake_up(); }
void on_continue(int) { continue_pending = 1; wake_up(); }
void on_ending(int sig) { ending_signal = sig; wake_up(); }

// A fault cannot wait for take_signals(), as returning could repeat the faulting instruction.
// Raising the signal again lets the parent still see it as the cause of death.
void on_fault(int sig)
{
    restore_terminal();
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

void enter_mode()
{
    // Starting from the saved mode, not the current one, makes a repeated call after a stop give
    // the same result.
    termios raw = saved_mode;
    raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);  // ISIG stays: Ctrl-C, Ctrl-Z and Ctrl-\ keep their meaning
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
    raw.c_oflag &= ~OPOST;
    raw.c_cflag |= CS8;
    // A read returns once one byte is there, so a result of 0 means end of input, which wait()
    // relies on.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(tty_in, TCSANOW, &raw);
    ssize_t ignored = write(tty_out, enter_sequence, sizeof enter_sequence - 1);
    (void)ignored;
}

struct TerminalHost final : Host {
    TerminalSize cached_size{80, 24};

    long long now_ms() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    void read_size()
    {
        winsize ws{};
        if (ioctl(tty_out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
            cached_size = {ws.ws_col, ws.ws_row};
    }

    [[noreturn]] void terminal_gone()
    {
        // Nobody is left to see anything; restoring is tried, its errors do not matter.
        restore_terminal();
        Ending ending{1, 0};
        run_before_ending(ending);
        std::exit(ending.status);
    }

    // Acts on the signals that arrived; true when the screen must be repainted.
    bool take_signals()
    {
        // For SIGTERM (15) the status is 143. The _exit is reached only if the raised signal does
        // not kill the process.
        if (int sig = ending_signal) {
            restore_terminal();
            Ending ending{128 + sig, sig};
            run_before_ending(ending);
            std::signal(sig, SIG_DFL);
            raise(sig);
            _exit(128 + sig);
        }
        bool repaint = false;
        if (stop_pending) {
            // Flags are cleared before the work, so a signal arriving meanwhile is kept for the
            // next pass.
            stop_pending = 0;
            restore_terminal();
            std::signal(SIGTSTP, SIG_DFL);
            raise(SIGTSTP);  // stopped here until the shell's fg
            handle(SIGTSTP, on_stop);
            // Resuming falls through both blocks below: raw mode again, then the size, which may
            // have changed, then a repaint.
            continue_pending = 1;
        }
        if (continue_pending) {
            continue_pending = 0;
            enter_mode();
            resize_pending = 1;
        }
        if (resize_pending) {
            resize_pending = 0;
            read_size();
            repaint = true;
        }
        return repaint;
    }

    bool wait(long long deadline_ms, std::string& input) override
    {
        for (;;) {
            bool repaint = take_signals();
            if (repaint || break_pending) return repaint;
            int timeout = -1;
            if (deadline_ms >= 0) {
                long long left = deadline_ms - now_ms();
                // 250 ms left gives 250, a passed deadline gives 0 (poll without blocking), and
                // the cap keeps the value within int. A negative deadline waits without limit.
                timeout = left <= 0 ? 0 : left > 1000000 ? 1000000 : static_cast<int>(left);
            }
            // A signal landing after take_signals() but before poll() has left a byte in the pipe,
            // so poll() returns at once instead of sleeping on it.
            pollfd fds[2] = {{tty_in, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
            int ready = poll(fds, 2, timeout);
            if (ready < 0) {
                if (errno == EINTR) continue;
                terminal_gone();
            }
            if (fds[1].revents & POLLIN) {
                char drain[64];
                // Ends only because the pipe is non-blocking. No signal is lost, since handlers
                // set the flag before writing the byte.
                while (read(wake_pipe[0], drain, sizeof drain) > 0) {
                }
            }
            // Hang-ups and errors go to read() too, so that a lost terminal is noticed there
            // instead of waking poll() endlessly.
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                char bytes[4096];
                ssize_t got = read(tty_in, bytes, sizeof bytes);
                if (got > 0) {
                    input.append(bytes, static_cast<std::size_t>(got));
                    return take_signals();
                }
                if (got == 0 || (errno != EINTR && errno != EAGAIN)) terminal_gone();
            }
            if (ready == 0 || (deadline_ms >= 0 && now_ms() >= deadline_ms)) return take_signals();
        }
    }

    TerminalSize size() override { return cached_size; }

    bool break_requested() override { return break_pending != 0; }

    void write_frame(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            ssize_t sent = write(tty_out, bytes.data(), bytes.size());
            if (sent < 0) {
                if (errno == EINTR) continue;
                terminal_gone();
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    [[noreturn]] void end(int status, std::string_view farewell) override
    {
        restore_terminal();
        // Drops unread typing, which the shell would otherwise take as its own input.
        tcflush(tty_in, TCIFLUSH);
        if (!farewell.empty()) {
            ssize_t ignored = write(tty_out, farewell.data(), farewell.size());
            (void)ignored;
        }
        Ending ending{status, 0};
        run_before_ending(ending);
        std::exit(ending.status);
    }
};

TerminalHost host;

} // namespace

Host* open_terminal_host()
{
    if (!isatty(tty_in) || !isatty(tty_out) || tcgetattr(tty_in, &saved_mode) != 0) {
        std::fputs("debit-credit: нужен терминал: стандартный ввод и вывод должны быть терминалом\n", stderr);
        return nullptr;
    }
    if (pipe(wake_pipe) != 0) {
        std::perror("debit-credit: pipe");
        return nullptr;
    }
    for (int fd : wake_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }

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
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) handle(sig, on_ending);
    // With SA_RESETHAND, a second fault of the same kind inside the handler gets the default
    // action instead of recursing.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP})
        handle(sig, on_fault, SA_ONSTACK | SA_NODEFER | SA_RESETHAND);
    // Writing to a closed output then fails with an error, which write_frame() passes to
    // terminal_gone().
    std::signal(SIGPIPE, SIG_IGN);

    enter_mode();
    host.read_size();
    return &host;
}

ColorMode terminal_color_mode()
{
    const char* term = std::getenv("TERM");
    const char* colorterm = std::getenv("COLORTERM");
    return detect_color_mode(term ? term : "", colorterm ? colorterm : "");
}
