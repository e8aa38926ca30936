#pragma once
// The two facts the renderer wants from a terminal's compiled terminfo entry,
// read straight from the file (both formats of term(5)), so that nothing of
// a terminal library is needed to build or run.

#include <optional>
#include <string>
#include <string_view>

struct TerminfoFacts {
    bool background_erase;  // bce: erased cells take the current background
    int colors;             // colors; -1 when the entry does not say
};

// The facts of a compiled entry; nothing when the bytes are not one.
std::optional<TerminfoFacts> parse_terminfo(std::string_view bytes);

// The entry for `term`, looked up where terminal libraries look: $TERMINFO,
// ~/.terminfo, $TERMINFO_DIRS, then the system's directories. Nothing when
// there is none or the name cannot be a file name.
std::optional<TerminfoFacts> read_terminfo(std::string_view term);
