#pragma once
// The character sets a Russian terminal may speak, and the program's texts
// (UTF-8) in them. Pure functions, built-in tables: no locale or iconv needed.

#include <optional>
#include <string>
#include <string_view>

namespace debit_credit {

enum class Charset { utf8, koi8_r, koi8_u, cp1251, cp866, iso8859_5 };

// The character set a locale's codeset name (nl_langinfo(CODESET), or the
// part after the '.' of a locale name) stands for, in any of its usual
// spellings. ASCII (the C and POSIX locales) counts as UTF-8, since it
// usually means "unset" on a UTF-8 terminal. Nothing for a set that cannot
// show Cyrillic.
std::optional<Charset> charset_named(std::string_view codeset);

// One character in the set. A character the set lacks becomes a look-alike
// (quotes, dashes, x for the multiplication sign) or '?', so that in a
// single-byte set every character is one byte, as every cell is one column.
std::string_view encode_character(Charset charset, char32_t ch, char (&buffer)[4]);

// A UTF-8 text in the set.
std::string encode_text(Charset charset, std::string_view utf8);

// Bytes in the set back to UTF-8 (a byte that is no character becomes U+FFFD).
std::string decode_text(Charset charset, std::string_view bytes);

} // namespace debit_credit
