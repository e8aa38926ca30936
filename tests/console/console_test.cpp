// The console model: attribute rules, windows, cursor, clearing and writing.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/keys.h"
#include "console/pause.h"
#include "tests/support/scripted_host.h"

namespace debit_credit {

namespace {

// One cell the case looks at, in absolute screen coordinates from 1, even when the case writes
// through a window.
struct ExpectedCell {
    int column, row;
    char32_t ch;
    int fg, bg;
    bool blink;
};

// The cells are a sample, often a pair on either side of an edge; those not listed are not
// checked.
struct ConsoleCase {
    const char* name;
    std::function<void()> operations;
    std::vector<ExpectedCell> cells;
    int cursor_x, cursor_y;  // absolute
};

// The expectations count on what a freshly opened console leaves: light grey on black, the whole
// 80x25 screen as window, the cursor at (1, 1).
const std::vector<ConsoleCase> console_cases = {
    {"blinking black on cyan, then the blink ends",
     [] {
         // 128 is 0 mod 16, black, and being 16 or more it blinks; the later 0 is the same black
         // without the blink.
         set_text_color(128);
         set_background(3);
         move_to(1, 1);
         write_text("a");
         set_text_color(0);
         write_text("b");
     },
     {{1, 1, U'a', black, cyan, true}, {2, 1, U'b', black, cyan, false}}, 3, 1},
    {"colour 16 or more blinks with the colour mod 16; background mod 8",
     [] {
         set_text_color(30);
         set_background(12);
         write_text("x");
     },
     {{1, 1, U'x', 14, 4, true}}, 2, 1},
    {"a negative colour stays in the palette",
     [] {
         // 15 is the low four bits of -1 and 5 the low three of -3; the % operator would give -1
         // and -3, outside the palette.
         set_text_color(-1);
         set_background(-3);
         write_text("n");
     },
     {{1, 1, U'n', 15, 5, true}}, 2, 1},
    {"window-relative cursor: (23, 2) in window 10,2-70,6 is absolute (32, 3)",
     [] {
         set_window(10, 2, 70, 6);
         move_to(23, 2);
         write_text("Ж");
     },
     {{32, 3, U'Ж', light_grey, black, false}}, 33, 3},
    {"a position outside the window is ignored",
     [] {
         // The window is 61 columns by 5 rows, so column 62, row 6 and column 0 all miss it. The
         // cursor stays at (5, 2), which is 10 + 5 - 1 = 14 and 2 + 2 - 1 = 3 on the screen.
         set_window(10, 2, 70, 6);
         move_to(5, 2);
         move_to(62, 1);
         move_to(1, 6);
         move_to(0, 1);
         write_text("k");
     },
     {{14, 3, U'k', light_grey, black, false}}, 15, 3},
    {"clear_line_end stops at the window's right edge and keeps the cursor",
     [] {
         // Green is laid over the whole screen first so that cells left alone can be told from
         // cleared ones: the clearing runs from column 59 to 70 of row 4.
         set_background(green);
         clear_window();
         set_window(10, 2, 70, 6);
         set_background(brown);
         move_to(50, 3);
         clear_line_end();
     },
     {{58, 4, U' ', light_grey, green, false}, {59, 4, U' ', light_grey, brown, false},
      {70, 4, U' ', light_grey, brown, false}, {71, 4, U' ', light_grey, green, false}}, 59, 4},
    {"clear_window fills only the window and homes the cursor",
     [] {
         set_window(10, 2, 70, 6);
         set_background(brown);
         // Moved away from the corner so that the homing shows in the cursor check.
         move_to(5, 5);
         clear_window();
     },
     {{10, 2, U' ', light_grey, brown, false}, {70, 6, U' ', light_grey, brown, false},
      {9, 2, U' ', light_grey, black, false}, {10, 7, U' ', light_grey, black, false}}, 10, 2},
    {"a line end goes to column 1 of the next window row",
     [] {
         set_window(10, 2, 70, 6);
         move_to(30, 1);
         write_text("a");
         write_line_end();
         write_text("b");
     },
     {{39, 2, U'a', light_grey, black, false}, {10, 3, U'b', light_grey, black, false}}, 11, 3},
    {"writing past the right edge continues at the window's left on the next row",
     [] {
         // The window is 11 columns wide and its column 10 is screen column 19, so x and y fill 19
         // and 20 and z wraps to column 10.
         set_window(10, 2, 20, 6);
         move_to(10, 1);
         write_text("xyz");
     },
     {{19, 2, U'x', light_grey, black, false}, {20, 2, U'y', light_grey, black, false},
      {10, 3, U'z', light_grey, black, false}, {21, 2, U' ', light_grey, black, false}}, 11, 3},
    {"past the bottom row the window scrolls up one row, the rest of the screen stays",
     [] {
         move_to(1, 1);
         write_text("top");
         set_window(10, 2, 20, 4);
         write_text("first");
         // Window row 3 is the bottom one, screen row 4: the scroll lifts this text to screen row
         // 3, while "first" is lost off the top.
         move_to(1, 3);
         write_text("last");
         // Set just before the scroll, to show that the new bottom row is filled with the current
         // background and not that of the rows above.
         set_background(red);
         write_line_end();
     },
     {{1, 1, U't', light_grey, black, false}, {10, 2, U' ', light_grey, black, false},
      {10, 3, U'l', light_grey, black, false}, {10, 4, U' ', light_grey, red, false},
      {20, 4, U' ', light_grey, red, false}, {21, 4, U' ', light_grey, black, false}}, 10, 4},
    {"writing the bottom-right cell of the screen scrolls the full screen",
     [] {
         move_to(1, 25);
         write_text("z");
         // Filling column 80 scrolls at once, without waiting for another character, so both
         // letters written on row 25 end up on row 24.
         move_to(80, 25);
         write_text("!");
     },
     {{1, 24, U'z', light_grey, black, false}, {80, 24, U'!', light_grey, black, false},
      {1, 25, U' ', light_grey, black, false}}, 1, 25},
    {"an inverted window or one off the screen is refused",
     [] {
         // This window stays in force through the four refusals: (60, 5) still lands on 10 + 59 =
         // 69 and 2 + 4 = 6.
         set_window(10, 2, 70, 6);
         set_window(30, 5, 20, 8);
         set_window(0, 1, 80, 25);
         set_window(1, 1, 81, 25);
         set_window(1, 1, 80, 26);
         move_to(60, 5);
         write_text("w");
     },
     {{69, 6, U'w', light_grey, black, false}}, 70, 6},
    {"integers in decimal without leading blanks",
     [] {
         write_text(0);
         write_text(" ");
         write_text(54);
         write_text(-7);
     },
     {{1, 1, U'0', light_grey, black, false}, {3, 1, U'5', light_grey, black, false},
      {4, 1, U'4', light_grey, black, false}, {5, 1, U'-', light_grey, black, false}}, 7, 1},
    {"characters outside the single-column set become '?'",
     [] {
         // What cannot be shown takes one cell a character: the three bytes of 中 make one '?', as
         // does a lone combining accent. The ё after them proves the count.
         write_text(U'\t');
         write_text("中");
         write_text(U'\u0301');
         write_text("\xff");
         write_text(U'ё');
     },
     {{1, 1, U'?', light_grey, black, false}, {2, 1, U'?', light_grey, black, false},
      {3, 1, U'?', light_grey, black, false}, {4, 1, U'?', light_grey, black, false},
      {5, 1, U'ё', light_grey, black, false}}, 6, 1},
};

TEST(Console, OperationsLeaveTheseCellsAndCursor)
{
    for (const ConsoleCase& c : console_cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        open_console(host, ColorMode::standard_16);
        c.operations();
        for (const ExpectedCell& e : c.cells) {
            const Cell& cell = console_model.screen.at(e.column, e.row);
            EXPECT_EQ(cell, (Cell{e.ch, std::uint8_t(e.fg), std::uint8_t(e.bg), e.blink}))
                << "cell (" << e.column << ", " << e.row << ") has U+" << std::hex << unsigned(cell.ch) << std::dec
                << " fg " << int(cell.fg) << " bg " << int(cell.bg) << " blink " << cell.blink;
        }
        EXPECT_EQ(console_model.cursor_x, c.cursor_x);
        EXPECT_EQ(console_model.cursor_y, c.cursor_y);
    }
}

TEST(Console, RealsAreRoundedAndRightAligned)
{
    struct RealCase {
        double value;
        int width, decimals;
        const char* text;
    };
    // 26 of 54 is 48.148, rounded to 48.15 and padded to six. 2.5 with no decimals gives 2, the
    // tie going to the even digit. A number wider than its width is written whole: 123.5 takes
    // five cells where 2 were asked.
    const RealCase cases[] = {
        {26 * 100 / 54.0, 6, 2, " 48.15"}, {100.0, 6, 2, "100.00"}, {0.0, 6, 2, "  0.00"},
        {1 * 100 / 54.0, 6, 2, "  1.85"},  {2.5, 1, 0, "2"},        {123.456, 2, 1, "123.5"},
    };
    for (const RealCase& c : cases) {
        ScriptedHost host;
        open_console(host, ColorMode::standard_16);
        write_text(c.value, c.width, c.decimals);
        std::string text = c.text;
        EXPECT_EQ(row_text(console_model.screen, 1, 1, int(text.size())), text) << c.value;
        EXPECT_EQ(console_model.cursor_x, int(text.size()) + 1);
    }
}

TEST(Console, APendingCtrlCEndsTheProgramAtTheNextWriteOrKeyRead)
{
    const struct {
        const char* name;
        std::function<void()> operation;
        bool ends;
    } cases[] = {
        {"a string", [] { write_text("x"); }, true},
        {"a character", [] { write_text(U'x'); }, true},
        {"a number", [] { write_text(7); }, true},
        {"a real", [] { write_text(2.5, 6, 2); }, true},
        {"a line end", [] { write_line_end(); }, true},
        {"a key read", [] { read_key(); }, true},
        {"a key read with its scan code", [] { read_key_press(); }, true},
        {"a pause is only cut short", [] { pause_ms(5000); }, false},
        {"a look for keys", [] { key_waiting(); }, false},
        {"dropping the keys", [] { flush_keys(); }, false},
        {"colours, window and cursor",
         [] {
             set_text_color(white);
             set_background(blue);
             set_window(1, 1, 80, 25);
             clear_window();
             clear_line_end();
             move_to(1, 1);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        // The break is due at clock 0, so it is already pending when the operation starts.
        host.break_at = 0;
        host.type("k");  // a key read must not take it before acting on the break
        const int status = run_on(host, c.operation);
        // No time passes whether the operation ends the program or not: even the pause of 5000 ms
        // leaves the clock at 0.
        EXPECT_EQ(host.clock, 0);
        if (c.ends) {
            EXPECT_EQ(status, 255);
            EXPECT_EQ(host.farewell, "^C\n");
            EXPECT_EQ(console_model.screen.at(1, 1).ch, U' ') << "written after the break";
        } else {
            // run_on gives -2 when the operation came back without ending the program.
            EXPECT_EQ(status, -2) << "returned";
            EXPECT_EQ(host.farewell, "");
        }
    }
}

} // namespace

} // namespace debit_credit
