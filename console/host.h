#pragma once
// The host terminal as the console sees it: a place to send frames, a source
// of key bytes, a clock and a way to end the process. Each platform has its
// own under hosts/; tests put a scripted one with a virtual clock in its place.

#include <string>
#include <string_view>
#include <utility>

#include "terminal/terminal_size.h"

namespace debit_credit {

// How the process is about to end.
struct Ending {
    int status;  // the exit status, or 128 + signal
    int signal;  // the signal it dies of; 0 when it exits with `status`
};

// What a screen means, said once as it is drawn, for whoever cannot see the
// cells: a screen reader, a braille display, the line mode, a course platform.
enum class AnnouncementKind {
    title,        // the title screen
    instruction,  // the instruction box
    question,     // a new question begins: its place in the order
    operation,    // the operation's text, once it can be answered
    choice,       // the side an arrow marked
    verdict,      // right, or wrong with the correct side
    counters,     // questions asked and answered right
    result,       // the final percentage
    review_page,  // one page of the review of the mistakes
    prompt,       // which key goes on
    notice,       // anything else the screen says (a terminal too small, a failed save)
};

struct Announcement {
    AnnouncementKind kind;
    std::string text;     // UTF-8, as a sentence a person would read out
    bool urgent = false;  // a warning: said at once, over whatever is being said
    // question, operation, choice, verdict: the place in the order (1-54) and the operation (1-54).
    int question = 0, operation = 0;
    // choice, verdict: 'd' for debit, 'c' for credit; verdict also the correct side.
    char chosen = 0, correct = 0;
    // verdict: milliseconds from the moment the operation could be answered to its Enter.
    long long latency_ms = 0;
    // counters, verdict, result: questions answered so far and answered right.
    int asked = 0, right = 0;
};

struct Host {
    virtual ~Host() = default;

    // Milliseconds on a monotonic clock.
    virtual long long now_ms() = 0;

    // Waits until key bytes arrive (appended to `input`), the whole screen
    // must be repainted, a break is requested, or the clock reaches
    // `deadline_ms` (-1: no deadline; a deadline already passed only
    // collects what has arrived). Returns true when a repaint is needed.
    virtual bool wait(long long deadline_ms, std::string& input) = 0;

    virtual TerminalSize size() = 0;

    // True when each wait hands over whole key presses (a page's terminal,
    // which reports every key as one piece): a lone Esc is then an Esc at
    // once, with no wait for the rest of a sequence. A terminal's bytes come
    // as the line delivers them, so the other hosts keep the timeout.
    virtual bool hands_whole_key_presses() { return false; }

    // Ctrl-C was pressed and not yet acted on.
    virtual bool break_requested() = 0;

    // Sends one frame of bytes to the terminal, waiting as long as the
    // terminal does not read. It may give up on the rest of a frame when a
    // break is requested or the terminal was away meanwhile (suspended, in
    // the background); a repaint is then asked for by the next wait.
    virtual void write_frame(std::string_view bytes) = 0;

    // Drops whatever was typed and not yet handed out by wait.
    virtual void discard_input() = 0;

    // Ctrl-C, Ctrl-Z or Ctrl-\ (0x03, 0x1a, 0x1c) came as a key, from a
    // terminal that reports them so instead of the system's raising their
    // signals: the host acts as it does on the signal. Hosts whose terminal
    // never does this ignore it.
    virtual void control_key(char) {}

    // Says what the screen just drawn means. A screen's host ignores it (the
    // cells say it); the line mode writes it as a line; the page puts it in a
    // live region and its text view.
    virtual void announce(const Announcement&) {}

    // Gives the terminal back, drops type-ahead, writes `farewell` to the
    // restored terminal and ends the process.
    [[noreturn]] virtual void end(int status, std::string_view farewell) = 0;

    // Set by the program to save what it must before it is gone. Every way
    // the host ends the process (end(), Ctrl-C, SIGTERM, SIGHUP and the other
    // ending signals, a terminal that went away) runs it once, after the
    // terminal is given back and before the process ends; it may write to
    // standard error and change the exit status (not the signal). It is never
    // run from a signal handler, and not after a crash.
    void (*before_ending)(Ending& ending) = nullptr;

protected:
    // For the hosts' end paths: runs before_ending at most once.
    void run_before_ending(Ending& ending)
    {
        if (auto hook = std::exchange(before_ending, nullptr)) hook(ending);
    }
};

} // namespace debit_credit
