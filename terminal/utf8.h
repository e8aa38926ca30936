#pragma once
// UTF-8, as the program's texts are written and the terminal is spoken to.

#include <string>
#include <string_view>

#include "terminal/utf8_rule.h"

namespace debit_credit {

// The characters of a text; each byte of a malformed sequence (utf8_rule.h) becomes U+FFFD.
std::u32string decode_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t ch);

// Writes the character's UTF-8 bytes (at most 4) to `out`; their number.
std::size_t put_utf8(char32_t ch, char* out);

// Bytes a UTF-8 sequence takes, from its first byte; 0 for a byte that
// cannot start one (a continuation byte, an overlong lead, F5-FF). Whether
// the bytes after it make a character is utf8_rule.h's to say.
inline std::size_t utf8_sequence_length(unsigned char lead) { return utf8_lead(lead).length; }

// UTF-16, as the Windows console's wide-character calls take it; a malformed byte becomes U+FFFD.
std::u16string utf16_of(std::string_view utf8);

// UTF-8 of UTF-16 (the system's wide strings on Windows); a lone surrogate becomes U+FFFD.
std::string utf8_of(std::u16string_view utf16);

} // namespace debit_credit
