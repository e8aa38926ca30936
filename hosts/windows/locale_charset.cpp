#include "hosts/locale_charset.h"

namespace debit_credit {

// The console is spoken to in UTF-16 and redirected output is UTF-8, so the
// program's own UTF-8 is the character set everywhere; the console's code
// pages are never needed, and left as they are.
std::optional<Charset> locale_charset() { return Charset::utf8; }

const char* const charset_unusable_line = "debit-credit: the console cannot show Cyrillic letters\n";

} // namespace debit_credit
