#pragma once
// What counts as UTF-8: the shortest form of each character, no surrogate
// (U+D800-U+DFFF), nothing above U+10FFFF. Every reader of UTF-8 in the
// program (decoding, showing outside text, the key decoder) goes by this.

#include <cstddef>
#include <string_view>

namespace debit_credit {

// What a lead byte allows: the sequence's length, and the range its second
// byte must fall in (the narrower ranges after E0, ED, F0 and F4 are what
// rule out overlong forms, surrogates and code points past U+10FFFF).
struct Utf8Lead {
    std::size_t length;  // 0: no character starts with this byte
    unsigned char second_low, second_high;
};

constexpr Utf8Lead utf8_lead(unsigned char lead)
{
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    return {0, 0, 0};
}

// How many bytes at the front of `bytes` begin a well-formed character: its
// whole length when it is all there, fewer when it is malformed or cut short
// there (0 for a byte no character starts with).
std::size_t utf8_well_formed_prefix(std::string_view bytes);

// Bytes of the well-formed character at the front of `bytes`; 0 when there
// is none (malformed, or cut short).
std::size_t utf8_character_length(std::string_view bytes);

} // namespace debit_credit
