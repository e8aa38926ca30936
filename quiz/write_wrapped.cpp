#include "quiz/write_wrapped.h"

#include <string>

#include "terminal/utf8.h"
#include "console/console.h"

namespace debit_credit {

namespace {

// Characters first..last, 1-based and inclusive.
void write_characters(const std::u32string& text, int first, int last)
{
    for (int k = first; k <= last; ++k) write_text(text[k - 1]);
}

} // namespace

void write_wrapped(int x0, int y, int xmax, std::string_view utf8)
{
    const std::u32string text = decode_utf8(utf8);
    const int length = static_cast<int>(text.size());
    int i = 1, x = x0, row = y;
    while (length - i > xmax - x) {
        const int limit = i + (xmax - x);  // the character that lands on column xmax
        int j = limit;
        while (j >= i && text[j - 1] != U' ') --j;
        if (j < i) j = limit;  // no blank on this line: break inside the word
        if (j < i) j = i;      // a line narrower than one column still takes a character
        move_to(x, row);
        write_characters(text, i, j);
        i = j + 1;
        ++row;
        x = x0 + 2;
    }
    if (i <= length) {
        move_to(x, row);
        write_characters(text, i, length);
    }
}

} // namespace debit_credit
