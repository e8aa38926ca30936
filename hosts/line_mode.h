#pragma once
// The line mode, for a screen reader, a braille display or a terminal that
// cannot place the cursor: the drill's frames are dropped and each thing it
// says (Host::announce) is one line of plain text. Each line is begun by the
// end of the one before, so that the cursor rests at the end of the newest:
// where a braille display shows it, and where a screen reader that follows
// the cursor takes new text for the answer to the key just pressed.

#include <string>

#include "terminal/charset.h"
#include "console/host.h"

namespace debit_credit {

struct SaidLines {
    bool open = false;  // a line was written and not yet ended
};

// The announcement as the next line in `charset` (the terminal is in raw
// mode: CR LF), with no control character in it.
std::string announcement_line(SaidLines& said, const Announcement& announcement, Charset charset);

// Ends the last line, for the way out: CR LF, or nothing when none is open.
std::string end_of_lines(SaidLines& said);

} // namespace debit_credit
