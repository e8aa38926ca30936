// In a KOI8-R locale the bytes 0x80-0x9F are characters (░ ≤ ² · ÷): typed
// on the title screen they start no control string, and the Esc after them
// ends the drill at once.

#include <gtest/gtest.h>

#include "terminal/charset.h"
#include "tests/support/pty_session.h"
#include "tests/support/test_locales.h"

namespace debit_credit {

namespace {

TEST(Koi8Keys, EscAfterALetterAtC1EndsTheDrill)
{
    const std::string& locales = test_locale_path();
    ASSERT_NE(locales, "") << "localedef (Debian's locales) could not compile the test locales";
    for (const char* typed : {"\x90x", "\x98", "\x9d\x9e\x9f"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(typed)));
        PtyLaunch launch;
        launch.environment = {"LOCPATH=" + locales, "LC_ALL=ru_RU.KOI8-R"};
        PtySession session({}, 25, 80, "xterm-256color", launch);
        const std::string prompt = encode_text(Charset::koi8_r, "Нажмите клавишу");
        ASSERT_TRUE(session.wait_for([&](const VtermView&) { return session.output.find(prompt) != std::string::npos; }, 5000))
            << session.output;
        session.send(typed);
        session.pump(100);  // the Esc in a read of its own, as a key press
        session.send("\x1b");
        ASSERT_TRUE(session.wait_exit(2000)) << "the Esc was swallowed";
        EXPECT_EQ(status_text(session.status), status_text(0));
    }
}

} // namespace

} // namespace debit_credit
