/*
 * Converts an argument byte by byte, which holds only for single-byte character sets; UTF-8, also
 * assumed when the locale's set is unusable, is copied unchanged.
 */
#include "hosts/argument_text.h"

#include "hosts/locale_charset.h"
#include "terminal/printable.h"

namespace debit_credit {

std::string argument_text(std::string_view argument)
{
    const Charset charset = locale_charset().value_or(Charset::utf8);
    if (charset == Charset::utf8) return std::string(argument);
    std::string out;
    for (char byte : argument) {
        const std::string character = decode_text(charset, std::string_view(&byte, 1));
        // EF BF BD is U+FFFD, the replacement character.
        out += character == "\xEF\xBF\xBD" ? std::string(1, byte) : character;
    }
    return out;
}

std::string shown_argument(std::string_view argument) { return printable(argument_text(argument)); }

} // namespace debit_credit
