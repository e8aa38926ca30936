#include "bench/drill_frames.h"

#include <cstdlib>
#include <deque>
#include <stdexcept>

#include "console/console.h"
#include "quiz/operation_bank.h"
#include "quiz/start_program.h"

namespace debit_credit {

namespace {

struct Ended {};

// Delivers one scripted key per wait for a key; a pause just lets the clock run.
struct RecordingHost final : Host {
    long long clock = 0;
    std::deque<std::string> keys;
    std::vector<Snapshot>* snapshots;
    std::uint32_t touched = 0;

    long long now_ms() override { return clock; }
    bool wait(long long deadline, std::string& input) override
    {
        if (deadline >= 0 && deadline <= clock) return false;  // a look for keys, not a frame
        snapshots->push_back({console_model.screen, console_model.cursor_x, console_model.cursor_y, touched});
        touched = 0;
        if (deadline >= 0) {
            clock = deadline;
        } else {
            if (keys.empty()) throw std::logic_error("the script ran out of keys");
            input = keys.front();
            keys.pop_front();
        }
        return false;
    }
    TerminalSize size() override { return {80, 25}; }
    bool break_requested() override { return false; }
    void write_frame(std::string_view) override { touched = console_model.touched_rows; }
    void discard_input() override {}
    [[noreturn]] void end(int, std::string_view) override { throw Ended{}; }
};

} // namespace

DrillFrames record_drill_frames()
{
    const std::string right = "\x1b[C", left = "\x1b[D", enter = "\r";
    DrillFrames frames;
    RecordingHost host;
    host.snapshots = &frames.snapshots;
    // Title; the first question (operation 30, credit): left, right, left, Enter, which is wrong;
    // then every other question, in number order, answered right; the final prompt.
    host.keys = {right, left, right, left, enter};
    for (OperationNumber n = 1; n <= operation_count; ++n)
        if (n != 30) host.keys.push_back((operation_side(n) == Side::debit ? left : right) + enter);
    host.keys.push_back(right);
    // A fixed order, so that every run measures the same frames: the 30th number first, then the rest ascending.
    const RandomBelow thirtieth_then_ascending = [](int r) { return r == operation_count ? 29 : 0; };

    open_console(host, ColorMode::standard_16);
    try {
        start_program({}, 0, thirtieth_then_ascending);
    } catch (const Ended&) {
    }
    // Waits in order: 0 title, 1 box, 2 label, 3 question, 4 debit, 5 credit, 6 debit, 7 warning, 8 next label.
    frames.kinds = {
        {"title screen (first frame)", 0},
        {"instruction box", 1},
        {"question label", 2},
        {"question after the label", 3},
        {"arrow toggle debit->credit", 5},
        {"arrow toggle credit->debit", 6},
        {"warning", 7},
        {"question to question", 8},
        {"final screen", int(frames.snapshots.size()) - 1},
    };
    return frames;
}

} // namespace debit_credit
