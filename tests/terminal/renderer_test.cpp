// The renderer against a real terminal emulator: after every frame the
// emulator shows exactly what the console holds.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "terminal/charset.h"
#include "terminal/renderer.h"
#include "terminal/utf8.h"
#include "console/console.h"
#include "console/host_link.h"
#include "tests/support/iconv_charset.h"
#include "tests/support/screen_match.h"
#include "tests/support/scripted_host.h"
#include "tests/support/vterm_view.h"

namespace debit_credit {

namespace {

// The emulator next to the console it renders.
struct RenderedConsole {
    ScriptedHost host;
    VtermView view;
    TerminalTraits traits;
    // Index of the first host frame the emulator has not yet read. The emulator keeps state from
    // one frame to the next, so each frame is fed once and in order.
    std::size_t frames_fed = 0;

    RenderedConsole(TerminalSize size, ColorMode mode) : RenderedConsole(size, TerminalTraits{mode}) {}
    // VtermView takes rows before columns, whereas TerminalSize lists columns first, as in {80,
    // 25}.
    RenderedConsole(TerminalSize size, const TerminalTraits& traits_) : view(size.rows, size.columns), traits(traits_)
    {
        host.terminal = size;
        open_console(host, traits);
    }

    // Presents a frame and feeds it to the emulator (which reads UTF-8); the frame's size.
    std::size_t present()
    {
        // When the screen adds no frame, the loop below does not run and the result is 0, which
        // the tests use to prove that nothing was sent.
        present_screen();
        std::size_t bytes = 0;
        for (; frames_fed < host.frames.size(); ++frames_fed) {
            // The frames are in the terminal's own character set. Decoding goes through iconv
            // rather than the program's tables, so an error in those tables shows up as a
            // mismatch.
            view.feed(decode_with_iconv(traits.charset, host.frames[frames_fed]));
            // Counts the bytes as sent, before they are decoded to UTF-8.
            bytes += host.frames[frames_fed].size();
        }
        return bytes;
    }

    // Changes the host's size and the emulator's together. Nothing is drawn until the next
    // present().
    void resize(TerminalSize size)
    {
        host.terminal = size;
        view.resize(size.rows, size.columns);
        terminal_link.shown.valid = false;  // as after SIGWINCH
    }

