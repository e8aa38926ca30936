#pragma once
// The drill's real frames, recorded by running it on a host that answers
// with fixed keys: every wait of the program is one frame.

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/cells.h"
#include "terminal/renderer.h"

namespace debit_credit {

struct Snapshot {
    Screen screen;
    int cursor_x, cursor_y;
    std::uint32_t touched;  // rows the drill wrote since the previous snapshot
};

struct FrameKind {
    std::string name;
    int index;  // into the snapshots; the frame goes from index - 1 to index (-1: from a fresh terminal)
};

struct DrillFrames {
    std::vector<Snapshot> snapshots;
    std::vector<FrameKind> kinds;
};

DrillFrames record_drill_frames();

// The snapshot as a frame for a terminal of `size`.
inline Frame frame_of(const Snapshot& s, TerminalSize size) { return {s.screen, s.touched, s.cursor_x, s.cursor_y, size}; }

} // namespace debit_credit
