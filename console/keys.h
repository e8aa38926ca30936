#pragma once
// Reading keys. A wait for a key first brings the terminal up to date with
// the console, then blocks on the host until a key, a repaint or a Ctrl-C.

#include <cstdint>

#include "terminal/key_codes.h"

namespace debit_credit {

// Waits for a key; an arrow gives key_extended and, on the next call, its scan code.
std::uint8_t read_key();

// One key with its scan code, as two read_key calls give it.
struct KeyPress {
    std::uint8_t key;   // key_extended for an arrow
    std::uint8_t scan;  // the extended key's scan code; 0 for an ordinary key
};

KeyPress read_key_press();

// Drops every pending key: those decoded, those whose bytes are still
// arriving, and those that reached the terminal but were not yet taken in.
void flush_keys();

} // namespace debit_credit
