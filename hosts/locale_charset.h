#pragma once
// The character set of the locale the program runs in, and text written out
// in it.

#include <cstdio>
#include <optional>
#include <string_view>

#include "terminal/charset.h"

namespace debit_credit {

// Takes the locale's character classes from the environment (once) and
// names their character set. The C and POSIX locales give UTF-8, as does a
// locale that is not installed and spells no set in its name (ru_RU); one
// that is not installed but spells a set is taken at its word
// (ru_RU.KOI8-R: KOI8-R; en_US.ISO-8859-1: nothing). Nothing when the set
// cannot show Cyrillic.
std::optional<Charset> locale_charset();

// The one line for standard error when the locale's set cannot show
// Cyrillic (in ASCII, which any set shows).
extern const char* const charset_unusable_line;

// Writes a UTF-8 text to `to` in the locale's character set.
void put_text(std::FILE* to, std::string_view utf8);

} // namespace debit_credit
