#pragma once
// What the program makes of the terminal it runs on, from its name (TERM),
// COLORTERM, its terminfo entry and what it answered at start-up.

#include <optional>
#include <string_view>

#include "terminal/charset.h"
#include "terminal/colors.h"
#include "terminal/terminfo.h"

namespace debit_credit {

struct TerminalTraits {
    ColorMode colors = ColorMode::standard_16;
    bool background_erase = true;  // erased cells take the current background
    Charset charset = Charset::utf8;
    bool synchronized_output = false;  // the terminal said it supports synchronized update (mode 2026)
};

// The Linux console, by the terminal's family (linux, linux-16color, linux-m ...).
bool linux_console(std::string_view term);

// The colours:
// - the Linux console (its palette is the PC's own), terminals known to have
//   no more than 16 colours (vt100 and the like, ansi, dumb), a TERM ending in
//   -16color, -mono or -m (monochrome), and an empty TERM: the 16 standard colours;
// - true colour where COLORTERM is truecolor or 24bit, TERM ends in -direct,
//   or the terminal confirmed it, except inside GNU screen, which does not
//   pass it on;
// - every other known terminal, or one whose name ends in -256color: 256;
// - an unknown TERM: what its terminfo entry says (256 or more colours: 256,
//   fewer: 16); without an entry, 256, as every emulator of the last fifteen
//   years draws them. GNU screen named after its outer terminal
//   (screen.linux) follows that terminal.
ColorMode choose_color_mode(std::string_view term, std::string_view colorterm, const std::optional<TerminfoFacts>& entry,
                            bool true_color_confirmed);

// Whether the terminal can place the cursor, which the screen needs: not
// TERM=dumb, nor a terminal whose terminfo entry has no cup. Without an entry
// (an unknown TERM, an empty one) the screen is tried.
bool places_cursor(std::string_view term, const std::optional<TerminfoFacts>& entry);

// Whether erased cells take the current background: as the terminfo entry
// says; without one, everywhere but in GNU screen.
bool choose_background_erase(std::string_view term, const std::optional<TerminfoFacts>& entry);

} // namespace debit_credit