    // Empty when the emulator shows the console exactly, each character as
    // the terminal's character set can show it.
    std::string mismatch() const
    {
        // A copy, because the loop below replaces characters and the console itself must stay as
        // the program left it.
        Screen showable = console_model.screen;
        for (auto& row : showable.cells)
            for (Cell& cell : row) {
                std::string utf8;
                append_utf8(utf8, cell.ch);
                // Sends the character through the terminal's character set and back, so one that
                // the set lacks becomes the substitute the emulator will really show. Without
                // this, KOI8-R and CP866 would fail on characters they cannot hold.
                cell.ch = decode_utf8(decode_with_iconv(traits.charset, encode_text(traits.charset, utf8)))[0];
            }
        const Console& c = console_model;
        return view_mismatch(view, showable, c.cursor_x, c.cursor_y, host.terminal, traits.colors);
    }
};

// Where erased cells do not take the background, a frame erases only in the default colours.
std::string erase_with_colour(const std::string& frame)
{
    // Looks at each CSI sequence in turn and returns the first erase that breaks the rule, or an
    // empty string when there is none.
    for (std::size_t at = frame.find("\x1b["); at != std::string::npos; at = frame.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < frame.size() && frame[end] >= 0x20 && frame[end] <= 0x3F) ++end;
        // A sequence with no final byte ends the search, as no whole sequence can follow it.
        if (end >= frame.size()) break;
        const std::string sequence = frame.substr(at, end + 1 - at);
        const bool erase = frame[end] == 'K' || frame[end] == 'X' || frame[end] == 'J';
        // The one erase let through is a full clear directly after a colour reset: "\x1b[m\x1b[2J"
        // passes, while "\x1b[44m\x1b[2J" is returned. K and X are returned even after a reset.
        if (erase && !(sequence == "\x1b[2J" && at >= 3 && frame.compare(at - 3, 3, "\x1b[m") == 0)) return sequence;
    }
    return "";
}

// Blank runs of several lengths, Cyrillic, and signs that not every character set holds, so that
// both erasing and substitution come up.
const char* const texts[] = {
    " ", "   ", "Дебет", "   Кредит  ", "О П Е Р А Ц И Я :", "(счет 64 )", "x", "п\\л", "ЁЖ ёж", "                ",
    "Вы ответили неверно - это ", "100.00", "a b  c", "«»—", "\xe2\x94\x80\xe2\x94\x80",
};

// One random console operation, biased towards what the drill does.
void random_operation(std::mt19937& random)
{
    // Both bounds are inclusive, so pick(0, 11) has twelve equally likely results and an index
    // must stop at size - 1.
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    switch (pick(0, 11)) {
    case 0: set_text_color(pick(0, 1) ? pick(0, 15) : 128 + pick(0, 15)); break;
    case 1: set_background(pick(0, 7)); break;
    // Drawn from the whole screen whatever window is set, so the position may lie beyond a small
    // window.
    case 2: case 3: case 4: move_to(pick(1, 80), pick(1, 25)); break;
    case 5: case 6: write_text(texts[pick(0, std::size(texts) - 1)]); break;
    case 7: clear_line_end(); break;
    case 8: {
        // The corner comes first because the other two edges are drawn from it up to 80 and 25.
        // The window is therefore never inverted, but may be a single cell.
        int left = pick(1, 80), top = pick(1, 25);
        set_window(left, top, pick(left, 80), pick(top, 25));
        break;
    }
    // The inner draw makes this one operation in 48, so that text has time to build up between
    // clears. The line end below is as rare.
    case 9: if (pick(0, 3) == 0) clear_window(); break;
    case 10: if (pick(0, 3) == 0) write_line_end(); break;
    // Back to the full screen, or later operations would stay inside ever different small windows.
    default: set_window(1, 1, 80, 25); break;
    }
}

struct RendererCase {
    const char* name;
    TerminalSize size;
    // Given as colour mode, background erase and character set; those left out take their
    // defaults.
    TerminalTraits traits;
};

const RendererCase renderer_cases[] = {
    {"80x25, 16 colours", {80, 25}, {ColorMode::standard_16}},
    {"80x25, 256 colours", {80, 25}, {ColorMode::indexed_256}},
    {"80x24 shows rows 2-25", {80, 24}, {ColorMode::standard_16}},
    {"a larger terminal, centred", {101, 31}, {ColorMode::indexed_256}},
    {"a wider terminal of 24 rows", {132, 24}, {ColorMode::standard_16}},
    {"80x25, true colour", {80, 25}, {ColorMode::true_color}},
    {"no background erase", {80, 25}, {ColorMode::standard_16, false}},
    {"no background erase, centred", {101, 31}, {ColorMode::indexed_256, false}},
    {"no background erase, 24 rows", {80, 24}, {ColorMode::true_color, false}},
    {"KOI8-R", {80, 25}, {ColorMode::standard_16, true, Charset::koi8_r}},
    {"CP866, centred, no background erase", {101, 31}, {ColorMode::indexed_256, false, Charset::cp866}},
};

TEST(Renderer, EveryFrameLeavesTheEmulatorEqualToTheConsole)
{
    for (const RendererCase& c : renderer_cases) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            RenderedConsole rendered(c.size, c.traits);
            // A fixed seed makes a failing run repeatable, and the trace above names it.
            std::mt19937 random(seed);
            for (int frame = 0; frame < 150; ++frame) {
                int operations = std::uniform_int_distribution<int>(1, 12)(random);
                for (int k = 0; k < operations; ++k) random_operation(random);
                rendered.present();
                std::string wrong = rendered.mismatch();
                // Stops at the first wrong frame, since later ones build on what it left in the
                // emulator.
                ASSERT_EQ(wrong, "") << "after frame " << frame << "\n" << rendered.view.dump();
                // back() needs at least one frame. If this round sent nothing, the previous frame
                // is simply checked again.
                if (!c.traits.background_erase && !rendered.host.frames.empty()) {
                    ASSERT_EQ(erase_with_colour(rendered.host.frames.back()), "") << "frame " << frame;
                }
            }
        }
    }
}

