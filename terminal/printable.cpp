#include "terminal/printable.h"

#include <cstdio>

#include "terminal/utf8_rule.h"

namespace debit_credit {

namespace {

// Bytes of the whole multi-byte UTF-8 character at `at`; 0 where none starts
// there, or where it is a C1 control.
std::size_t whole_utf8_character(std::string_view text, std::size_t at)
{
    const std::size_t length = utf8_character_length(text.substr(at));
    // C1 controls (U+0080-U+009F) act on a terminal as their Esc forms do.
    if (length == 2 && static_cast<unsigned char>(text[at]) == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)
        return 0;
    return length;
}

std::string escaped(std::string_view text, bool backslash_doubled)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            if (byte == '\\' && backslash_doubled) out += '\\';
            out += static_cast<char>(byte);
            ++at;
        } else if (std::size_t length = byte >= 0x80 ? whole_utf8_character(text, at) : 0) {
            out.append(text.substr(at, length));
            at += length;
        } else if (byte == 0x1B) {
            out += "\\e";
            ++at;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
            ++at;
        }
    }
    return out;
}

} // namespace

std::string printable(std::string_view text) { return escaped(text, false); }

std::string printable_reversibly(std::string_view text) { return escaped(text, true); }

} // namespace debit_credit
