#pragma once
// Turns the bytes a terminal sends into the key bytes read_key hands out:
// an ordinary ASCII key as its code, the two arrows as key_extended then the
// scan code (key_codes.h). Everything else a terminal can send (other escape
// sequences, mouse and paste reports, query replies, non-ASCII characters,
// NUL) is consumed whole and yields nothing. It depends only on the bytes and
// the times they arrived, so it is tested without a clock.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "screen/key_codes.h"

// A lone Esc is told from the start of a sequence by this much silence.
constexpr long long esc_timeout_ms = 50;
// A paste that stops without its end mark is given up after this much silence.
constexpr long long paste_silence_ms = 1000;

struct KeyDecoder {
    std::string pending;            // start of a key still arriving
    long long last_byte_ms = 0;     // when the newest pending byte arrived
    bool in_paste = false;          // inside a bracketed paste
    std::deque<std::uint8_t> keys;  // decoded key bytes, oldest first
};

// Takes bytes that arrived at `now_ms` and decodes every complete key.
void feed_key_bytes(KeyDecoder& decoder, std::string_view bytes, long long now_ms);

// Lets time pass: a key still incomplete after its timeout is settled
// (a lone Esc becomes key_esc, anything else is dropped).
void settle_keys(KeyDecoder& decoder, long long now_ms);

// The time at which settle_keys would change something; -1 when nothing waits.
long long key_deadline(const KeyDecoder& decoder);

// Forgets every decoded key and every key still arriving.
void clear_keys(KeyDecoder& decoder);
