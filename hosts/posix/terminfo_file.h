#pragma once
// Finding and reading the compiled terminfo entry of the terminal the
// program runs on. Every file is opened without blocking and read only when
// it is a regular file of an entry's size, so that no FIFO, device or link
// to the terminal can hold the start-up.

#include <optional>
#include <string_view>

#include "terminal/terminfo.h"

namespace debit_credit {

// The entry for `term`, looked up where terminal libraries look: $TERMINFO,
// ~/.terminfo, $TERMINFO_DIRS, then the system's directories. A name found
// that is not a regular file is passed over as if it were not there. Nothing
// when there is no entry, or the name cannot be a file name.
std::optional<TerminfoFacts> read_terminfo(std::string_view term);

// The entry for $TERM, read on the first call and kept: the host calls it
// before it takes the terminal, so nothing is read while the terminal is in
// the program's mode.
const std::optional<TerminfoFacts>& terminal_terminfo();

} // namespace debit_credit
