#include "hosts/system_reason.h"

#include <cstring>

#include "hosts/locale_charset.h"

namespace debit_credit {

std::string system_reason(int error)
{
    // Takes the locale first. The C library translates into the character
    // set of the locale's character classes, the one it names.
    const Charset charset = locale_charset().value_or(Charset::utf8);
    return decode_text(charset, std::strerror(error));
}

} // namespace debit_credit
