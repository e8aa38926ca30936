// The POSIX terminal host: frames out through the terminal's own output,
// keys in from standard input, every way out through finish().

#include "hosts/system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "hosts/line_mode.h"
#include "hosts/locale_charset.h"
#include "hosts/posix/monotonic_clock.h"
#include "hosts/posix/signals.h"
#include "hosts/posix/startup_query.h"
#include "hosts/posix/terminal_mode.h"
#include "hosts/posix/terminal_output.h"
#include "hosts/posix/terminfo_file.h"
#include "terminal/terminal_traits.h"

namespace debit_credit {

namespace {

// How long an ending waits for a terminal that does not read before it
// gives up on sending the restoring bytes.
constexpr long long give_back_ms = 1000;

// How often a program in the background looks whether it has the terminal again.
constexpr int background_check_ms = 200;

struct TerminalHost final : Host {
    // What the terminal answered at start-up, for its traits.
    StartupAnswers startup_answers;
    TerminalSize cached_size{80, 24};
    // Answers still owed after the start-up wait are taken out of the keys.
    AnswerFilter answer_filter{false, 0};
    // Keys typed during the start-up wait, handed out by the first wait.
    std::string early_keys;
    // Bytes that go out with the next frame, in the same write: what the answers set.
    std::string before_next_frame;
    // The line mode: frames are dropped, announcements written as lines in `charset`.
    bool lines = false;
    Charset charset = Charset::utf8;
    // Lines said while the terminal was not the program's (in the background), for when it is again.
    std::string unsent_lines;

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
        restore_terminal(deadline, TypeAhead::drop);
        if (!farewell.empty()) send_until(farewell, deadline);
        Ending ending{sig != 0 ? 128 + sig : status, sig};
        run_before_ending(ending);
        if (sig != 0) die_of(sig);
        std::exit(ending.status);
    }

    // Nobody is left to see anything; restoring is tried, its errors do not matter.
    [[noreturn]] void terminal_gone() { finish(1, 0, ""); }

    void end_if_signalled()
    {
        if (int sig = ending_signal) finish(0, sig, "");
    }

    // Takes the terminal and enters every mode of the list, `then` in the
    // same write. Only from the foreground: a program continued in the
    // background leaves the terminal to the shell until it is brought back.
    void enter_mode(std::string_view then = {})
    {
        const Owner owner = take_terminal();
        if (owner == Owner::nobody) terminal_gone();  // also noticed in the background, where nothing is read
        if (owner != Owner::program) return;
        before_next_frame.clear();  // sent now, with every other mode
        resize_pending = 1;  // whatever the terminal showed before, the screen is drawn whole
        send(entering_bytes(entered_modes) + std::string(then) + std::exchange(unsent_lines, {}));
    }

    // Ctrl-Z: the terminal is given back, the process stops until the shell
    // continues it.
    void suspend()
    {
        restore_terminal(monotonic_ms() + give_back_ms, TypeAhead::keep);
        stop_here();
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

    bool wait(long long deadline_ms, std::string& input) override
    {
        if (!early_keys.empty()) {
            input += std::exchange(early_keys, {});
            return take_signals();
        }
        for (;;) {
            bool repaint = take_signals();
            if (repaint || break_pending) return repaint;
            // An Esc held back as the possible start of a late answer is a key once the answers are over.
            const long long held_until = held_keys_deadline(answer_filter);
            long long until = deadline_ms;
            if (held_until >= 0 && (until < 0 || held_until < until)) until = held_until;
            int timeout = -1;
            if (until >= 0) {
                long long left = until - now_ms();
                timeout = left <= 0 ? 0 : left > 1000000 ? 1000000 : static_cast<int>(left);
            }
            // In the background: a shell's fg gives the terminal back without
            // a signal when the job was running, so it is looked at now and then.
            if (!mode_entered && (timeout < 0 || timeout > background_check_ms)) timeout = background_check_ms;
            // Away from the terminal (suspended or in the background) only
            // signals are waited for: a read would stop the program.
            pollfd fds[2] = {{wake_fd(), POLLIN, 0}, {mode_entered ? tty_in : -1, POLLIN, 0}};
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
                    strip_answers(answer_filter, arrived, now_ms());
                    input += arrived;
                    if (!arrived.empty()) return take_signals();
                    continue;
                }
                if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) terminal_gone();
            }
            if (held_until >= 0 && now_ms() >= held_until) {
                release_held_keys(answer_filter, input, now_ms());
                if (!input.empty()) return take_signals();
            }
            if (deadline_ms >= 0 && now_ms() >= deadline_ms) return take_signals();
        }
    }

    // The line mode draws nothing, so no size is too small for it.
    TerminalSize size() override { return lines ? TerminalSize{80, 25} : cached_size; }

    bool break_requested() override { return break_pending != 0; }

    void control_key(char control) override
    {
        // The handlers do the rest, as for the signal from the keyboard.
        raise(control == 0x03 ? SIGINT : control == 0x1a ? SIGTSTP : SIGQUIT);
    }

    void write_frame(std::string_view frame) override
    {
        if (!lines) send(frame);
    }

    void announce(const Announcement& a) override
    {
        if (!lines) return;
        unsent_lines += announcement_line(a, charset);
        if (mode_entered) send(std::exchange(unsent_lines, {}));
    }

    // Sends bytes to the terminal as write_frame describes.
    void send(std::string_view frame)
    {
        std::string joined;
        if (!before_next_frame.empty() && mode_entered) {
            joined = std::exchange(before_next_frame, {});
            joined += frame;
            frame = joined;
        }
        while (!frame.empty() && mode_entered) {
            const Sent sent = send_some(tty_out, frame);
            if (sent == Sent::all) return;
            if (sent == Sent::failed) terminal_gone();
            // The terminal does not read: wait for it, or for a signal. An
            // ending ends here; a break or a suspension leaves the frame
            // unfinished (the program ends, or repaints when it is back).
            pollfd fds[2] = {{tty_out, POLLOUT, 0}, {wake_fd(), POLLIN, 0}};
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
        early_keys.clear();
        drop_type_ahead();
    }

    [[noreturn]] void end(int status, std::string_view farewell) override { finish(status, 0, farewell); }
};

