// The Windows console host's own decisions, as plain data: the modes it sets,
// the keys its input records give, the window it draws in, its UTF-16.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/key_decoder.h"
#include "terminal/renderer.h"
#include "terminal/utf8.h"
#include "hosts/windows/console_input.h"

namespace debit_credit {

namespace {

using Keys = std::vector<int>;

// What read_key hands out for bytes that all arrived at once.
Keys keys_of(const std::string& bytes)
{
    // A new decoder for each call, so half a sequence left by one case can't run into the next.
    KeyDecoder decoder;
    // Time is handed over as a plain number: the bytes arrive at 0 and the keys are settled ten
    // silences later, so input that waits on the clock is decided without the test sleeping.
    feed_key_bytes(decoder, bytes, 0);
    settle_keys(decoder, 10 * paste_silence_ms);
    return Keys(decoder.keys.begin(), decoder.keys.end());
}

// `saved` is the mode found on the console, `drill` the whole mode expected in its place. The
// tests compare for equality, so a stray bit fails as surely as a lost one.
struct ModeCase {
    const char* name;
    std::uint32_t saved, drill;
};

// The classic console's usual input mode; Windows Terminal's differs only in bits the drill leaves alone.
constexpr std::uint32_t classic_input = enable_processed_input | enable_line_input | enable_echo_input
                                      | enable_mouse_input | enable_insert_mode | enable_quick_edit_mode
                                      | enable_extended_flags | 0x100;

// In the first case line input, echo, mouse and quick edit go, insert mode, the extended flag and
// 0x100 stay, and window input is added. The extended flag is expected even from a mode of 0:
// Windows heeds a cleared quick edit bit only when that flag is set with it.
TEST(ConsoleModes, Input)
{
    const std::vector<ModeCase> cases = {
        {"the classic console's default",
         classic_input,
         enable_processed_input | enable_insert_mode | enable_extended_flags | 0x100 | enable_window_input},
        {"nothing set", 0, enable_processed_input | enable_window_input | enable_extended_flags},
        {"terminal-sequence input and mouse turned off",
         enable_virtual_terminal_input | enable_mouse_input | enable_window_input,
         enable_processed_input | enable_window_input | enable_extended_flags},
        {"Ctrl-C left to the system even where it was off",
         enable_line_input | enable_echo_input,
         enable_processed_input | enable_window_input | enable_extended_flags},
    };
    for (const ModeCase& c : cases) EXPECT_EQ(drill_input_mode(c.saved), c.drill) << c.name;
}

TEST(ConsoleModes, Output)
{
    // The two bits the drill adds to whatever output mode it finds.
    constexpr std::uint32_t vt = enable_virtual_terminal_processing | disable_newline_auto_return;
    // A bit the drill has no use for, here to show that it comes through unchanged.
    constexpr std::uint32_t grid = 0x10;
    const std::vector<ModeCase> cases = {
        {"the usual default", enable_processed_output | enable_wrap_at_eol_output,
         enable_processed_output | enable_wrap_at_eol_output | vt},
        {"nothing set: processed output is needed for the sequences", 0, enable_processed_output | vt},
        {"already in terminal mode", enable_processed_output | enable_wrap_at_eol_output | vt,
         enable_processed_output | enable_wrap_at_eol_output | vt},
        {"other bits kept", enable_processed_output | grid, enable_processed_output | grid | vt},
    };
    for (const ModeCase& c : cases) EXPECT_EQ(drill_output_mode(c.saved), c.drill) << c.name;
}

// The mode a console reports back decides, not its yes. The full wish `best` is asked first, then
// `vt` without the line feed bit; if neither leaves escape sequences on, the result is 0.
TEST(ConsoleModes, OutputAskedThenReadBack)
{
    constexpr std::uint32_t saved = enable_processed_output | enable_wrap_at_eol_output;
    constexpr std::uint32_t vt = saved | enable_virtual_terminal_processing;
    constexpr std::uint32_t best = vt | disable_newline_auto_return;
    // A made-up console: `set` answers one request, returning whether it was accepted and putting
    // the mode then in force in `back`. `asked` is the exact list of requests expected, in order,
    // so a needless second try fails too.
    struct Console {
        const char* name;
        std::function<bool(std::uint32_t, std::uint32_t&)> set;
        std::vector<std::uint32_t> asked;
        std::uint32_t in_force;  // 0: no escape sequences, the drill cannot start
    };
    // In the lambdas `return back = a, true` is the comma operator: it stores the mode, then
    // returns true. An extra bit in the mode read back is no reason to ask again, so that console
    // is asked once and keeps `best | 0x10`.
    const std::vector<Console> consoles = {
        {"takes it all", [](std::uint32_t a, std::uint32_t& back) { return back = a, true; }, {best}, best},
        {"refuses the line feed bit",
         [](std::uint32_t a, std::uint32_t& back) { return (a & disable_newline_auto_return) ? false : (back = a, true); },
         {best, vt}, vt},
        {"says yes to the line feed bit and drops it",
         [](std::uint32_t a, std::uint32_t& back) { return back = a & ~disable_newline_auto_return, true; },
         {best, vt}, vt},
        {"adds a bit of its own", [](std::uint32_t a, std::uint32_t& back) { return back = a | 0x10, true; }, {best},
         best | 0x10},
        {"refuses escape sequences (the legacy console)",
         [](std::uint32_t a, std::uint32_t& back) {
             // A refusal leaves `back` unwritten. Both requests carry the escape sequence bit, so
             // this console refuses both and the result is 0.
             return (a & enable_virtual_terminal_processing) ? false : (back = a, true);
         },
         {best, vt}, 0},
        {"says yes and keeps the old mode", [](std::uint32_t, std::uint32_t& back) { return back = saved, true; },
         {best, vt}, 0},
    };
    for (const Console& c : consoles) {
        std::vector<std::uint32_t> asked;
        // Notes each request before passing it on, so refused ones are counted as well.
        const std::uint32_t in_force = negotiate_output_mode(saved, [&](std::uint32_t a, std::uint32_t& back) {
            asked.push_back(a);
            return c.set(a, back);
        });
        EXPECT_EQ(in_force, c.in_force) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

// A key going down; events for a key going up are written out in the cases with `false` first.
ConsoleKeyEvent down(std::uint16_t virtual_key, char16_t character, std::uint32_t control_keys = 0,
                     std::uint16_t repeat = 1)
{
    // The event's own order differs from the parameters': the repeat count comes second, before
    // the key.
    return {true, repeat, virtual_key, character, control_keys};
}

constexpr std::uint16_t vk_return = 0x0D, vk_shift = 0x10, vk_f1 = 0x70, vk_a = 'A';
// Lock states arrive in the same field as Shift, Ctrl and Alt, but must not count as modifiers: an
// arrow still works with both on.
constexpr std::uint32_t numlock_on = 0x20, capslock_on = 0x80;

// An arrow is handed out as two keys, a 0 and then its scan code, so a right arrow held for three
// repeats gives 0, 77 three times over.
const Keys right = {0, scan_right_arrow};
const Keys left = {0, scan_left_arrow};

// Empty `keys` means that the event must give nothing at all.
struct KeyCase {
    const char* name;
    ConsoleKeyEvent event;
    Keys keys;
};

// Each event is turned into bytes and then decoded, so the two halves are tested together. Repeats
// multiply a key, with a count of 0 taken as 1, except for Esc, where 4 repeats still give one 27.
// Alt silences a key, but right Alt together with left Ctrl is AltGr and its character is kept.
TEST(ConsoleKeys, OneEventAsTheKeyDecoderHandsItOut)
{
    const std::vector<KeyCase> cases = {
        {"right arrow", down(vk_right, 0, enhanced_key), right},
        {"left arrow", down(vk_left, 0, enhanced_key), left},
        {"keypad arrow with Num Lock off", down(vk_left, 0), left},
        {"arrow with Num Lock and Caps Lock on", down(vk_right, 0, enhanced_key | numlock_on | capslock_on), right},
        {"arrow held: each repeat counts", down(vk_right, 0, enhanced_key, 3), {0, 77, 0, 77, 0, 77}},
        {"arrow going up", {false, 1, vk_right, 0, enhanced_key}, {}},
        {"Shift with an arrow", down(vk_right, 0, enhanced_key | shift_pressed), {}},
        {"Ctrl with an arrow", down(vk_left, 0, enhanced_key | left_ctrl_pressed), {}},
        {"Alt with an arrow", down(vk_left, 0, enhanced_key | left_alt_pressed), {}},
        {"Enter", down(vk_return, u'\r'), {13}},
        {"keypad Enter", down(vk_return, u'\r', enhanced_key), {13}},
        {"Ctrl with Enter is a line feed, not Enter", down(vk_return, u'\n', left_ctrl_pressed), {10}},
        {"Alt with Enter", down(vk_return, u'\r', left_alt_pressed), {}},
        {"Esc", down(vk_escape, 0x1b), {27}},
        {"Esc without its character", down(vk_escape, 0), {27}},
        {"Alt with Esc", down(vk_escape, 0x1b, left_alt_pressed), {}},
        {"Esc held down ends the program once", down(vk_escape, 0x1b, 0, 4), {27}},
        {"a letter", down(vk_a, u'a'), {'a'}},
        {"a letter held", down(vk_a, u'a', 0, 2), {'a', 'a'}},
        {"no repeat count counts as one", down(vk_a, u'a', 0, 0), {'a'}},
        {"Ctrl with a letter", down(vk_a, 1, left_ctrl_pressed), {1}},
        {"Alt with a letter", down(vk_a, u'a', right_alt_pressed), {}},
        {"AltGr makes a character", down('Q', u'@', right_alt_pressed | left_ctrl_pressed), {'@'}},
        {"a Russian letter", down('F', u'а'), {}},
        {"half of a character beyond the BMP", down(0, 0xD83D), {}},
        {"a function key", down(vk_f1, 0), {}},
        {"Shift on its own", down(vk_shift, 0, shift_pressed), {}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(keys_of(key_event_bytes(c.event)), c.keys) << c.name;
}

ConsoleRecord key(const ConsoleKeyEvent& event) { return {RecordKind::key, event}; }
const ConsoleRecord window_size{RecordKind::window_size, {}};
// Stands for every kind of record that is neither a key nor a resize.
const ConsoleRecord focus{RecordKind::other, {}};

// `used` counts the records consumed, including those that gave no bytes; the caller needs it to
// know where the unread ones begin.
struct RecordsCase {
    const char* name;
    std::vector<ConsoleRecord> records;
    std::string bytes;
    bool resized;
    std::size_t used;
};

// Taking stops just after the first Esc going down, since Esc is also the first byte of an arrow's
// sequence. From Enter, Esc, Esc the bytes are "\r\x1b" and `used` is 2, leaving the second Esc
// for a later call. An Esc going up doesn't stop it.
TEST(ConsoleKeys, RecordsTakenUpToAnEsc)
{
    const ConsoleRecord esc = key(down(vk_escape, 0x1b));
    const ConsoleRecord arrow = key(down(vk_right, 0, enhanced_key));
    const ConsoleRecord enter = key(down(vk_return, u'\r'));
    const std::vector<RecordsCase> cases = {
        {"nothing", {}, "", false, 0},
        {"keys in a row", {arrow, key({false, 1, vk_right, 0, enhanced_key}), enter}, "\x1b[C\r", false, 3},
        {"a resize among keys", {enter, window_size, arrow}, "\r\x1b[C", true, 3},
        {"a resize alone", {window_size, focus}, "", true, 2},
        {"mouse, focus and menu records give nothing", {focus, focus}, "", false, 2},
        {"what follows an Esc waits", {esc, arrow, enter}, "\x1b", false, 1},
        {"keys before an Esc go with it", {enter, esc, esc}, "\r\x1b", false, 2},
        {"an Esc going up is no Esc", {key({false, 1, vk_escape, 0x1b, 0}), arrow}, "\x1b[C", false, 2},
    };
    for (const RecordsCase& c : cases) {
        ConsoleInput input = take_console_records(c.records);
        EXPECT_EQ(input.bytes, c.bytes) << c.name;
        EXPECT_EQ(input.resized, c.resized) << c.name;
        EXPECT_EQ(input.used, c.used) << c.name;
    }
}

// The edges are inclusive, as the console gives them: 0 to 79 is 80 columns.
struct WindowCase {
    const char* name;
    int left, top, right, bottom;
    TerminalSize size;
    View view;
};

// Only the distance between edges matters, so rows 275 to 299 are 25 rows with no offset. Spare
// room is halved and rounded down: 120x40 gives left (120 - 80) / 2 = 20 and top (40 - 25) / 2 =
// 7. With 24 rows the view still fits but starts at row 2; 23 rows are too few.
TEST(ConsoleWindow, SizeAndWhereTheScreenGoes)
{
    // The fallback differs from 80x25 so that its use shows: right 4 before left 5 makes no
    // columns, and the view is then centred for 100x30, at 10 and 2.
    const TerminalSize before{100, 30};
    const std::vector<WindowCase> cases = {
        {"80x25", 0, 0, 79, 24, {80, 25}, {true, 1, 0, 0}},
        {"80x24 shows rows 2-25", 0, 0, 79, 23, {80, 24}, {true, 2, 0, 0}},
        {"larger: centred", 0, 0, 119, 39, {120, 40}, {true, 1, 20, 7}},
        {"a window scrolled down its buffer", 0, 275, 79, 299, {80, 25}, {true, 1, 0, 0}},
        {"one column short", 0, 0, 78, 24, {79, 25}, {false, 1, 0, 0}},
        {"too few rows", 0, 0, 79, 22, {80, 23}, {false, 1, 0, 0}},
        {"an empty rectangle keeps the size before", 5, 0, 4, 24, before, {true, 1, 10, 2}},
    };
    for (const WindowCase& c : cases) {
        TerminalSize size = console_window_size(c.left, c.top, c.right, c.bottom, before);
        EXPECT_EQ(size.columns, c.size.columns) << c.name;
        EXPECT_EQ(size.rows, c.size.rows) << c.name;
        View view = view_of(size);
        EXPECT_EQ(view.fits, c.view.fits) << c.name;
        // The position has no meaning when the screen doesn't fit; the 1, 0, 0 in those cases are
        // never compared.
        if (!view.fits) continue;
        EXPECT_EQ(view.first_row, c.view.first_row) << c.name;
        EXPECT_EQ(view.left, c.view.left) << c.name;
        EXPECT_EQ(view.top, c.view.top) << c.name;
    }
}

TEST(ConsoleText, Utf16BothWays)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // The last case worked through: U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give
    // 0xD83D and lower ten bits 0x200 give 0xDE00.
    const std::vector<Case> cases = {
        {"ASCII and escape codes", "\x1b[1;1Hab", u"\x1b[1;1Hab"},
        {"Russian", "«Дебет»", u"«Дебет»"},
        {"beyond the BMP: a surrogate pair", "\xf0\x9f\x98\x80", u"\xD83D\xDE00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf16_of(c.utf8), c.utf16) << c.name;
        EXPECT_EQ(utf8_of(c.utf16), c.utf8) << c.name;
    }
    // Bad input becomes U+FFFD and its neighbours survive. The literal is split because a hex
    // escape takes every hex digit after it, and `b` is one.
    EXPECT_EQ(utf16_of("a\xff" "b"), u"a\uFFFDb") << "a malformed byte";
    // `ef bf bd` is U+FFFD in UTF-8. The `b` after the surrogate must not be swallowed as its
    // missing half.
    EXPECT_EQ(utf8_of(u"a\xD83D" "b"), "a\xef\xbf\xbd" "b") << "a lone high surrogate";
    EXPECT_EQ(utf8_of(u"\xDE00"), "\xef\xbf\xbd") << "a lone low surrogate";
}

} // namespace

} // namespace debit_credit
