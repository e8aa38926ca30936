#pragma once
// The host terminal as the console sees it: a place to send frames, a source
// of key bytes, a clock and a way to end the process. Each platform has its
// own under hosts/; tests put a scripted one with a virtual clock in its place.

#include <string>
#include <string_view>
#include <utility>

#include "terminal/terminal_size.h"

// How the process is about to end.
struct Ending {
    int status;  // the exit status, or 128 + signal
    int signal;  // the signal it dies of; 0 when it exits with `status`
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
