#pragma once
// The drill's recorded frames as the renderer sends them, each with the lower
// bound of its bytes, and the limit a frame is held to.

#include <cstddef>
#include <string>
#include <vector>

#include "terminal/control_sequences.h"
#include "terminal/terminal_modes.h"
#include "terminal/terminal_traits.h"
#include "console/host.h"
#include "bench/drill_frames.h"

namespace debit_credit {

// What the terminal host writes once, with the first frame: the modes of a
// terminal that answered nothing (the cursor hidden), the start-up query, a
// question and no part of a frame, left out.
inline const std::size_t mode_entering_bytes = [] {
    EnteredModes modes;
    add_screen_modes(modes);
    add_cursor_mode(modes, cursor_rule({}, false));
    return entering_bytes(modes).size();
}();

// A frame may cost at most this many times its lower bound.
constexpr double bound_limit = 1.25;

struct RenderedFrame {
    std::string bytes;  // what the renderer sent
    std::size_t sent;   // what the terminal received: the first frame with the mode-entering bytes
    std::size_t bound;  // frame_lower_bound of the frame
};

// A terminal the frames are measured on: what the renderer makes of it, and
// the terminfo entry ncurses is given for the same terminal.
struct BenchTerminal {
    const char* name;
    TerminalTraits traits;
    const char* terminfo;
};

inline const BenchTerminal bench_terminals[] = {
    {"16 colours", {ColorMode::standard_16}, "xterm-16color"},
    {"256 colours", {ColorMode::indexed_256}, "xterm-256color"},
    {"true colour", {ColorMode::true_color}, "xterm-direct"},
    {"256 colours, no background erase", {ColorMode::indexed_256, false}, "screen-256color"},
};

// Every snapshot rendered in turn, from a fresh terminal on.
std::vector<RenderedFrame> render_drill_frames(const DrillFrames& frames, TerminalSize size, const TerminalTraits& traits);

// The frame's own bytes against its bound: the mode-entering write is the
// host's, the same for any renderer, and the bound does not count it.
inline double bound_ratio(const RenderedFrame& frame) { return double(frame.bytes.size()) / double(frame.bound); }
inline bool within_bound_limit(const RenderedFrame& frame) { return bound_ratio(frame) <= bound_limit; }

} // namespace debit_credit
