#include "hosts/posix/startup_query.h"

#include <poll.h>
#include <unistd.h>

#include "hosts/posix/monotonic_clock.h"

namespace {

constexpr char esc = '\x1b';
constexpr std::size_t longest_answer = 256;

bool parameter_byte(char c) { return c >= 0x20 && c <= 0x3F; }
bool final_byte(char c) { return c >= 0x40 && c <= 0x7E; }

using In = LateAnswers::In;

// The answer to the cursor's shape begins so, whether the shape is known (1) or not (0).
constexpr std::string_view shape_known = "\x1bP1$", shape_unknown = "\x1bP0$";

// `bytes` begin with that answer, or with as much of it as they hold (an Esc and P at least).
bool string_answer_begins(std::string_view bytes)
{
    bytes = bytes.substr(0, shape_known.size());
    return bytes.size() >= 2 && (shape_known.starts_with(bytes) || shape_unknown.starts_with(bytes));
}

bool under_way(In in) { return in == In::csi_answer || in == In::string || in == In::string_esc; }

// Runs `bytes` through the answer reader from `in`: bytes of answers are
// dropped, the rest appended to `keys`. A bare Esc or CSI left over from
// before counts as the start of an answer, one begun in these bytes only when
// CSI ? or the shape answer's own start follows (no key starts so).
In take_answers(In in, std::string_view bytes, std::string* keys, LateAnswers* late)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (in == In::string_esc) {
            if (c == '\\') {  // ST: the control string is over
                in = In::nothing;
                continue;
            }
            in = In::esc;  // any other Esc cuts the string off and begins something new
        }
        if (in == In::esc && c == '[') {
            in = In::csi;
            continue;
        }
        if (in == In::esc && c == 'P') {
            in = In::string;
            continue;
        }
        if (in == In::csi && c == '?') {
            in = In::csi_answer;
            continue;
        }
        if (in == In::string) {
            if (c == esc) {
                in = In::string_esc;
                continue;
            }
            if (c >= 0x20 && c <= 0x7E) continue;
            // A control byte is no part of an answer: a key broke it off.
        }
        if (in == In::csi_answer) {
            if (parameter_byte(c)) continue;
            in = In::nothing;
            if (final_byte(c)) {
                if (c == 'c' && late) late->owed = false;  // the sentinel: nothing more is coming
                continue;
            }
        }
        // What was held went on as no answer does: it was the terminal's, and is dropped.
        in = In::nothing;
        if (c == esc && bytes.substr(i, 3) == "\x1b[?") {
            in = In::csi_answer;
            i += 2;
            continue;
        }
        if (c == esc && string_answer_begins(bytes.substr(i))) {
            in = In::string;
            i += 1;
            continue;
        }
        if (keys) *keys += c;
    }
    return in;
}

// The shape in the answer to DECRQSS for DECSCUSR, DCS 1 $ r Ps SP q ST, when
// `bytes` hold one with a shape the program can give back; else 0.
int cursor_style_in(std::string_view bytes)
{
    for (std::size_t at = bytes.find(shape_known); at != std::string_view::npos; at = bytes.find(shape_known, at + 1)) {
        const std::string_view answer = bytes.substr(at + shape_known.size());
        if (answer.size() >= 6 && answer[0] == 'r' && answer[1] >= '1' && answer[1] <= '6' &&
            answer.substr(2, 4) == " q\x1b\\")
            return answer[1] - '0';
    }
    return 0;
}

} // namespace

StartupAnswers parse_answers(std::string_view bytes)
{
    StartupAnswers answers;
    for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos; at = bytes.find("\x1b[?", at + 1)) {
        std::size_t end = at + 3;
        while (end < bytes.size() && parameter_byte(bytes[end]) && end - at < longest_answer) ++end;
        if (end >= bytes.size()) break;
        if (bytes[end] == 'u') answers.keyboard_protocol = true;
        if (bytes[end] == 'c') answers.complete = true;
    }
    answers.cursor_style = cursor_style_in(bytes);
    return answers;
}

LateAnswers late_answers_after(std::string_view bytes, const StartupAnswers& answers, long long now_ms)
{
    LateAnswers late;
    if (answers.complete) return late;
    late.owed = true;
    late.until_ms = now_ms + late_answer_ms;
    // Where the bytes stop inside an answer, its rest is expected first.
    late.in = take_answers(In::nothing, bytes, nullptr, nullptr);
    if (late.in == In::nothing && !bytes.empty() && bytes.back() == esc) late.in = In::esc;
    if (late.in == In::nothing && bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\x1b[") late.in = In::csi;
    return late;
}

void strip_late_answers(LateAnswers& late, std::string& input, long long now_ms)
{
    if (!late.owed && late.in == In::nothing) return;
    if (now_ms > late.until_ms) {
        // Too late for a new answer; one under way is still taken to its end.
        late.owed = false;
        if (!under_way(late.in)) late.in = In::nothing;
    }
    // Most input holds no answer: it passes as it is.
    if (late.in == In::nothing && input.find("\x1b[?") == std::string::npos && input.find("\x1bP") == std::string::npos)
        return;
    std::string keys;
    keys.reserve(input.size());
    late.in = take_answers(late.in, input, &keys, late.owed ? &late : nullptr);
    if (!late.owed && !under_way(late.in)) late.in = In::nothing;
    input = keys;
}

StartupAnswers ask_terminal(int in_fd, int out_fd, LateAnswers& late, bool with_cursor_style)
{
    std::string whole_query(keyboard_protocol_query);
    if (with_cursor_style) whole_query += cursor_style_query;
    whole_query += sentinel_query;
    std::string_view query = whole_query;
    while (!query.empty()) {
        const ssize_t sent = write(out_fd, query.data(), query.size());
        if (sent <= 0) break;
        query.remove_prefix(static_cast<std::size_t>(sent));
    }
    const long long deadline = monotonic_ms() + startup_wait_ms;
    std::string bytes;
    StartupAnswers answers;
    for (long long left = startup_wait_ms; left > 0 && !answers.complete; left = deadline - monotonic_ms()) {
        pollfd fd{in_fd, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[512];
        const ssize_t got = read(in_fd, chunk, sizeof chunk);
        if (got <= 0) break;
        // A never-ending answer is read to the deadline; only its last part is kept.
        bytes.append(chunk, static_cast<std::size_t>(got));
        const StartupAnswers found = parse_answers(bytes);
        answers.keyboard_protocol = answers.keyboard_protocol || found.keyboard_protocol;
        if (found.cursor_style != 0) answers.cursor_style = found.cursor_style;
        answers.complete = found.complete;
        if (bytes.size() > 4 * longest_answer) bytes.erase(0, bytes.size() - 2 * longest_answer);
    }
    late = late_answers_after(bytes, answers, monotonic_ms());
    return answers;
}
