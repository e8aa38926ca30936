#pragma once
// The line mode, for a screen reader, a braille display or a terminal that
// cannot place the cursor: the drill's frames are dropped and each thing it
// says (Host::announce) is one line of plain text.

#include <string>

#include "terminal/charset.h"
#include "console/host.h"

namespace debit_credit {

// The announcement as one line in `charset`, CR LF at its end (the terminal
// is in raw mode), with no control character in it.
std::string announcement_line(const Announcement& announcement, Charset charset);

} // namespace debit_credit
