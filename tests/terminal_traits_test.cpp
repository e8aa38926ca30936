// What the program makes of the terminal: colours and background erase from
// TERM, COLORTERM, the terminfo entry and the terminal's answer, and the
// terminfo files themselves.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "terminal/terminal_traits.h"
#include "terminal/terminfo.h"

namespace {

// Feeds tables of terminal names and terminfo facts to the functions that choose a colour mode and
// background erase, then checks how the facts themselves are read. The tests of the two choices
// pass their facts in by hand, so they touch no files and no environment. Reading is tested on the
// installed entries, and on small entries built by entry_bytes, first in memory and then in a
// temporary folder. That last test changes TERMINFO for the whole process, so it has to put it
// back for other callers of read_terminfo.
const std::optional<TerminfoFacts> no_entry;
// A missing entry and an entry without colours are different inputs: no_entry is an empty
// optional, while none is an entry that was found and gives no colour count, hence -1.
const TerminfoFacts eight{true, 8}, many{true, 256}, none{false, -1}, direct{true, 1 << 24};

// The same facts can give different modes, because a known name outranks its entry: eight gives
// 256 colours for xterm but 16 for someterm. A name can also outrank the environment and the
// answer: linux stays at 16 with truecolor set and confirmed.
TEST(TerminalTraits, ColourModeForEachTerminal)
{
    const ColorMode c16 = ColorMode::standard_16, c256 = ColorMode::indexed_256, rgb = ColorMode::true_color;
    const struct {
        const char* term;
        const char* colorterm;
        std::optional<TerminfoFacts> entry;
        bool confirmed;  // the terminal answered that it draws true colour
        ColorMode mode;
    } cases[] = {
        // 256 colours wherever they are drawn, whatever the entry says.
        {"xterm", "", eight, false, c256},
        {"xterm-256color", "", many, false, c256},
        {"putty", "", eight, false, c256},
        {"screen", "", eight, false, c256},
        {"screen.xterm-256color", "", many, false, c256},
        {"mlterm", "", eight, false, c256},
        {"rxvt-unicode", "", eight, false, c256},
        {"xterm-kitty", "", no_entry, false, c256},
        {"alacritty", "", no_entry, false, c256},
        {"tmux", "", eight, false, c256},
        {"tmux-256color", "", many, false, c256},
        {"xterm-color", "", eight, false, c256},
        // True colour where it is said or confirmed.
        {"xterm-256color", "truecolor", many, false, rgb},
        {"xterm", "24bit", eight, false, rgb},
        {"xterm-kitty", "", no_entry, true, rgb},
        {"xterm-direct", "", direct, false, rgb},
        {"tmux-256color", "truecolor", many, false, rgb},
        {"xterm", "yes", eight, false, c256},  // no promise of 24 bits
        // GNU screen does not pass 24-bit colour on, whatever the environment it inherited says.
        {"screen", "truecolor", eight, false, c256},
        {"screen-256color", "", many, true, c256},
        // The 16 standard colours where they are right.
        {"linux", "", eight, false, c16},
        {"linux", "truecolor", eight, true, c16},  // the PC palette is exact there
        {"vt100", "", none, false, c16},
        {"vt220", "", none, false, c16},
        {"ansi", "", eight, false, c16},
        {"dumb", "", none, false, c16},
        {"", "", no_entry, false, c16},
        {"xterm-16color", "", TerminfoFacts{true, 16}, false, c16},
        {"xterm-mono", "", none, false, c16},
        {"putty-m", "", none, false, c16},  // -m: monochrome, though putty draws 256
        {"screen.linux", "", eight, false, c16},  // screen on the Linux console
        // Unknown names: the entry decides; without one, 256.
        {"someterm", "", many, false, c256},
        {"someterm", "", eight, false, c16},
        {"someterm", "", direct, false, rgb},
        {"someterm", "", no_entry, false, c256},
        {"someterm-256color", "", no_entry, false, c256},
        {"\x1b[31m;;\xff", "", no_entry, false, c256},
        {"vt", "", no_entry, false, c256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("TERM=") + c.term + " COLORTERM=" + c.colorterm + (c.confirmed ? ", confirmed" : ""));
        EXPECT_EQ(choose_color_mode(c.term, c.colorterm, c.entry, c.confirmed), c.mode);
    }
    // A name of 100000 letters matches no known terminal and has no entry, so it must end at 256
    // colours like any other unknown name, whatever its length.
    const std::string long_term(100000, 'x');
    EXPECT_EQ(choose_color_mode(long_term, "", no_entry, false), c256);
}

TEST(TerminalTraits, BackgroundEraseFromTheEntryElseEverywhereButScreen)
{
    // Where there is an entry its flag is the expected result, so screen and screen-bce differ.
    // Without one the name decides, and an empty name still counts as erasing.
    const struct {
        const char* term;
        std::optional<TerminfoFacts> entry;
        bool erase;
    } cases[] = {
        {"screen", TerminfoFacts{false, 8}, false},
        {"screen-bce", TerminfoFacts{true, 8}, true},
        {"xterm", TerminfoFacts{true, 8}, true},
        {"tmux-256color", TerminfoFacts{false, 256}, false},
        {"screen", no_entry, false},
        {"screen.xterm-256color", no_entry, false},
        {"xterm-kitty", no_entry, true},
        {"", no_entry, true},
    };
    for (const auto& c : cases) EXPECT_EQ(choose_background_erase(c.term, c.entry), c.erase) << c.term;
}

// The system's own compiled entries, in both formats (xterm-direct needs 32-bit numbers).
TEST(Terminfo, ReadsTheSystemsEntries)
{
    // These rows need the named entries installed on the machine running the test.
    const struct {
        const char* term;
        bool erase;
        int colors;
    } cases[] = {
        {"screen", false, 8}, {"screen-bce", true, 8},       {"xterm", true, 8},
        {"xterm-256color", true, 256}, {"xterm-direct", true, 1 << 24}, {"vt100", false, -1},
    };
    for (const auto& c : cases) {
        std::optional<TerminfoFacts> facts = read_terminfo(c.term);
        // Must stop the test on a missing entry, since the next lines dereference facts.
        ASSERT_TRUE(facts) << c.term;
        EXPECT_EQ(facts->background_erase, c.erase) << c.term;
        EXPECT_EQ(facts->colors, c.colors) << c.term;
    }
    EXPECT_FALSE(read_terminfo("no-such-terminal"));
}

// Builds a compiled entry holding only names, booleans and numbers; both string counts are 0. The
// flag is boolean 28 and the colour count number 13, so an entry with 10 booleans and 5 numbers
// contains neither, whatever bce and colors say.
std::string entry_bytes(int magic, int booleans, int numbers, bool bce, int colors)
{
    std::string bytes;
    // Low byte first: 0432 is 0x011A and is written as 1A 01.
    auto put16 = [&bytes](int v) { bytes += char(v & 255), bytes += char(v >> 8 & 255); };
    const std::string names = "test|a test entry";
    // Six 16-bit values make a 12-byte header, which is why a cut at 11 bytes leaves it
    // incomplete. The size of the names includes their closing zero: 17 + 1 = 18.
    put16(magic), put16(int(names.size()) + 1), put16(booleans), put16(numbers), put16(0), put16(0);
    bytes += names + '\0';
    for (int k = 0; k < booleans; ++k) bytes += char(k == 28 && bce);
    // Numbers start at an even offset. With 30 booleans they start at 12 + 18 + 30 = 60, so no
    // padding is added; an odd count would need one byte.
    if (bytes.size() % 2) bytes += '\0';
    for (int k = 0; k < numbers; ++k) {
        const int v = k == 13 ? colors : -1;
        put16(v);
        // The wider format adds a high half to each number: 1 << 24 becomes 0, then 256. An absent
        // number stays -1 with FFFF in both halves.
        if (magic == 01036) put16(v < 0 ? 0xFFFF : v >> 16);
    }
    return bytes;
}

TEST(Terminfo, ParsesOnlyWhatIsAnEntry)
{
    const struct {
        const char* what;
        std::string bytes;
        // Empty when the bytes must be refused outright; {false, -1} when the entry is valid but
        // too short to hold either fact.
        std::optional<TerminfoFacts> facts;
    } cases[] = {
        {"16-bit numbers", entry_bytes(0432, 30, 15, true, 256), TerminfoFacts{true, 256}},
        {"32-bit numbers", entry_bytes(01036, 30, 15, false, 1 << 24), TerminfoFacts{false, 1 << 24}},
        {"too few booleans and numbers to say", entry_bytes(0432, 10, 5, true, 8), TerminfoFacts{false, -1}},
        {"empty", "", std::nullopt},
        {"a header cut short", entry_bytes(0432, 30, 15, true, 8).substr(0, 11), std::nullopt},
        {"numbers cut short", entry_bytes(0432, 30, 15, true, 8).substr(0, 70), std::nullopt},
        {"another magic", entry_bytes(0433, 30, 15, true, 8), std::nullopt},
        {"a negative count", entry_bytes(0432, 0x8000, 15, true, 8), std::nullopt},
        {"text", "xterm|xterm terminal emulator,\n\tbce, colors#8,\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<TerminfoFacts> facts = parse_terminfo(c.bytes);
        // Comparing presence first makes it enough to test facts below before dereferencing both.
        ASSERT_EQ(facts.has_value(), c.facts.has_value());
        if (facts) {
            EXPECT_EQ(facts->background_erase, c.facts->background_erase);
            EXPECT_EQ(facts->colors, c.facts->colors);
        }
    }
}

// $TERMINFO first, a folder named by the letter's code as well, and no name that leaves the folder.
TEST(Terminfo, LooksWhereTerminalLibrariesLook)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("terminfo-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "x");
    std::filesystem::create_directories(root / "71");  // 'q'
    // 88 colours without erase differs from the 8 with erase expected of the system's xterm, so
    // the result shows which file was read. The temporary stream closes at the end of the
    // statement, so the file is complete before it is read.
    std::ofstream(root / "x" / "xterm", std::ios::binary) << entry_bytes(0432, 30, 15, false, 88);
    std::ofstream(root / "71" / "qterm", std::ios::binary) << entry_bytes(0432, 30, 15, true, 99);
    std::ofstream(root / "x" / "xbig", std::ios::binary) << std::string(1 << 20, '\x1a');
    const char* saved = std::getenv("TERMINFO");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string saved_value = saved ? saved : "";
    setenv("TERMINFO", root.c_str(), 1);
    std::optional<TerminfoFacts> xterm = read_terminfo("xterm"), qterm = read_terminfo("qterm");
    // EXPECT rather than ASSERT from here on: an early return would skip restoring TERMINFO and
    // removing the folder.
    EXPECT_TRUE(xterm && xterm->colors == 88 && !xterm->background_erase) << "$TERMINFO before the system's";
    EXPECT_TRUE(qterm && qterm->colors == 99);
    EXPECT_FALSE(read_terminfo("xbig"));
    for (const char* bad : {"../x/xterm", "x/xterm", "", ".", "..", "xterm\n"}) EXPECT_FALSE(read_terminfo(bad)) << bad;
    // A variable that was unset is removed again, not left set to an empty string.
    if (saved) setenv("TERMINFO", saved_value.c_str(), 1); else unsetenv("TERMINFO");
    std::filesystem::remove_all(root);
}

} // namespace
