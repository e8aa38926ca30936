/*
 * Turns announcements into single lines, with SaidLines carrying from call to call whether the
 * last one still needs its CR LF.
 */
#include "hosts/line_mode.h"

#include <utility>

namespace debit_credit {

std::string announcement_line(SaidLines& said, const Announcement& announcement, Charset charset)
{
    std::string text;
    for (char c : announcement.text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) text += c;
        else if (c == '\n' || c == '\t') text += ' ';
    }
    // end_of_lines clears the flag, so it must run before the flag is set.
    std::string line = end_of_lines(said) + encode_text(charset, text);
    said.open = true;
    return line;
}

std::string end_of_lines(SaidLines& said) { return std::exchange(said.open, false) ? "\r\n" : ""; }

} // namespace debit_credit
