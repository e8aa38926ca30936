#pragma once
// The character sets as the C library's iconv knows them: a second,
// independent codec for checking the program's own tables, and for reading
// a frame in a single-byte set back as UTF-8 for the emulator.

#include <string>
#include <string_view>

#include "terminal/charset.h"

namespace debit_credit {

// The character of byte 0x80 + k in a single-byte set (k 0-127); 0 where
// iconv knows none.
char32_t iconv_character(Charset charset, int k);

// The byte iconv writes for `ch` in a single-byte set; -1 where it has none.
int iconv_byte(Charset charset, char32_t ch);

// Bytes in the set as UTF-8 (a byte that is no character becomes U+FFFD).
std::string decode_with_iconv(Charset charset, std::string_view bytes);

} // namespace debit_credit
