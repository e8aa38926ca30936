#pragma once
// The drill's recorded frames as the renderer sends them, each with the lower
// bound of its bytes, and the limit a frame is held to.

#include <cstddef>
#include <string>
#include <vector>

#include "bench/drill_frames.h"
#include "screen/colors.h"
#include "screen/control_sequences.h"
#include "screen/host.h"
#include "screen/mode_sequences.h"

// What the terminal host writes once, before the first frame: the modes and
// the cursor's shape (the start-up query, a question and no part of a frame,
// left out).
constexpr std::size_t mode_entering_bytes = sizeof enter_sequence - 1 + cursor_blinking_underline.size();

// A frame may cost at most this many times its lower bound.
constexpr double bound_limit = 1.25;

struct RenderedFrame {
    std::string bytes;  // what the renderer sent
    std::size_t sent;   // what the terminal received: the first frame with the mode-entering bytes
    std::size_t bound;  // frame_lower_bound of the frame
};

// Every snapshot rendered in turn, from a fresh terminal on.
std::vector<RenderedFrame> render_drill_frames(const DrillFrames& frames, TerminalSize size, ColorMode mode);

inline bool within_bound_limit(const RenderedFrame& frame) { return double(frame.sent) <= bound_limit * double(frame.bound); }
