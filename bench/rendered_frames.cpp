/*
 * Replays the drill's snapshots through one simulated terminal, so each frame is rendered as a
 * change from the one before and paired with its lower bound.
 */
#include "bench/rendered_frames.h"

#include "terminal/renderer.h"
#include "bench/lower_bound.h"

namespace debit_credit {

std::vector<RenderedFrame> render_drill_frames(const DrillFrames& frames, TerminalSize size, const TerminalTraits& traits)
{
    std::vector<RenderedFrame> rendered;
    ShownTerminal shown;
    shown.mode = traits.colors;
    shown.background_erase = traits.background_erase;
    shown.charset = traits.charset;
    const Snapshot* before = nullptr;
    for (const Snapshot& s : frames.snapshots) {
        // Copied before render_frame can move the pen on: the bound must start from the colours
        // the previous frame left.
        const TerminalPen pen{shown.pen_fg, shown.pen_bg, shown.pen_blink};
        std::string bytes = render_frame(shown, frame_of(s, size));
        // Taken before bytes is moved from below.
        const std::size_t sent = bytes.size() + (before ? 0 : mode_entering_bytes);
        rendered.push_back(
            {std::move(bytes), sent, frame_lower_bound(before, s, pen, size, traits.colors, traits.background_erase)});
        before = &s;
    }
    return rendered;
}

} // namespace debit_credit
