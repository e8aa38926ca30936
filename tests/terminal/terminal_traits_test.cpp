// What the program makes of the terminal: colours and background erase from
// TERM, COLORTERM, the terminfo entry and the terminal's answer, and the
// terminfo files themselves.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "terminal/terminal_traits.h"
#include "terminal/terminfo.h"
#include "hosts/posix/terminfo_file.h"

namespace debit_credit {

namespace {

const std::optional<TerminfoFacts> no_entry;
// Each is background erase, then colours. A count of -1 means the entry states none, and 1 << 24
// stands for direct colour.
const TerminfoFacts eight{true, 8}, many{true, 256}, none{false, -1}, direct{true, 1 << 24};

TEST(TerminalTraits, ColourModeForEachTerminal)
{
    const ColorMode c16 = ColorMode::standard_16, c256 = ColorMode::indexed_256, rgb = ColorMode::true_color;
    // The rows also fix which source wins. A known name outweighs its entry, so xterm with 8
    // colours still gets 256, while for someterm the entry's 8 gives 16. The linux and screen
    // names outweigh even COLORTERM and the terminal's own answer.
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
        {"foot", "", eight, false, c256},
        {"foot-extra", "", eight, false, c256},
        {"wezterm", "", eight, false, c256},
        {"ghostty", "", eight, false, c256},
        {"konsole", "", eight, false, c256},
        {"vte", "", eight, false, c256},
        {"mintty", "", eight, false, c256},
        {"contour", "", eight, false, c256},
        {"zutty", "", eight, false, c256},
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
        {"vt52", "", many, false, c16},
        {"cygwin", "", many, false, c16},
        {"pcansi", "", many, false, c16},
        {"cons25", "", many, false, c16},
        {"sun", "", many, false, c16},
        {"wsvt25", "", many, false, c16},
        {"hurd", "", many, false, c16},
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
    // TERM may be of any length. This one matches no known name and has no entry, so it ends like
    // someterm, at 256.
    const std::string long_term(100000, 'x');
    EXPECT_EQ(choose_color_mode(long_term, "", no_entry, false), c256);
}

TEST(TerminalTraits, BackgroundEraseFromTheEntryElseEverywhereButScreen)
{
    // An entry decides whenever there is one, even for tmux-256color. Only without one does the
    // name count, and then screen.xterm-256color is treated as screen.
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
    // These rows need the machine's terminfo database to hold the named entries. vt100 states no
    // colours, which reads as -1.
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
        // Must stop here on failure, because the lines below dereference the result.
        ASSERT_TRUE(facts) << c.term;
        EXPECT_EQ(facts->background_erase, c.erase) << c.term;
        EXPECT_EQ(facts->colors, c.colors) << c.term;
    }
    EXPECT_FALSE(read_terminfo("no-such-terminal"));
}

// Builds a compiled terminfo entry in memory: a header of six 16-bit numbers, the names, the
// booleans, then the numbers. It has no strings, so the last two header fields are 0.
std::string entry_bytes(int magic, int booleans, int numbers, bool bce, int colors)
{
    std::string bytes;
    // Low byte first, as the format demands: 300 becomes 44, 1.
    auto put16 = [&bytes](int v) { bytes += char(v & 255), bytes += char(v >> 8 & 255); };
    const std::string names = "test|a test entry";
    // The name size counts the closing NUL, so these 17 characters are stored as 18 and the
    // booleans start at 12 + 18 = 30.
    put16(magic), put16(int(names.size()) + 1), put16(booleans), put16(numbers), put16(0), put16(0);
    bytes += names + '\0';
    // Background erase is at index 28. With 28 booleans or fewer the loop never gets there and bce
    // has no effect.
    for (int k = 0; k < booleans; ++k) bytes += char(k == 28 && bce);
    // Numbers start at an even offset. With 30 booleans they start at 60 and need no padding; with
    // 29 the length is 59 and one byte is added.
    if (bytes.size() % 2) bytes += '\0';
    for (int k = 0; k < numbers; ++k) {
        // Colours are the number at index 13; the others are -1, which means absent. Given only 5
        // numbers, the entry says nothing of colours.
        const int v = k == 13 ? colors : -1;
        put16(v);
        // In the 32-bit format the high half follows the low one. 1 << 24 gives 0 and then 256; a
        // negative value is all ones in both halves.
        if (magic == 01036) put16(v < 0 ? 0xFFFF : v >> 16);
    }
    return bytes;
}

// Every boolean set, the first number (right after them, no padding) 1.
std::string entry_28_booleans()
{
    std::string bytes = entry_bytes(0432, 28, 15, true, 8);
    // Byte 2 is the low byte of the name size, 18 here, which puts the booleans at 30.
    const std::size_t booleans_at = 12 + std::size_t(static_cast<unsigned char>(bytes[2]));
    for (std::size_t k = 0; k < 28; ++k) bytes[booleans_at + k] = 1;
    const std::size_t numbers_at = booleans_at + 28;
    // The numbers start at 58, which is even, so no padding separates them from the booleans. A
    // parser that looked for a 29th boolean without checking the count would read the 1 set below
    // as background erase.
    EXPECT_EQ(numbers_at % 2, 0u);
    bytes[numbers_at] = 1, bytes[numbers_at + 1] = 0;
    return bytes;
}

TEST(Terminfo, ParsesOnlyWhatIsAnEntry)
{
    // Lengths matter in the cut rows: the full entry has its numbers at 60 to 89, so 70 bytes hold
    // only five of the fifteen, and 11 bytes are one short of the header. 0x8000 is negative when
    // read as a signed 16-bit count.
    const struct {
        const char* what;
        std::string bytes;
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
        // bce is the 29th boolean: 28 do not reach it, whatever the byte after them holds.
        {"28 booleans, all set, then a number 1", entry_28_booleans(), TerminfoFacts{false, 8}},
        {"29 booleans, bce the last", entry_bytes(0432, 29, 15, true, 8), TerminfoFacts{true, 8}},
        {"text", "xterm|xterm terminal emulator,\n\tbce, colors#8,\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<TerminfoFacts> facts = parse_terminfo(c.bytes);
        // Once presence agrees, a value on one side means a value on both, so the comparisons
        // below can dereference either.
        ASSERT_EQ(facts.has_value(), c.facts.has_value());
        if (facts) {
            EXPECT_EQ(facts->background_erase, c.facts->background_erase);
            EXPECT_EQ(facts->colors, c.facts->colors);
        }
    }
}

// An environment variable set (or unset, for nullptr) for as long as it lives.
struct ScopedVariable {
    std::string name, before;
    // Tells a variable that was unset from one set to an empty string, so each is put back as it
    // was.
    bool had;
    ScopedVariable(const char* variable, const char* value) : name(variable)
    {
        const char* old = std::getenv(variable);
        had = old != nullptr;
        // Copied before the variable is changed, because the pointer from getenv may not outlive
        // setenv or unsetenv.
        if (had) before = old;
        if (value) setenv(variable, value, 1); else unsetenv(variable);
    }
    ~ScopedVariable()
    {
        if (had) setenv(name.c_str(), before.c_str(), 1); else unsetenv(name.c_str());
    }
};

// Gives each test an empty folder tree of its own in the temporary directory.
struct TerminfoFolders : testing::Test {
    // The process id keeps test processes running side by side out of each other's folders. Tests
    // within one process share the path, so each must clear it when done.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("terminfo-test-" + std::to_string(getpid()));
    void SetUp() override { std::filesystem::create_directories(root); }
    // Removes links themselves and not what they point to, so links to devices are no danger to
    // the devices.
    void TearDown() override { std::filesystem::remove_all(root); }

    // An entry saying `colors` at <root>/<folder>/<subfolder>/<name>.
    void plant(const std::string& folder, const std::string& subfolder, const std::string& name, int colors)
    {
        std::filesystem::create_directories(root / folder / subfolder);
        // The stream is a temporary and closes at the end of this statement, so the entry is
        // complete on disk when plant() returns.
        std::ofstream(root / folder / subfolder / name, std::ios::binary) << entry_bytes(0432, 30, 15, false, colors);
    }
    std::string in_root(const std::string& folder) const { return (root / folder).string(); }
};

// The colours of the entry read_terminfo finds for `term`, in a child process
// given two seconds: -2 for none found, -3 when the lookup did not come back.
int colors_found_in_time(const char* term)
{
    // A lookup that blocks would hang the whole test program; in a child it can be killed instead.
    const pid_t child = fork();
    if (child == 0) {
        std::optional<TerminfoFacts> facts = read_terminfo(term);
        // _exit leaves out the exit handlers and buffered output inherited from the test program.
        // An exit status has only eight bits and 126 stands for no entry, so the planted counts
        // must be below 126 to be told apart.
        _exit(facts ? (facts->colors & 0x7f) : 126);
    }
    for (int waited_ms = 0; waited_ms < 2000; waited_ms += 10) {
        int status = 0;
        // With WNOHANG the call returns at once, giving 0 while the child still runs; it is asked
        // every 10 ms. A child ended by a signal counts as not having come back.
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? (WEXITSTATUS(status) == 126 ? -2 : WEXITSTATUS(status)) : -3;
        usleep(10000);
    }
    kill(child, SIGKILL);
    // Collects the killed child so that it does not remain as a zombie.
    waitpid(child, nullptr, 0);
    return -3;
}

// $TERMINFO, then ~/.terminfo, then each folder of $TERMINFO_DIRS in its
// order; a folder named by the letter's code as well; no name that leaves the folder.
TEST_F(TerminfoFolders, LooksWhereTerminalLibrariesLookInTheirOrder)
{
    // Each planted entry has its own colour count, so the count that comes back tells which file
    // was read.
    plant("terminfo", "x", "xterm", 88);
    // 71 is the code of 'q' in hexadecimal.
    plant("terminfo", "71", "qterm", 99);  // 'q'
    plant("home/.terminfo", "h", "hterm", 11);
    // dterm is also in dirs1, and eterm is in both dirs1 and dirs2. Only the right order of search
    // gives 12 and 22.
    plant("home/.terminfo", "d", "dterm", 12);
    plant("dirs1", "d", "dterm", 21);
    plant("dirs1", "e", "eterm", 22);
    plant("dirs2", "e", "eterm", 31);
    plant("dirs2", "f", "fterm", 32);
    std::filesystem::create_directories(root / "terminfo" / "x");
    // One MiB under a name that no other planted folder holds, so passing it over must end in no
    // entry at all.
    std::ofstream(root / "terminfo" / "x" / "xbig", std::ios::binary) << std::string(1 << 20, '\x1a');
    // The three variables hold until the end of the test and then get their former values back, so
    // other tests see the environment unchanged.
    ScopedVariable terminfo("TERMINFO", in_root("terminfo").c_str());
    ScopedVariable home("HOME", in_root("home").c_str());
    // A missing folder and an empty element stand before dirs2, so fterm is found only if the
    // search goes on past both.
    const std::string dirs = in_root("dirs1") + ":" + in_root("missing") + "::" + in_root("dirs2");
    ScopedVariable terminfo_dirs("TERMINFO_DIRS", dirs.c_str());
    const struct {
        const char* term;
        int colors;  // -1: no entry
        const char* why;
    } cases[] = {
        {"xterm", 88, "$TERMINFO before the system's"},
        {"qterm", 99, "a folder named by the letter's code"},
        {"hterm", 11, "~/.terminfo"},
        {"dterm", 12, "~/.terminfo before $TERMINFO_DIRS"},
        {"eterm", 22, "the first folder of $TERMINFO_DIRS before the next"},
        {"fterm", 32, "a later folder of $TERMINFO_DIRS, past a missing one and an empty one"},
        {"vt100", -1, "the system's own after them all (vt100 says no colours)"},
        {"xbig", -2, "too large to be an entry"},
        {"no-such-terminal", -2, "nowhere"},
    };
    for (const auto& c : cases) {
        std::optional<TerminfoFacts> facts = read_terminfo(c.term);
        // -2 marks a name for which nothing may be found. -1 is compared like any other count: it
        // is what an entry without colours yields, as with vt100.
        if (c.colors == -2) {
            EXPECT_FALSE(facts) << c.why;
        } else {
            ASSERT_TRUE(facts) << c.why;
            EXPECT_EQ(facts->colors, c.colors) << c.why;
        }
    }
    // Names with a slash, the empty name, the dot names and a name with a newline yield no entry,
    // although xterm itself is planted.
    for (const char* bad : {"../x/xterm", "x/xterm", "", ".", "..", "xterm\n"}) EXPECT_FALSE(read_terminfo(bad)) << bad;
}

// What is not a regular file is passed over at once, whatever it would do
// when opened or read; a link to a regular entry is followed.
TEST_F(TerminfoFolders, OnlyRegularFilesAreReadAndNothingWaits)
{
    std::filesystem::create_directories(root / "terminfo" / "f");
    // Every name tried also has an entry in a folder searched later. The later number shows that
    // the first file was passed over, and -3 that the lookup got stuck on it.
    plant("later", "f", "fifoterm", 41);
    plant("later", "d", "devterm", 42);
    plant("later", "t", "ttyterm", 43);
    plant("later", "l", "linkterm", 44);
    // Its 45 differs from the 44 planted for linkterm in the later folder, so the result shows
    // whether the link was followed.
    plant("elsewhere", "e", "entry", 45);
    // An ordinary open for reading waits on a FIFO until some process opens it for writing, and
    // here none does.
    ASSERT_EQ(mkfifo((root / "terminfo" / "f" / "fifoterm").c_str(), 0600), 0);
    std::filesystem::create_directories(root / "terminfo" / "d");
    // Reading to the end of this device would never finish, as it supplies zeros without limit.
    std::filesystem::create_symlink("/dev/zero", root / "terminfo" / "d" / "devterm");
    std::filesystem::create_directories(root / "terminfo" / "t");
    std::filesystem::create_symlink("/dev/tty", root / "terminfo" / "t" / "ttyterm");
    std::filesystem::create_directories(root / "terminfo" / "l");
    std::filesystem::create_symlink(root / "elsewhere" / "e" / "entry", root / "terminfo" / "l" / "linkterm");
    ScopedVariable terminfo("TERMINFO", in_root("terminfo").c_str());
    // Unset, so that a ~/.terminfo of whoever runs the tests cannot supply an answer.
    ScopedVariable home("HOME", nullptr);
    ScopedVariable terminfo_dirs("TERMINFO_DIRS", in_root("later").c_str());
    // Goes through the child process, so a lookup that waits is reported as -3 after two seconds.
    EXPECT_EQ(colors_found_in_time("fifoterm"), 41) << "a FIFO with no writer";
    EXPECT_EQ(colors_found_in_time("devterm"), 42) << "a link to a device that never ends";
    EXPECT_EQ(colors_found_in_time("ttyterm"), 43) << "a link to the terminal";
    EXPECT_EQ(colors_found_in_time("linkterm"), 45) << "a link to an entry";
}

} // namespace

} // namespace debit_credit
