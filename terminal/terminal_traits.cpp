/*
 * Turns a terminal's name, COLORTERM and an optional terminfo entry into three decisions: how many
 * colours to send, whether erased cells take the background, and whether the cursor can be placed.
 * The name is cut to its family and matched against fixed lists. For colours the entry is
 * consulted after the lists have failed to settle the matter, while for the other two it comes
 * before the name's family. Nothing is kept between calls, so their order is free.
 */
#include "terminal/terminal_traits.h"

#include <cctype>
#include <cstdlib>

namespace debit_credit {

namespace {

// The terminal family: TERM up to its first '-' or '.'.
std::string_view family(std::string_view term) { return term.substr(0, term.find_first_of("-.")); }

} // namespace

bool linux_console(std::string_view term) { return family(term) == "linux"; }

namespace {

bool known_to_draw_only_16(std::string_view term)
{
    const std::string_view name = family(term);
    // A digit must follow, so vt100 and vt220 match while vte, listed below as drawing 256, does
    // not.
    if (name.size() > 2 && name.starts_with("vt") && std::isdigit(static_cast<unsigned char>(name[2]))) return true;
    if (linux_console(term)) return true;
    for (std::string_view known : {"ansi", "pcansi", "cons25", "cygwin", "sun", "wsvt25", "hurd", "dumb"})
        if (name == known) return true;
    return term.empty() || term.ends_with("-16color") || term.ends_with("-mono") || term.ends_with("-m");
}

bool known_to_draw_256(std::string_view term)
{
    const std::string_view name = family(term);
    for (std::string_view known : {"xterm", "putty", "screen", "tmux", "mlterm", "rxvt", "urxvt", "kitty", "alacritty",
                                   "foot", "wezterm", "st", "stterm", "konsole", "gnome", "vte", "iterm", "iterm2",
                                   "contour", "ghostty", "mintty", "terminology", "eterm", "Eterm", "rio", "zutty"})
        if (name == known) return true;
    return term.find("-256color") != std::string_view::npos;
}

// GNU screen names itself after its outer terminal: screen.linux, screen.xterm-256color.
std::string_view outer_of_screen(std::string_view term)
{
    // screen-256color has a '-' at index 6 and names no outer terminal; a bare "screen." is 7
    // characters and leaves nothing to return.
    if (family(term) != "screen" || term.size() <= 7 || term[6] != '.') return {};
    return term.substr(7);
}

} // namespace

ColorMode choose_color_mode(std::string_view term, std::string_view colorterm, const std::optional<TerminfoFacts>& entry,
                            bool true_color_confirmed)
{
    // The 16-colour test outranks the rest: linux with COLORTERM=truecolor still gets 16.
    if (known_to_draw_only_16(term)) return ColorMode::standard_16;
    const std::string_view outer = outer_of_screen(term);
    if (!outer.empty() && known_to_draw_only_16(outer)) return ColorMode::standard_16;
    const bool true_color = colorterm == "truecolor" || colorterm == "24bit" || term.ends_with("-direct")
                         || true_color_confirmed;
    if (true_color && family(term) != "screen") return ColorMode::true_color;
    if (known_to_draw_256(term)) return ColorMode::indexed_256;
    if (entry) {
        if (entry->colors >= (1 << 24)) return ColorMode::true_color;
        // An entry that gives no number has -1 here and so falls to 16.
        return entry->colors >= 256 ? ColorMode::indexed_256 : ColorMode::standard_16;
    }
    return ColorMode::indexed_256;
}

bool choose_background_erase(std::string_view term, const std::optional<TerminfoFacts>& entry)
{
    if (entry) return entry->background_erase;
    return family(term) != "screen";
}

bool places_cursor(std::string_view term, const std::optional<TerminfoFacts>& entry)
{
    return term != "dumb" && (!entry || entry->cursor_address);
}

} // namespace debit_credit
