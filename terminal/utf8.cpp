/*
 * Converts text between UTF-8, UTF-32 and UTF-16. Everything read from UTF-8 goes through
 * decode_utf8, which leaves the judgement of well-formedness to utf8_character_length, and
 * everything written as UTF-8 goes through put_utf8. Malformed input is replaced with U+FFFD, so
 * no conversion reports failure.
 */
#include "terminal/utf8.h"

namespace debit_credit {

std::u32string decode_utf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());  // never more characters than bytes
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8_character_length(text.substr(i));
        if (length == 0) {
            out += U'\uFFFD';
            // One byte is skipped, not the whole broken sequence: E2 82 followed by 'a' gives two
            // U+FFFD and then 'a'.
            ++i;
            continue;
        }
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        char32_t ch = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // D0 94 keeps hex 10 from the lead and hex 14 from the next byte: 10 << 6 | 14 is U+0414.
        for (std::size_t k = 1; k < length; ++k) ch = (ch << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += ch;
        i += length;
    }
    return out;
}

std::size_t put_utf8(char32_t ch, char* out)
{
    if (ch < 0x80) {
        out[0] = static_cast<char>(ch);
        return 1;
    }
    if (ch < 0x800) {
        out[0] = static_cast<char>(0xC0 | (ch >> 6));
        out[1] = static_cast<char>(0x80 | (ch & 0x3F));
        return 2;
    }
    if (ch < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (ch >> 12));
        out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (ch & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (ch >> 18));
    out[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (ch & 0x3F));
    return 4;
}

void append_utf8(std::string& out, char32_t ch)
{
    char bytes[4];
    out.append(bytes, put_utf8(ch, bytes));
}

std::u16string utf16_of(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (char32_t ch : decode_utf8(utf8)) {
        if (ch < 0x10000) {
            out += static_cast<char16_t>(ch);
        } else {
            // U+1F600 leaves F600 here: its top ten bits, 3D, give D83D and its low ten bits, 200,
            // give DE00.
            ch -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (ch >> 10));
            out += static_cast<char16_t>(0xDC00 + (ch & 0x3FF));
        }
    }
    return out;
}

std::string utf8_of(std::u16string_view utf16)
{
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t ch = utf16[i];
        const bool high = ch >= 0xD800 && ch <= 0xDBFF;
        const bool low_next = i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
        if (high && low_next) {
            // ++i takes the low half as well, so the loop does not meet it again as a lone
            // surrogate.
            ch = 0x10000 + ((ch - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            ch = U'\uFFFD';
        }
        append_utf8(out, ch);
    }
    return out;
}

} // namespace debit_credit
