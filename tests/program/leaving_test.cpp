// What the program sends when it is left with Esc: the cleared screen only
// where erasing takes the background, and then what gives the terminal back.
// Without that (GNU screen) the blanks would be thrown away with the
// alternate screen at once.

#include <string>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"

namespace debit_credit {

namespace {

TEST(Leaving, EscSendsOnlyWhatGivesTheTerminalBack)
{
    // The cursor shown again (the silent pseudo-terminal got it hidden), bracketed paste off, the
    // screen cleared in the terminal's own colours, the main screen back.
    const std::string restoring = "\x1b[?25h\x1b[?2004l\x1b[m\x1b[H\x1b[2J\x1b[?1049l";
    const struct {
        const char* term;
        bool cleared_first;  // the screen cleared in the drill's black first, by erasing lines
    } cases[] = {
        {"screen", false},
        {"screen-256color", false},
        {"xterm-256color", true},
        {"xterm", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        PtySession session({}, 25, 80, c.term);
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000)) << session.view.dump();
        session.pump(100);
        const std::size_t before = session.output.size();
        session.send("\x1b");
        ASSERT_TRUE(session.wait_exit(3000));
        EXPECT_EQ(status_text(session.status), status_text(0));
        const std::string sent = session.output.substr(before);
        ASSERT_TRUE(sent.ends_with(restoring)) << testing::PrintToString(sent);
        const std::string cleared = sent.substr(0, sent.size() - restoring.size());
        if (c.cleared_first) {
            EXPECT_TRUE(cleared.starts_with("\x1b[H\x1b[48;5;16m\x1b[K\n")) << testing::PrintToString(cleared);
            EXPECT_EQ(cleared.find(' '), std::string::npos) << "erased, not painted with blanks";
        } else {
            EXPECT_EQ(cleared, "") << cleared.size() << " bytes thrown away with the alternate screen";
        }
    }
}

} // namespace

} // namespace debit_credit
