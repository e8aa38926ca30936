// Every frame of a whole drill, as the renderer sends it, read back through a
// terminal emulator: no saving of bytes may change what the student sees; and
// no frame may cost much more than the fewest bytes that could draw it.

#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "quiz/operation_bank.h"
#include "quiz/start_program.h"
#include "bench/rendered_frames.h"
#include "tests/support/answers.h"
#include "tests/support/screen_match.h"
#include "tests/support/scripted_host.h"
#include "tests/support/vterm_view.h"

namespace debit_credit {

namespace {

// Checks each frame against the console the moment it is written.
struct CheckedHost : ScriptedHost {
    VtermView view;
    ColorMode mode;
    int frames_checked = 0;
    std::string first_mismatch;

    CheckedHost(TerminalSize size, ColorMode mode_) : view(size.rows, size.columns), mode(mode_) { terminal = size; }

    void write_frame(std::string_view bytes) override
    {
        ScriptedHost::write_frame(bytes);
        view.feed(bytes);
        ++frames_checked;
        const Console& c = console_model;
        std::string wrong = view_mismatch(view, c.screen, c.cursor_x, c.cursor_y, terminal, mode);
        if (first_mismatch.empty() && !wrong.empty())
            first_mismatch = "frame " + std::to_string(frames_checked) + ":\n" + wrong + view.dump();
    }
};

TEST(DrillFrames, TheEmulatorShowsTheConsoleAfterEveryFrame)
{
    load_bank();
    const struct {
        TerminalSize size;
        ColorMode mode;
    } cases[] = {
        {{80, 25}, ColorMode::standard_16}, {{80, 25}, ColorMode::indexed_256}, {{80, 24}, ColorMode::standard_16},
        {{80, 24}, ColorMode::indexed_256}, {{120, 40}, ColorMode::standard_16}, {{120, 40}, ColorMode::indexed_256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows)
                     + (c.mode == ColorMode::indexed_256 ? ", 256 colours" : ", 16 colours"));
        CheckedHost host(c.size, c.mode);
        int question = 0, step = 0;
        // Title, then every question, one key a frame: left, right, left (the
        // toggles), then a wrong or a right answer; the final prompt.
        host.respond = [&question, &step](const Screen& screen) -> std::string {
            if (screen.at(1, 1).bg == blue || row_text(screen, 16).find("Вопросы исчерпаны.") != std::string::npos)
                return right_arrow;
            if (screen.at(37, 18).bg == red) {
                ++question;  // a new question: its marker is still red
                step = 0;
            }
            if (step < 3) return step++ % 2 == 0 ? left_arrow : right_arrow;
            return answer_keys(operation_in(row_text(screen, 11)), question % 3 != 0);
        };
        open_console(host, c.mode);
        const long long started = time_of_day_ms();
        SCOPED_TRACE("started at " + std::to_string(started) + " ms");
        int status = -2;
        try {
            start_program({}, started);
        } catch (const ProgramEnded& ended) {
            status = ended.status;
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(question, 54);
        EXPECT_GT(host.frames_checked, 54 * 5);
        EXPECT_EQ(host.first_mismatch, "");
    }
}

// A frame's bytes are deterministic, so the benchmark's limit can be held
// here: a renderer that wrote blanks instead of erasing, or moved the cursor
// the long way, would still draw the right picture but fail this.
TEST(DrillFrames, EveryFrameStaysWithinTheBenchmarksByteLimit)
{
    const DrillFrames frames = record_drill_frames();
    const TerminalSize sizes[] = {{80, 25}, {80, 24}, {120, 40}};
    for (const BenchTerminal& terminal : bench_terminals) {
        for (TerminalSize size : sizes) {
            SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows) + ", " + terminal.name);
            const std::vector<RenderedFrame> rendered = render_drill_frames(frames, size, terminal.traits);
            ASSERT_EQ(rendered.size(), frames.snapshots.size());
            for (std::size_t i = 0; i < rendered.size(); ++i) {
                std::string name = "frame " + std::to_string(i);
                for (const FrameKind& kind : frames.kinds)
                    if (std::size_t(kind.index) == i) name += " (" + kind.name + ")";
                EXPECT_TRUE(within_bound_limit(rendered[i]))
                    << name << ": " << rendered[i].bytes.size() << " bytes, lower bound " << rendered[i].bound;
            }
        }
    }
}

} // namespace

} // namespace debit_credit
