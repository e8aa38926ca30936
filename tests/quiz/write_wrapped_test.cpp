// write_wrapped: breaking a text between two columns.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "quiz/write_wrapped.h"
#include "tests/support/scripted_host.h"

namespace debit_credit {

namespace {

// Each case draws one text with write_wrapped on a scripted console, and its expected Line pieces
// are painted onto a blank Painter screen at their own columns and rows. The two whole screens are
// then compared, so a character too many, a missing blank or a wrong colour fails a case as surely
// as a wrong break.
struct Line {
    int column, row;
    std::string text;
};

struct WrapCase {
    const char* name;
    int x0, y, xmax;
    std::string text;
    std::vector<Line> lines;
};

TEST(WriteWrapped, BreaksAtBlanksWithinTheColumns)
{
    // Rows after the first start two columns further right, so they hold two characters fewer:
    // columns 5 to 14 take 10 letters, then 7 to 14 take 8. A blank at a break stays at the end of
    // the upper row.
    const WrapCase cases[] = {
        {"a text that fits stays on one row", 16, 11, 64, "Оплачены счета поставщиков из кассы (счет 60)",
         {{16, 11, "Оплачены счета поставщиков из кассы (счет 60)"}}},
        {"exactly the width fits", 1, 1, 5, "ab cd", {{1, 1, "ab cd"}}},
        {"60 characters between columns 19 and 61", 19, 11, 61,
         "alpha bravo charl delta echoo foxtr golfs hotel india julies",
         {{19, 11, "alpha bravo charl delta echoo foxtr golfs "}, {21, 12, "hotel india julies"}}},
        {"a remainder of one character", 1, 1, 10, "abcd efgh x", {{1, 1, "abcd efgh "}, {3, 2, "x"}}},
        {"a word longer than the line breaks at the limit", 5, 3, 14, "abcdefghijklmnopqrstuvwxyz",
         {{5, 3, "abcdefghij"}, {7, 4, "klmnopqr"}, {7, 5, "stuvwxyz"}}},
        {"the search for a blank stays on its own line", 1, 1, 5, "ab cdefghijkl",
         {{1, 1, "ab "}, {3, 2, "cde"}, {3, 3, "fgh"}, {3, 4, "ijk"}, {3, 5, "l"}}},
        {"Cyrillic counts characters, not bytes", 1, 1, 8, "Дебет Кредит", {{1, 1, "Дебет "}, {3, 2, "Кредит"}}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        open_console(host, ColorMode::standard_16);
        set_background(light_grey);
        set_text_color(red);
        write_wrapped(c.x0, c.y, c.xmax, c.text);
        Painter want;
        for (const Line& line : c.lines) want.text(line.column, line.row, line.text, red, light_grey);
        // The blank that ends a piece counts here, because it is painted on light grey.
        EXPECT_EQ(screen_differences(want.screen, console_model.screen), "");
    }
}

} // namespace

} // namespace debit_credit
