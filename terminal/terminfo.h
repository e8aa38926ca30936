#pragma once
// The facts the program wants from a terminal's compiled terminfo entry,
// parsed from the file's bytes (both formats of term(5)), so that nothing of
// a terminal library is needed to build or run. Finding and reading the file
// is the host's (hosts/posix/terminfo_file.h).

#include <optional>
#include <string_view>

namespace debit_credit {

struct TerminfoFacts {
    bool background_erase;  // bce: erased cells take the current background
    int colors;             // colors; -1 when the entry does not say
    bool cursor_address = true;  // cup: the cursor can be placed; without it, the line mode
};

// The facts of a compiled entry; nothing when the bytes are not one.
std::optional<TerminfoFacts> parse_terminfo(std::string_view bytes);

} // namespace debit_credit