TEST(Renderer, AnUnchangedScreenSendsNothing)
{
    RenderedConsole rendered({80, 25}, ColorMode::standard_16);
    set_background(blue);
    clear_window();
    move_to(10, 10);
    write_text("Дебет");
    EXPECT_GT(rendered.present(), 0u);
    EXPECT_EQ(rendered.present(), 0u);
    // Drawing the same again changes no cell.
    move_to(10, 10);
    // The cursor also ends where it was, five letters on from column 10, so there is no movement
    // to send either.
    write_text("Дебет");
    EXPECT_EQ(rendered.present(), 0u);
}

TEST(Renderer, ResizingRepaintsEverythingAndCentresAgain)
{
    RenderedConsole rendered({80, 25}, ColorMode::indexed_256);
    std::mt19937 random(7);
    // Includes the smallest that fits, sizes too small in both directions or by one column, and a
    // return from too small to 80x25.
    const TerminalSize sizes[] = {{80, 24}, {120, 40}, {60, 20}, {80, 25}, {81, 26}, {79, 30}, {100, 24}};
    for (TerminalSize size : sizes) {
        for (int k = 0; k < 40; ++k) random_operation(random);
        // Sends what is pending before the resize, so the frame after it has only the resize to
        // answer for.
        rendered.present();
        rendered.resize(size);
        rendered.present();
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        if (view_of(size).fits) {
            EXPECT_EQ(rendered.mismatch(), "") << rendered.view.dump();
        } else {
            EXPECT_TRUE(rendered.view.contains("Нужно не меньше 80×24, сейчас " + std::to_string(size.columns) + "×"
                                               + std::to_string(size.rows)))
                << rendered.view.dump();
            // Drawing goes on meanwhile but does not disturb the notice.
            write_text("drawn while too small");
            EXPECT_EQ(rendered.present(), 0u);
        }
    }
}

// Marks only where the terminal said it holds the screen for them.
TEST(Renderer, LargeFramesAreSynchronizedUpdates)
{
    for (bool supported : {true, false}) {
        SCOPED_TRACE(supported ? "the terminal holds the screen" : "the terminal said nothing of mode 2026");
        TerminalTraits traits{ColorMode::standard_16};
        traits.synchronized_output = supported;
        RenderedConsole rendered({80, 25}, traits);
        set_background(blue);
        clear_window();
        for (int row = 1; row <= 10; ++row) {
            move_to(row, row);
            write_text("Лабораторная работа номер 2 ( часть 1 )");
        }
        rendered.present();
        // Used only up to the next present(), which may add a frame and move the stored strings.
        const std::string& first = rendered.host.frames.back();
        // The checks below mean something only if the frame is past the size at which marks are
        // used.
        ASSERT_GT(first.size(), sync_frame_bytes);
        if (supported) {
            // Each mark is eight bytes long and must be the very first or very last thing in the
            // frame.
            EXPECT_EQ(first.substr(0, 8), "\x1b[?2026h");
            EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");
        } else {
            EXPECT_EQ(first.find("\x1b[?2026"), std::string::npos);
        }
        EXPECT_EQ(rendered.mismatch(), "");
        move_to(1, 3);
        write_text("x");
        rendered.present();
        EXPECT_EQ(rendered.host.frames.back().find("\x1b[?2026"), std::string::npos) << "a one-cell change needs no marks";
    }
}

} // namespace

} // namespace debit_credit
