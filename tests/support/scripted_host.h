#pragma once
// A host for running the drill in-process: key bytes scripted on a virtual
// clock, frames recorded, the end of the program turned into an exception.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "terminal/cells.h"
#include "console/host.h"

namespace debit_credit {

// Thrown by ScriptedHost::end.
struct ProgramEnded {
    int status;
};

// Thrown when the program waits for a key and the script has none left.
struct OutOfKeys {};

constexpr long long when_waiting = -1;

// Bytes that reach the terminal at a time. Bytes that arrive just as a wait's
// deadline comes are not handed to that wait (the wait has timed out): they
// lie at the terminal until the program next looks.
struct Arrival {
    long long at;  // clock time; when_waiting: as soon as the program waits for a key without a deadline
    std::string bytes;
};

// Terminal byte strings of the keys the drill knows.
inline const std::string right_arrow = "\x1b[C";
inline const std::string left_arrow = "\x1b[D";
inline const std::string enter = "\r";
inline const std::string esc = "\x1b";

struct Wait {
    long long from, deadline;  // deadline -1: none
    Screen screen;             // the console when the wait began
    bool keys_pending;         // a key, or the start of one, was pending when the wait began
};

struct ScriptedHost : Host {
    long long clock = 0;
    std::deque<Arrival> script;
    long long break_at = -1;
    // At this clock time the signal arrives that ends the process (SIGTERM, SIGHUP ...).
    long long ending_signal_at = -1;
    int ending_signal = 0;
    // Clock times at which the terminal is resized: the wait then reports a
    // repaint and, as a real host does, reads nothing in that call.
    std::deque<long long> resizes;
    TerminalSize terminal{80, 25};
    std::vector<std::string> frames;
    std::vector<Wait> waits;
    std::string farewell;
    // Asked for keys when the program waits for one and the script is empty.
    std::function<std::string(const Screen&)> respond;
    // What the drill said, in order, and the clock time of each.
    std::vector<Announcement> announcements;
    std::vector<long long> announced_at;

    // Keys the program reads when it next waits for one.
    void type(const std::string& bytes) { script.push_back({when_waiting, bytes}); }
    void type_at(long long at, const std::string& bytes) { script.push_back({at, bytes}); }

    long long now_ms() override { return clock; }
    bool wait(long long deadline_ms, std::string& input) override;
    TerminalSize size() override { return terminal; }
    bool break_requested() override { return break_at >= 0 && clock >= break_at; }
    void write_frame(std::string_view bytes) override { frames.emplace_back(bytes); }
    void announce(const Announcement& a) override
    {
        announcements.push_back(a);
        announced_at.push_back(clock);
    }
    void discard_input() override;
    [[noreturn]] void end(int status, std::string_view words) override;
    // Ends as every way out of a host does: the program's before_ending first.
    [[noreturn]] void finish(Ending ending);

    // The screen the console held while the program waited at clock time t.
    const Screen& screen_at(long long t) const;
};

// Opens the console on `host` (16 colours) and runs `program` until it ends
// (returns its status) or runs out of keys (returns -1).
int run_on(ScriptedHost& host, const std::function<void()>& program);

// True when a key byte, or the scan code owed after a key_extended, is
// pending: what the terminal holds now is taken in first.
bool key_waiting();

// A screen built from a few painted regions, to compare a console against.
struct Painter {
    Screen screen;

    Painter& fill(int bg);  // blanks over the whole screen
    Painter& fill_rows(int first, int last, int bg);
    Painter& fill_box(int left, int top, int right, int bottom, int bg);
    Painter& text(int column, int row, std::string_view utf8, int fg, int bg, bool blink = false);
};

// The cells where two screens differ, one line each; empty when they agree.
std::string screen_differences(const Screen& want, const Screen& have);

// A console row as text, columns first..last.
std::string row_text(const Screen& screen, int row, int first = 1, int last = screen_columns);

} // namespace debit_credit
