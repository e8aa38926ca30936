#pragma once
// The host terminal as the console sees it: a place to send frames, a source
// of key bytes, a clock and a way to end the process. The real one lives in
// terminal_host.cpp; tests put a scripted one with a virtual clock in its place.

#include <string>
#include <string_view>

struct TerminalSize {
    int columns;
    int rows;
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

    // Ctrl-C was pressed and not yet acted on.
    virtual bool break_requested() = 0;

    // Sends one frame of bytes to the terminal.
    virtual void write_frame(std::string_view bytes) = 0;

    // Gives the terminal back, drops type-ahead, writes `farewell` to the
    // restored terminal and ends the process.
    [[noreturn]] virtual void end(int status, std::string_view farewell) = 0;
};
