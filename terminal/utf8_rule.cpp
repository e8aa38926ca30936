/*
 * Measures how much of a byte string's front is one well-formed UTF-8 character, taking the length
 * and the second byte's range from utf8_lead.
 */
#include "terminal/utf8_rule.h"

namespace debit_credit {

std::size_t utf8_well_formed_prefix(std::string_view bytes)
{
    if (bytes.empty()) return 0;
    const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(bytes[0]));
    if (lead.length == 0) return 0;
    std::size_t at = 1;
    for (; at < lead.length && at < bytes.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at]);
        // E0 80 stops here with 1, since E0 wants A0-BF second; third and fourth bytes take the
        // full 80-BF.
        const unsigned char low = at == 1 ? lead.second_low : 0x80, high = at == 1 ? lead.second_high : 0xBF;
        if (byte < low || byte > high) break;
    }
    return at;
}

std::size_t utf8_character_length(std::string_view bytes)
{
    const std::size_t length = utf8_well_formed_prefix(bytes);
    return length > 0 && length == utf8_lead(static_cast<unsigned char>(bytes[0])).length ? length : 0;
}

} // namespace debit_credit
