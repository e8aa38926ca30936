#include "hosts/line_mode.h"

namespace debit_credit {

std::string announcement_line(const Announcement& announcement, Charset charset)
{
    std::string text;
    for (char c : announcement.text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) text += c;
        else if (c == '\n' || c == '\t') text += ' ';
    }
    return encode_text(charset, text) + "\r\n";
}

} // namespace debit_credit
