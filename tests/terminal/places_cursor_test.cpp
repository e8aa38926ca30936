// Which terminals get the line mode by themselves: cup read from a compiled
// terminfo entry, and the rule over it and TERM.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "terminal/terminal_traits.h"
#include "terminal/terminfo.h"

namespace debit_credit {
namespace {

// A legacy entry with `strings` string offsets, cup's (the 11th) `cup`, the
// table of strings left out (only the offsets are read).
std::string entry_with_strings(int strings, int cup)
{
    std::string bytes;
    auto put16 = [&bytes](int v) { bytes += char(v & 255), bytes += char(v >> 8 & 255); };
    const std::string names = "t|test";
    put16(0432), put16(int(names.size()) + 1), put16(3), put16(1), put16(strings), put16(0);
    bytes += names + '\0';
    bytes += std::string(3, '\0');  // three booleans: the one number then starts on an even byte, 22
    put16(80);
    for (int k = 0; k < strings; ++k) put16(k == 10 ? cup : 0xFFFF);
    return bytes;
}

TEST(PlacesCursor, CupInACompiledEntry)
{
    const struct {
        const char* what;
        std::string bytes;
        bool cup;
    } cases[] = {
        {"cup at offset 0", entry_with_strings(20, 0), true},
        {"cup absent", entry_with_strings(20, 0xFFFF), false},
        {"cup cancelled", entry_with_strings(20, 0xFFFE), false},
        {"ten strings: cup is not among them", entry_with_strings(10, 0), false},
        {"eleven, the last cup", entry_with_strings(11, 5), true},
        {"cut short inside cup's offset", entry_with_strings(20, 0).substr(0, 24 + 2 * 10 + 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TerminfoFacts> facts = parse_terminfo(c.bytes);
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->cursor_address, c.cup);
    }
}

TEST(PlacesCursor, ByTermAndEntry)
{
    const TerminfoFacts with_cup{true, 256, true}, without_cup{false, -1, false};
    const struct {
        const char* term;
        std::optional<TerminfoFacts> entry;
        bool places;
    } cases[] = {
        {"xterm-256color", with_cup, true},
        {"dumb", std::nullopt, false},
        {"dumb", with_cup, false},
        {"glasstty", without_cup, false},
        {"no-such-terminal", std::nullopt, true},
        {"", std::nullopt, true},
    };
    for (const auto& c : cases) EXPECT_EQ(places_cursor(c.term, c.entry), c.places) << "TERM=" << c.term;
}

} // namespace
} // namespace debit_credit
