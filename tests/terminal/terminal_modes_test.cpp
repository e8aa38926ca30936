// The modes the program enters in a terminal and how they are given back:
// the bytes written out by hand from the DEC private modes, DECSCUSR and the
// keyboard protocol, and the order of undoing, last entered first.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_modes.h"

namespace debit_credit {
namespace {

enum class Mode { screen, cursor, synchronized, keyboard };

struct ModesCase {
    const char* name;
    std::vector<Mode> modes;  // entered in this order
    CursorRule cursor;        // underline, own shape, hidden
    std::string entering, restoring;
};

TEST(TerminalModes, EnteredInOrderGivenBackLastFirst)
{
    // The alternate screen is given back with its colours reset and cleared first.
    const std::string screen_in = "\x1b[?1049h\x1b[?2004h", screen_out = "\x1b[?2004l\x1b[m\x1b[H\x1b[2J\x1b[?1049l";
    const std::vector<ModesCase> cases = {
        {"the screen alone", {Mode::screen}, {}, screen_in, screen_out},
        {"the screen, then the underline given back as shape 2", {Mode::screen, Mode::cursor}, {true, 2, false},
         screen_in + "\x1b[?25h\x1b[3 q", "\x1b[2 q\x1b[?25h" + screen_out},
        {"the screen, then the underline given back as the terminal's default", {Mode::screen, Mode::cursor},
         {true, 0, false}, screen_in + "\x1b[?25h\x1b[3 q", "\x1b[0 q\x1b[?25h" + screen_out},
        {"the cursor hidden, shown again", {Mode::screen, Mode::cursor}, {false, 0, true}, screen_in + "\x1b[?25l",
         "\x1b[?25h" + screen_out},
        {"everything, as a terminal that answers all", {Mode::cursor, Mode::synchronized, Mode::keyboard, Mode::screen},
         {true, 6, false}, "\x1b[?25h\x1b[3 q\x1b[>1u" + screen_in,
         screen_out + "\x1b[<u\x1b[?2026l\x1b[6 q\x1b[?25h"},
        {"the keyboard protocol, then the screen", {Mode::keyboard, Mode::screen}, {}, "\x1b[>1u" + screen_in,
         screen_out + "\x1b[<u"},
        {"nothing entered", {}, {}, "", ""},
    };
    for (const ModesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EnteredModes modes;
        for (Mode mode : c.modes) {
            if (mode == Mode::screen) add_screen_modes(modes);
            if (mode == Mode::cursor) add_cursor_mode(modes, c.cursor);
            if (mode == Mode::synchronized) add_synchronized_output(modes);
            if (mode == Mode::keyboard) add_keyboard_disambiguation(modes);
        }
        EXPECT_EQ(entering_bytes(modes), c.entering);
        EXPECT_EQ(restoring_bytes(modes), c.restoring);
    }
}

// The list has room for most_entered_modes; a mode past them is left out
// whole, never written beyond the list.
TEST(TerminalModes, AModePastTheListsRoomIsLeftOut)
{
    EnteredModes modes;
    for (int k = 0; k < most_entered_modes; ++k) add_keyboard_disambiguation(modes);
    add_synchronized_output(modes);
    EXPECT_EQ(int(modes.count), most_entered_modes);
    std::string all_popped;
    for (int k = 0; k < most_entered_modes; ++k) all_popped += "\x1b[<u";
    EXPECT_EQ(restoring_bytes(modes), all_popped);
}

} // namespace
} // namespace debit_credit
