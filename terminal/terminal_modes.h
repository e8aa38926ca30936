#pragma once
// What the program changes in a terminal, and how each change is undone:
// one list of the modes entered, in order, each with the bytes that enter it
// and the bytes that give the terminal back as it was, built when the mode
// is added, so that a signal handler can give the terminal back from the
// list without building anything.

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/startup_answers.h"

namespace debit_credit {

struct EnteredMode {
    char enter[24];
    char restore[32];
    std::uint8_t enter_size = 0, restore_size = 0;

    std::string_view entering() const { return {enter, enter_size}; }
    std::string_view restoring() const { return {restore, restore_size}; }
};

constexpr int most_entered_modes = 6;

struct EnteredModes {
    EnteredMode mode[most_entered_modes];
    // Counted only once the mode's bytes are in place: a signal sees whole entries.
    volatile std::sig_atomic_t count = 0;
};

// The alternate screen and bracketed paste (so that a paste cannot answer).
// Giving the alternate screen back first resets the colours and clears the
// screen in the terminal's default ones, for a terminal that has none and
// keeps what the drill drew.
void add_screen_modes(EnteredModes& modes);

// The cursor as `rule` has it: the blinking underline, given back as the
// terminal's own shape; hidden, shown again; or shown as it is.
void add_cursor_mode(EnteredModes& modes, const CursorRule& rule);

// Frames may be wrapped in synchronized-update marks: the mode is reset on
// the way out, should a frame have been cut off inside its marks.
void add_synchronized_output(EnteredModes& modes);

// The keyboard protocol's disambiguation flags pushed, popped on the way out.
void add_keyboard_disambiguation(EnteredModes& modes);

// The bytes that enter every mode of the list, in its order.
std::string entering_bytes(const EnteredModes& modes);

// The bytes that give every mode back, last entered first.
std::string restoring_bytes(const EnteredModes& modes);

} // namespace debit_credit