// The process's one host: open_terminal_host hands it out and it lives until the
// process ends (the signal handlers reach the terminal through terminal_mode, not through it).
TerminalHost terminal_host;

bool linux_terminal()
{
    const char* term = std::getenv("TERM");
    return term && linux_console(term);
}

// Asks the terminal, in the write that takes it over, and puts what the
// answers say into the list of modes, to be entered with the first frame.
// A start in the background asks nothing: the modes are those of a terminal
// that answered nothing, entered when fg brings the program back.
void ask_terminal()
{
    const bool linux_console = linux_terminal();
    const std::string query = startup_query(linux_console);
    terminal_host.enter_mode(query);
    const int first_new = entered_modes.count;
    if (mode_entered) {
        StartupReading reading = read_startup_answers(tty_in, monotonic_ms());
        terminal_host.startup_answers = reading.answers;
        terminal_host.early_keys = std::move(reading.keys);
        terminal_host.answer_filter = reading.filter;
    }
    add_cursor_mode(entered_modes, cursor_rule(terminal_host.startup_answers, linux_console));
    if (terminal_host.startup_answers.synchronized_output) add_synchronized_output(entered_modes);
    // Esc then comes as a key of its own, at once.
    if (terminal_host.startup_answers.keyboard_protocol) add_keyboard_disambiguation(entered_modes);
    if (mode_entered)
        for (int k = first_new; k < entered_modes.count; ++k)
            terminal_host.before_next_frame += entered_modes.mode[k].entering();
}

} // namespace

namespace {

// What both modes open with: a terminal on standard input and output, the
// wake pipe, the output and the handlers. False after a line on standard error.
bool open_terminal()
{
    // Read whole before any handler is set or the mode entered.
    terminal_terminfo();
    if (!isatty(STDOUT_FILENO) || !save_terminal_mode()) {
        put_text(stderr, "debit-credit: нужен терминал: стандартный ввод и вывод должны быть терминалом\n");
        return false;
    }
    if (!open_wake_pipe()) {
        std::perror("debit-credit: pipe");
        return false;
    }
    open_terminal_output();
    handle_signals();
    return true;
}

} // namespace

Host* open_terminal_host()
{
    if (!open_terminal()) return nullptr;
    add_screen_modes(entered_modes);
    ask_terminal();
    terminal_host.read_size();
    // The first frame is drawn whole anyway: the size read here is the one it is drawn at.
    resize_pending = 0;
    return &terminal_host;
}

// Raw keys only: no mode of the screen's list is entered and nothing is asked,
// so the terminal is sent no escape sequence at all.
Host* open_line_host()
{
    if (!open_terminal()) return nullptr;
    terminal_host.lines = true;
    terminal_host.charset = locale_charset().value_or(Charset::utf8);
    terminal_host.enter_mode();
    resize_pending = 0;
    return &terminal_host;
}

bool terminal_places_cursor()
{
    const char* term = std::getenv("TERM");
    return places_cursor(term ? term : "", terminal_terminfo());
}

TerminalTraits host_terminal_traits()
{
    const char* term_variable = std::getenv("TERM");
    const char* colorterm_variable = std::getenv("COLORTERM");
    const std::string_view term = term_variable ? term_variable : "";
    const std::optional<TerminfoFacts>& entry = terminal_terminfo();
    TerminalTraits traits;
    // Every terminal that speaks the keyboard protocol draws true colour.
    traits.colors = choose_color_mode(term, colorterm_variable ? colorterm_variable : "", entry,
                                     terminal_host.startup_answers.keyboard_protocol);
    traits.background_erase = choose_background_erase(term, entry);
    traits.charset = locale_charset().value_or(Charset::utf8);
    traits.synchronized_output = terminal_host.startup_answers.synchronized_output;
    return traits;
}

} // namespace debit_credit
