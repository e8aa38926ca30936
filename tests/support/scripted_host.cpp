/*
 * Plays the terminal for a program run inside the test, on a clock that wait moves straight to the
 * next event instead of sleeping. Each wait first records the screen, then hands over scripted
 * bytes, reports a resize, times out or ends the program. Endings and an exhausted script leave as
 * exceptions, which run_on turns into return values. The rest paints expected screens and lists
 * where they differ from the console's.
 */
#include "tests/support/scripted_host.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "terminal/utf8.h"
#include "console/console.h"
#include "console/host_link.h"

namespace debit_credit {

bool ScriptedHost::wait(long long deadline_ms, std::string& input)
{
    const KeyDecoder& decoder = terminal_link.keys;
    // Bytes of a key that was dropped while still arriving (cleared) yield nothing.
    const bool pending = !decoder.keys.empty() || decoder.pending.size() > decoder.cleared_bytes;
    // Recorded before any way out, so even a wait that ends the program can be found by screen_at.
    waits.push_back({clock, deadline_ms, console_model.screen, pending});
    if (break_requested()) return false;
    if (ending_signal_at >= 0 && clock >= ending_signal_at) finish({128 + ending_signal, ending_signal});
    if (!resizes.empty() && resizes.front() <= clock) {
        resizes.pop_front();
        return true;
    }
    // With the clock at 100, a byte due at 150 is not given to a wait with deadline 150: that wait
    // times out and moves the clock to 150. The next wait with deadline 150 is a look and receives
    // it.
    const bool look = deadline_ms >= 0 && deadline_ms <= clock;  // takes only what has already arrived
    constexpr long long never = LLONG_MAX;
    // The answer is queued as when_waiting and so handed over in this same call.
    if (script.empty() && respond && deadline_ms < 0) {
        std::string answer = respond(console_model.screen);
        if (!answer.empty()) script.push_back({when_waiting, answer});
    }
    const Arrival* next = script.empty() ? nullptr : &script.front();
    if (next && next->at == when_waiting) {
        // Entries behind this one are held back too, as the script is read strictly from the
        // front.
        if (deadline_ms >= 0) next = nullptr;  // it waits for a key wait without a deadline
        else {
            input += next->bytes;
            script.pop_front();
            return false;
        }
    }
    // Events already past count as happening now, so the clock cannot run backwards. Resizes need
    // no such limit, since those due were handled above.
    long long arrival = next ? std::max(next->at, clock) : never;
    long long stop = deadline_ms < 0 ? never : std::max(deadline_ms, clock);
    long long broken = break_at >= 0 ? std::max(break_at, clock) : never;
    long long signalled = ending_signal_at >= 0 ? std::max(ending_signal_at, clock) : never;
    long long resized = resizes.empty() ? never : resizes.front();
    long long t = std::min({stop, arrival, broken, signalled, resized});
    // No deadline and no event left: nothing could end this wait.
    if (t == never) throw OutOfKeys{};
    clock = t;
    // Comes first among events of the same moment; finish does not return, so no resize or bytes
    // are delivered.
    if (t == signalled) finish({128 + ending_signal, ending_signal});
    // Like bytes, a resize that comes just as the wait's deadline does is seen by the next wait.
    if (t == resized && (t < stop || look)) {
        resizes.pop_front();
        return true;
    }
    if (t == arrival && (t < stop || look)) {
        // next points at the front of the script, so its bytes are copied before the entry is
        // popped.
        input += next->bytes;
        script.pop_front();
    }
    return false;
}

void ScriptedHost::discard_input()
{
    // What has arrived by now and was not read is gone; keys scripted for a later wait are not typed yet.
    while (!script.empty() && script.front().at != when_waiting && script.front().at <= clock) script.pop_front();
}

void ScriptedHost::end(int status, std::string_view words)
{
    farewell = words;
    finish({status, 0});
}

void ScriptedHost::finish(Ending ending)
{
    // Must precede the throw, which leaves this function.
    run_before_ending(ending);
    throw ProgramEnded{ending.status};
}

const Screen& ScriptedHost::screen_at(long long t) const
{
    // Searched from the newest, so among waits begun at the same time the last one wins. The
    // reference points into waits and may dangle once another wait is recorded.
    for (auto it = waits.rbegin(); it != waits.rend(); ++it)
        if (it->from <= t) return it->screen;
    throw std::logic_error("no wait before that time");
}

int run_on(ScriptedHost& host, const std::function<void()>& program)
{
    open_console(host, ColorMode::standard_16);
    try {
        program();
    } catch (const ProgramEnded& ended) {
        return ended.status;
    } catch (const OutOfKeys&) {
        return -1;
    }
    // The program returned by itself, without ending through the host.
    return -2;
}

bool key_waiting()
{
    take_input(terminal_link.host->now_ms());
    settle_keys(terminal_link.keys, terminal_link.host->now_ms());
    return !terminal_link.keys.keys.empty();
}

Painter& Painter::fill(int bg) { return fill_rows(1, screen_rows, bg); }

Painter& Painter::fill_rows(int first, int last, int bg) { return fill_box(1, first, screen_columns, last, bg); }

Painter& Painter::fill_box(int left, int top, int right, int bottom, int bg)
{
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) screen.at(column, row) = {U' ', light_grey, std::uint8_t(bg), false};
    return *this;
}

Painter& Painter::text(int column, int row, std::string_view utf8, int fg, int bg, bool blink)
{
    // One cell per code point, not per byte; the text does not wrap, so it must fit in its row.
    for (char32_t ch : decode_utf8(utf8)) screen.at(column++, row) = {ch, std::uint8_t(fg), std::uint8_t(bg), blink};
    return *this;
}

namespace {

std::string describe(const Cell& cell)
{
    std::string out = "'";
    append_utf8(out, cell.ch);
    return out + "' fg " + std::to_string(cell.fg) + " bg " + std::to_string(cell.bg) + (cell.blink ? " blink" : "");
}

} // namespace

std::string screen_differences(const Screen& want, const Screen& have)
{
    std::string out;
    int shown = 0;
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell& a = want.at(column, row);
            const Cell& b = have.at(column, row);
            if (looks_alike(a, b)) continue;
            // Counting goes on past the 20 cells listed: 25 differences give 20 lines and "5 more
            // cells differ".
            if (++shown <= 20)
                out += "(" + std::to_string(column) + ", " + std::to_string(row) + "): want " + describe(a) + ", have "
                     + describe(b) + "\n";
        }
    }
    if (shown > 20) out += "... " + std::to_string(shown - 20) + " more cells differ\n";
    return out;
}

std::string row_text(const Screen& screen, int row, int first, int last)
{
    std::string out;
    for (int column = first; column <= last; ++column) append_utf8(out, screen.at(column, row).ch);
    return out;
}

} // namespace debit_credit
