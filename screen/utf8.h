#pragma once
// UTF-8, as the program's texts are written and the terminal is spoken to.

#include <string>
#include <string_view>

// The characters of a text; each byte of a malformed sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t ch);

// Writes the character's UTF-8 bytes (at most 4) to `out`; their number.
std::size_t put_utf8(char32_t ch, char* out);

// Bytes the character takes in UTF-8.
inline int utf8_bytes(char32_t ch) { return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4; }
