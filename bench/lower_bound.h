#pragma once
// The fewest bytes a renderer could send for a frame that draws the changed
// cells row by row, left to right, from the terminal's state before it (its
// screen, cursor and colours), counted by this rule:
// - each changed cell's character in UTF-8, except that a stretch of blanks on
//   one background counts at most 3 bytes (the shortest erase, CSI K), however
//   many of them changed; after it the cursor may be at its start or its end;
// - before each changed cell the cursor is not already on, the shortest way
//   there: the shortest cursor movement (CUP, CHA, VPA, CUU/CUD/CUF/CUB,
//   CNL/CPL, CR, LF, BS, or one vertical and one horizontal together), or the
//   bytes of the unchanged cells in between, written again, where fewer; the
//   same once more to put the cursor where it belongs;
// - the shortest colour code at each change of colour along the way (only the
//   background counts for a blank); on a fresh terminal each of foreground,
//   background and blink is taken as already right until it is first set;
// - for a first frame, the cheaper of that and a full clear (CSI 2 J, 4 bytes)
//   in any background the terminal may show around the screen.
// On a terminal whose erases do not take the background (`erase` false) a
// blank costs its byte like any other character, a clear leaves no cell in a
// colour of the palette, and a first frame also writes every cell around the
// screen (a byte each, moves not counted).
// A renderer that erases a background first and then skips about can come in
// under it; the table then shows a ratio below 1.

#include <cstddef>

#include "terminal/colors.h"
#include "console/host.h"
#include "bench/drill_frames.h"

namespace debit_credit {

// The colours in effect on the terminal before a frame; -1 where unknown.
struct TerminalPen {
    int fg, bg, blink;
};

// `before` is nullptr for the first frame on a fresh terminal.
std::size_t frame_lower_bound(const Snapshot* before, const Snapshot& after, TerminalPen pen_before, TerminalSize size,
                              ColorMode mode, bool erase = true);

} // namespace debit_credit
