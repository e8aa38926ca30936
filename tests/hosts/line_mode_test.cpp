// An announcement as the line mode writes it, and which of the system's
// terminals get that mode by themselves.

#include <gtest/gtest.h>

#include "hosts/line_mode.h"
#include "hosts/posix/terminfo_file.h"
#include "terminal/terminal_traits.h"

namespace debit_credit {
namespace {

TEST(LineMode, AnnouncementsAsLines)
{
    const struct {
        const char* text;
        Charset charset;
        std::string line;  // after a line before it
    } cases[] = {
        {"Вопрос 3 из 54.", Charset::utf8, "\r\nВопрос 3 из 54."},
        {"Вопрос 3 из 54.", Charset::koi8_r, "\r\n\xf7\xcf\xd0\xd2\xcf\xd3 3 \xc9\xda 54."},
        // Sets without them get look-alikes.
        {"«стрелка вправо» — выход.", Charset::koi8_r, "\r\n\"\xd3\xd4\xd2\xc5\xcc\xcb\xc1 \xd7\xd0\xd2\xc1\xd7\xcf\" - \xd7\xd9\xc8\xcf\xc4."},
        // No control character reaches the terminal, however the text came by it.
        {"a\x1b[2Jb\r\nc\td\x7f", Charset::utf8, "\r\na[2Jb c d"},
    };
    for (const auto& c : cases) {
        SaidLines said;
        const Announcement before{AnnouncementKind::title, "Т"};
        EXPECT_EQ(announcement_line(said, before, Charset::utf8), "Т") << "the first line starts where the cursor is";
        EXPECT_EQ(announcement_line(said, {AnnouncementKind::notice, c.text}, c.charset), c.line) << c.text;
        EXPECT_EQ(end_of_lines(said), "\r\n") << "the last line is ended on the way out";
        EXPECT_EQ(end_of_lines(said), "") << "once";
    }
    SaidLines none;
    EXPECT_EQ(end_of_lines(none), "") << "nothing said, nothing to end";
}

// The system's own entries, where ncurses-base installed them.
TEST(LineMode, TheSystemsTerminalsWithoutCup)
{
    for (const char* term : {"dumb", "xterm", "linux", "vt100"}) {
        const std::optional<TerminfoFacts> entry = read_terminfo(term);
        if (!entry) {
            ADD_FAILURE() << "no terminfo entry for " << term << " (ncurses-base)";
            continue;
        }
        EXPECT_EQ(entry->cursor_address, std::string(term) != "dumb") << term;
        EXPECT_EQ(places_cursor(term, entry), std::string(term) != "dumb") << term;
    }
}

} // namespace
} // namespace debit_credit
