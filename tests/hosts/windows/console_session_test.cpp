// The Windows console host's session rules, as plain data: whose console it
// is, where it sets the cursor's shape, the time shared out on a closed window.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/results_file.h"
#include "hosts/windows/console_session.h"

namespace debit_credit {

namespace {

TEST(ConsoleSession, ADoubleClickedProgramIsAloneOnItsConsole)
{
    constexpr std::uint32_t self = 4242;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> attached;
        bool own;
    };
    const std::vector<Case> cases = {
        {"started by a double-click: only this process", {self}, true},
        {"started from cmd.exe: the shell is there too", {self, 1000}, false},
        {"the shell listed first", {1000, self}, false},
        {"a console shared with a parent and a pager", {self, 1000, 1001}, false},
        {"the list could not be read", {}, false},
        {"a list without this process", {1000}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(console_is_own(c.attached, self), c.own) << c.name;
}

TEST(ConsoleSession, TheCursorShapeWhereTheConsoleTakesIt)
{
    struct Case {
        const char* name;
        std::uint32_t build;
        bool windows_terminal, shaped;
    };
    const std::vector<Case> cases = {
        {"Windows 10 1703", 15063, false, false},
        {"Windows 10 1803", 17134, false, false},
        {"Windows 10 1809", 17763, false, true},
        {"Windows 11", 22631, false, true},
        {"Windows Terminal on an older build", 15063, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(console_takes_cursor_shape(c.build, c.windows_terminal), c.shaped) << c.name;
}

TEST(ConsoleSession, AClosedWindowLeavesTheResultsLineItsTimeWithinTheSystemsGrace)
{
    struct Case {
        const char* name;
        long long elapsed_ms;  // since the system called the handler
        int lock_wait_ms, handler_wait_ms;
    };
    const std::vector<Case> cases = {
        {"at once", 0, 3250, 4750},
        {"a second later", 1000, 2250, 3750},
        {"the lock's share used up", 3250, 0, 1500},
        {"late: one try, no wait", 4000, 0, 750},
        {"past the grace", 6000, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(close_lock_wait_ms(c.elapsed_ms), c.lock_wait_ms) << c.name;
        EXPECT_EQ(close_handler_wait_ms(c.elapsed_ms), c.handler_wait_ms) << c.name;
    }
    // The wait and the write after it end before the handler gives up, which is before the system's hard stop.
    for (long long elapsed = 0; elapsed <= close_grace_ms; elapsed += 250) {
        if (close_lock_wait_ms(elapsed) > 0) {
            EXPECT_LE(close_lock_wait_ms(elapsed) + close_reserve_ms, close_handler_wait_ms(elapsed)) << elapsed;
        }
        if (close_handler_wait_ms(elapsed) > 0) {
            EXPECT_EQ(elapsed + close_handler_wait_ms(elapsed), close_grace_ms - close_margin_ms) << elapsed;
        }
    }
    // The wait of an ordinary end would alone outlast the grace: this path needs its own.
    EXPECT_GE(lock_wait_ms, close_grace_ms);
}

} // namespace

} // namespace debit_credit
