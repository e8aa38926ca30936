#include "hosts/system.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "terminal/control_sequences.h"
#include "hosts/locale_charset.h"
#include "terminal/mode_sequences.h"
#include "hosts/posix/monotonic_clock.h"
#include "hosts/posix/startup_query.h"
#include "hosts/posix/terminfo_file.h"
#include "terminal/terminal_traits.h"

namespace {

// How long an ending waits for a terminal that does not read before it
// gives up on sending the restoring bytes.
constexpr long long give_back_ms = 1000;

// How often a program in the background looks whether it has the terminal again.
constexpr int background_check_ms = 200;

constexpr int tty_in = STDIN_FILENO;  // keys are read here, and the mode is set here
// Frames go out through a descriptor of the program's own on the same
// terminal, non-blocking, so that a terminal that stops reading cannot hold
// the program in write() and every signal still gets through. Only where no
// such descriptor can be opened is standard output itself made non-blocking
// (and its flags are put back on every way out).
int tty_out = STDOUT_FILENO;
int shared_out_flags = -1;  // standard output's own flags, when tty_out is standard output

termios saved_mode;
int wake_pipe[2] = {-1, -1};

volatile std::sig_atomic_t break_pending = 0;
volatile std::sig_atomic_t resize_pending = 0;
volatile std::sig_atomic_t stop_pending = 0;
volatile std::sig_atomic_t continue_pending = 0;
volatile std::sig_atomic_t ending_signal = 0;
// The terminal is in the program's mode: ours to draw on and to give back.
volatile std::sig_atomic_t mode_entered = 0;

// The PC's blinking underline, so that the red marker shows; the Linux console's own cursor is one already.
// The terminal's own shape goes back at the end: the one it reported at
// start-up, else DECSCUSR 0. The bytes are ready before any signal can want
// them; only the digit changes, once the answer is in.
char own_cursor[] = "\x1b[0 q";
std::string_view cursor_on = cursor_blinking_underline, cursor_off{own_cursor, sizeof own_cursor - 1};
// The keyboard protocol is switched on while the program has the terminal.
volatile std::sig_atomic_t keyboard_enhanced = 0;
bool answered_true_color = false;  // the terminal answered the keyboard protocol query
// At start-up the terminal is asked for its cursor shape before the program
// sets its own, else it would report the program's.
bool asking_cursor_style = true;
LateAnswers late_answers;

// Only async-signal-safe calls from here to the end of restore_terminal().

void wake_up()
{
    int saved_errno = errno;
    ssize_t ignored = write(wake_pipe[1], "!", 1);
    (void)ignored;
    errno = saved_errno;
}

// Sends bytes, waiting while the terminal takes none, until `deadline_ms`.
// False when the terminal is gone or the time ran out.
bool send_until(const char* bytes, std::size_t size, long long deadline_ms)
{
    while (size > 0) {
        ssize_t sent = write(tty_out, bytes, size);
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        long long left = deadline_ms - monotonic_ms();
        if (left <= 0) return false;
        pollfd out{tty_out, POLLOUT, 0};
        poll(&out, 1, static_cast<int>(left));
    }
    return true;
}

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

// Gives the terminal back as the program found it, type-ahead dropped when
// asked; a terminal that does not read is waited for until `deadline_ms` only.
// Nothing to do when the terminal is not the program's (never taken, or given
// back already for a suspension).
void restore_terminal(long long deadline_ms, bool drop_type_ahead)
{
    if (!mode_entered) return;
    mode_entered = 0;
    TtouBlocked unstoppable;
    if (keyboard_enhanced) send_until(keyboard_disambiguate_off.data(), keyboard_disambiguate_off.size(), deadline_ms);
    send_until(cursor_off.data(), cursor_off.size(), deadline_ms);
    send_until(restore_sequence, sizeof restore_sequence - 1, deadline_ms);
    if (shared_out_flags >= 0) fcntl(tty_out, F_SETFL, shared_out_flags);
    tcsetattr(tty_in, TCSANOW, &saved_mode);
    if (drop_type_ahead) tcflush(tty_in, TCIFLUSH);
}

void on_break(int) { break_pending = 1; wake_up(); }
void on_resize(int) { resize_pending = 1; wake_up(); }
void on_stop(int) { stop_pending = 1; wake_up(); }
void on_continue(int) { continue_pending = 1; wake_up(); }
void on_ending(int sig) { ending_signal = sig; wake_up(); }

void on_fault(int sig)
{
    restore_terminal(monotonic_ms() + give_back_ms, true);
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
    // One ignored by whoever started the program (nohup, a shell without
    // job control) stays ignored.
    for (int sig : endings)
        if (!ignored_on_entry(sig)) handle(sig, on_ending);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        if (!ignored_on_entry(sig)) handle(sig, on_ending);
#endif
}

// Whose the terminal is: the program's when its process group is in the
// foreground (or the terminal has no job control, not being the controlling
// one), another job's, or nobody's once it has hung up.
enum class Owner { program, another_job, nobody };

Owner terminal_owner()
{
    pid_t foreground = tcgetpgrp(tty_in);
    if (foreground >= 0) return foreground == getpgrp() ? Owner::program : Owner::another_job;
    return errno == ENOTTY ? Owner::program : Owner::nobody;
}

// A descriptor of the program's own on the terminal at standard output.
int open_own_output()
{
    struct stat out {};
    if (fstat(STDOUT_FILENO, &out) != 0) return -1;
    const char* names[] = {ttyname(STDOUT_FILENO), "/dev/tty"};
    for (const char* name : names) {
        if (!name) continue;
        int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat own {};
        if (fstat(fd, &own) == 0 && own.st_rdev == out.st_rdev) return fd;
        close(fd);
    }
    return -1;
}

struct TerminalHost final : Host {
    TerminalSize cached_size{80, 24};

