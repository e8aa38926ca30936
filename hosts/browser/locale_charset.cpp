#include "hosts/locale_charset.h"

namespace debit_credit {

// The page's terminal and its console speak UTF-8, whatever the locale.

const char* const charset_unusable_line = "debit-credit: the page's terminal cannot show Cyrillic\n";

std::optional<Charset> locale_charset() { return Charset::utf8; }

void put_text(std::FILE* to, std::string_view utf8) { std::fwrite(utf8.data(), 1, utf8.size(), to); }

} // namespace debit_credit
