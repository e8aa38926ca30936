#pragma once
// Turns the bytes a terminal sends into the key bytes read_key hands out:
// an ordinary ASCII key as its code, the two arrows as key_extended then the
// scan code (key_codes.h). Everything else a terminal can send (other escape
// sequences, mouse and paste reports, control strings and query replies,
// non-ASCII characters, NUL) is consumed whole and yields nothing; C1
// controls, raw or as UTF-8, are read as their Esc forms. It depends
// only on the bytes and the times they arrived, so it is tested without a clock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "terminal/key_codes.h"

namespace debit_credit {

// A lone Esc is told from the start of a sequence by this much silence.
constexpr long long esc_timeout_ms = 50;
// A paste or a control string that stops without its end mark is given up
// after this much silence...
constexpr long long paste_silence_ms = 1000;
// ...and what arrives after that is dropped too, up to its end mark or until
// the input has been quiet this long, so that the rest of a paste that only
// paused can never turn into keys.
constexpr long long quiet_gap_ms = 1000;

// Input that is dropped up to an end mark rather than decoded.
enum class Swallowing {
    nothing,
    paste,           // a bracketed paste, up to ESC [ 201 ~
    control_string,  // DCS, OSC, SOS, PM or APC, up to BEL or ST (Esc \, or C1 ST as UTF-8)
    raw_control_string,  // one begun by a raw 8-bit C1 introducer: a raw ST ends it too
};

struct KeyDecoder {
    std::string pending;                       // start of a key still arriving
    // Leading bytes of pending that arrived before clear_keys: the key they
    // start yields nothing when it completes.
    std::size_t cleared_bytes = 0;
    long long last_byte_ms = 0;                // when the newest byte arrived
    Swallowing swallowing = Swallowing::nothing;
    bool given_up = false;                     // its end mark is overdue: dropping until a quiet gap
    bool heard_since_give_up = false;          // bytes arrived after the give-up
    std::deque<std::uint8_t> keys;             // decoded key bytes, oldest first
    // Ctrl-C, Ctrl-Z and Ctrl-\ as the control characters 0x03, 0x1a and 0x1c,
    // where the terminal reports them as keys instead of letting the system
    // turn them into signals; the host acts on them and clears this.
    std::string controls;
    // The terminal's character set has letters at 0x80-0x9F (CP866, CP1251):
    // there those bytes, raw or after C2, are text, never C1 controls.
    bool c1_bytes_are_letters = false;
};

// Takes bytes that arrived at `now_ms` and decodes every complete key.
void feed_key_bytes(KeyDecoder& decoder, std::string_view bytes, long long now_ms);

// Lets time pass: a key still incomplete after its timeout is settled (Escs
// with nothing after them are Esc presses, anything else is dropped); a paste
// or control string overdue is given up.
void settle_keys(KeyDecoder& decoder, long long now_ms);

// The bytes fed so far end a key press, from a terminal that hands each
// press over whole: a key still incomplete is settled at once, as its
// timeout would settle it (so a lone Esc is an Esc without the wait). A
// paste or control string in progress is left to its end mark.
void end_key_press(KeyDecoder& decoder);

// The time at which settle_keys would change something; -1 when nothing waits.
long long key_deadline(const KeyDecoder& decoder);

// Forgets every decoded key, and the key whose bytes are still arriving
// (its remaining bytes are consumed, but it yields nothing). A paste or
// control string in progress is still dropped to its end.
void clear_keys(KeyDecoder& decoder);

} // namespace debit_credit