    long long now_ms() override { return monotonic_ms(); }

    void read_size()
    {
        winsize ws{};
        if (ioctl(tty_out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
            cached_size = {ws.ws_col, ws.ws_row};
    }

    // Every ending passes through here: by `sig` when it is not 0, else
    // with `status`. The terminal is given back within give_back_ms, then
    // the program's own ending hook runs.
    [[noreturn]] void finish(int status, int sig, std::string_view farewell)
    {
        long long deadline = monotonic_ms() + give_back_ms;
        restore_terminal(deadline, true);
        if (!farewell.empty()) send_until(farewell.data(), farewell.size(), deadline);
        Ending ending{sig != 0 ? 128 + sig : status, sig};
        run_before_ending(ending);
        status = ending.status;
        if (sig != 0) {
            std::signal(sig, SIG_DFL);
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, sig);
            sigprocmask(SIG_UNBLOCK, &only, nullptr);
            raise(sig);
            _exit(128 + sig);
        }
        std::exit(status);
    }

    // Nobody is left to see anything; restoring is tried, its errors do not matter.
    [[noreturn]] void terminal_gone() { finish(1, 0, ""); }

    void end_if_signalled()
    {
        if (int sig = ending_signal) finish(0, sig, "");
    }

    // Takes the terminal: raw keys (signals from keys kept), the alternate
    // screen. Only from the foreground: a program continued in the
    // background leaves the terminal to the shell until it is brought back.
    void enter_mode()
    {
        {
            TtouBlocked unstoppable;
            Owner owner = terminal_owner();
            if (owner == Owner::nobody) terminal_gone();  // also noticed in the background, where nothing is read
            if (owner == Owner::another_job) return;
            termios raw = saved_mode;
            raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);  // ISIG stays: Ctrl-C, Ctrl-Z and Ctrl-\ keep their meaning
            raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
            raw.c_oflag &= ~OPOST;
            raw.c_cflag |= CS8;
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            if (tcsetattr(tty_in, TCSANOW, &raw) != 0) {
                if (errno == EIO) terminal_gone();
                return;
            }
            if (shared_out_flags >= 0) fcntl(tty_out, F_SETFL, shared_out_flags | O_NONBLOCK);
            mode_entered = 1;
        }
        resize_pending = 1;  // whatever the terminal showed before, the screen is drawn whole
        std::string entering(enter_sequence, sizeof enter_sequence - 1);
        if (!asking_cursor_style) entering += cursor_on;
        if (keyboard_enhanced) entering += keyboard_disambiguate_on;
        write_frame(entering);
    }

    // Ctrl-Z: the terminal is given back, the process stops until the shell
    // continues it.
    void suspend()
    {
        restore_terminal(monotonic_ms() + give_back_ms, false);
        std::signal(SIGTSTP, SIG_DFL);
        raise(SIGTSTP);  // stopped here; in an orphaned process group the stop is discarded
        handle(SIGTSTP, on_stop);
        continue_pending = 1;
    }

    // Acts on the signals that arrived; true when the screen must be repainted.
    bool take_signals()
    {
        // An ending that came while the program was stopped is acted on
        // before the terminal is taken again.
        for (end_if_signalled(); stop_pending; end_if_signalled()) {
            stop_pending = 0;
            suspend();
        }
        if (continue_pending) {
            continue_pending = 0;
            mode_entered = 0;  // a shell may have used the terminal meanwhile, or holds it now
        }
        if (!mode_entered) enter_mode();
        if (resize_pending && mode_entered) {
            resize_pending = 0;
            read_size();
            return true;
        }
        return false;
    }

    void drain_wake_pipe()
    {
        char drain[64];
        while (read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }

    bool wait(long long deadline_ms, std::string& input) override
    {
        for (;;) {
            bool repaint = take_signals();
            if (repaint || break_pending) return repaint;
            int timeout = -1;
            if (deadline_ms >= 0) {
                long long left = deadline_ms - now_ms();
                timeout = left <= 0 ? 0 : left > 1000000 ? 1000000 : static_cast<int>(left);
            }
            // In the background: a shell's fg gives the terminal back without
            // a signal when the job was running, so it is looked at now and then.
            if (!mode_entered && (timeout < 0 || timeout > background_check_ms)) timeout = background_check_ms;
            // Away from the terminal (suspended or in the background) only
            // signals are waited for: a read would stop the program.
            pollfd fds[2] = {{wake_pipe[0], POLLIN, 0}, {mode_entered ? tty_in : -1, POLLIN, 0}};
            int ready = poll(fds, 2, timeout);
            if (ready < 0) {
                if (errno == EINTR) continue;
                terminal_gone();
            }
            if (fds[0].revents & POLLIN) drain_wake_pipe();
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
                char bytes[4096];
                ssize_t got = read(tty_in, bytes, sizeof bytes);
                if (got > 0) {
                    std::string arrived(bytes, static_cast<std::size_t>(got));
                    strip_late_answers(late_answers, arrived, now_ms());
                    input += arrived;
                    return take_signals();
                }
                if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) terminal_gone();
            }
            if (deadline_ms >= 0 && now_ms() >= deadline_ms) return take_signals();
        }
    }

    TerminalSize size() override { return cached_size; }

    bool break_requested() override { return break_pending != 0; }

    void control_key(char control) override
    {
        // The handlers do the rest, as for the signal from the keyboard.
        raise(control == 0x03 ? SIGINT : control == 0x1a ? SIGTSTP : SIGQUIT);
    }

    void write_frame(std::string_view bytes) override
    {
        while (!bytes.empty() && mode_entered) {
            ssize_t sent = write(tty_out, bytes.data(), bytes.size());
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) terminal_gone();
            // The terminal does not read: wait for it, or for a signal. An
            // ending ends here; a break or a suspension leaves the frame
            // unfinished (the program ends, or repaints when it is back).
            pollfd fds[2] = {{tty_out, POLLOUT, 0}, {wake_pipe[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) terminal_gone();
            if (fds[1].revents & POLLIN) drain_wake_pipe();
            end_if_signalled();
            if (break_pending) return;
            if (stop_pending) {
                stop_pending = 0;
                suspend();
                return;
            }
        }
    }

    void discard_input() override
    {
        if (!mode_entered) return;  // the type-ahead is not the program's to drop
        TtouBlocked unstoppable;
        tcflush(tty_in, TCIFLUSH);
    }

    [[noreturn]] void end(int status, std::string_view farewell) override { finish(status, 0, farewell); }
};

TerminalHost host;

} // namespace

Host* open_terminal_host()
{
    // Read whole before any handler is set or the mode entered.
    terminal_terminfo();
    if (!isatty(tty_in) || !isatty(STDOUT_FILENO) || tcgetattr(tty_in, &saved_mode) != 0) {
        put_text(stderr, "debit-credit: нужен терминал: стандартный ввод и вывод должны быть терминалом\n");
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
    tty_out = open_own_output();
    if (tty_out < 0) {
        tty_out = STDOUT_FILENO;
        shared_out_flags = fcntl(tty_out, F_GETFL) & ~O_NONBLOCK;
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
    handle_ending_signals();
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP})
        handle(sig, on_fault, SA_ONSTACK | SA_NODEFER | SA_RESETHAND);
    std::signal(SIGPIPE, SIG_IGN);

    const char* term = std::getenv("TERM");
    if (term && std::string_view(term) == "linux") cursor_on = cursor_off = {};
    host.enter_mode();
    if (mode_entered) {
        const StartupAnswers answers = ask_terminal(tty_in, tty_out, late_answers, !cursor_off.empty());
        if (answers.cursor_style != 0) own_cursor[2] = static_cast<char>('0' + answers.cursor_style);
        std::string answered(cursor_on);
        if (answers.keyboard_protocol) {
            // Esc then comes as a key of its own, at once.
            keyboard_enhanced = 1;
            answered += keyboard_disambiguate_on;
        }
        host.write_frame(answered);
        // Every terminal that speaks the keyboard protocol draws true colour.
        answered_true_color = answers.keyboard_protocol;
    }
    asking_cursor_style = false;  // also when the start was in the background: fg sets the shape
    host.read_size();
    return &host;
}

TerminalTraits host_terminal_traits(bool true_color_confirmed)
{
    const char* term_variable = std::getenv("TERM");
    const char* colorterm_variable = std::getenv("COLORTERM");
    const std::string_view term = term_variable ? term_variable : "";
    const std::optional<TerminfoFacts>& entry = terminal_terminfo();
    TerminalTraits traits;
    traits.colors = choose_color_mode(term, colorterm_variable ? colorterm_variable : "", entry,
                                     true_color_confirmed || answered_true_color);
    traits.background_erase = choose_background_erase(term, entry);
    traits.charset = locale_charset().value_or(Charset::utf8);
    return traits;
}

std::vector<std::string> program_arguments(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string login_name()
{
    const uid_t uid = getuid();
    const passwd* user = getpwuid(uid);
    return user && user->pw_name ? user->pw_name : std::to_string(uid);
}

std::string computer_name()
{
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}
