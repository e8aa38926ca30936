#include "screen/startup_query.h"

#include <poll.h>
#include <unistd.h>

#include "screen/monotonic_clock.h"

namespace {

constexpr char esc = '\x1b';
constexpr std::size_t longest_answer = 256;

bool parameter_byte(char c) { return c >= 0x20 && c <= 0x3F; }
bool final_byte(char c) { return c >= 0x40 && c <= 0x7E; }

using In = LateAnswers::In;

// Runs `bytes` through the answer reader from `in`: bytes of answers are
// dropped, the rest appended to `keys`. A bare Esc or CSI left over from
// before counts as the start of an answer, one begun in these bytes only when
// CSI ? follows (no key starts so).
In take_answers(In in, std::string_view bytes, std::string* keys, LateAnswers* late)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (in == In::esc && c == '[') {
            in = In::csi;
            continue;
        }
        if (in == In::csi && c == '?') {
            in = In::answer;
            continue;
        }
        if (in == In::answer) {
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
            in = In::answer;
            i += 2;
            continue;
        }
        if (keys) *keys += c;
    }
    return in;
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
        if (late.in != In::answer) late.in = In::nothing;
    }
    // Most input holds no answer: it passes as it is.
    if (late.in == In::nothing && input.find("\x1b[?") == std::string::npos) return;
    std::string keys;
    keys.reserve(input.size());
    late.in = take_answers(late.in, input, &keys, late.owed ? &late : nullptr);
    if (!late.owed && late.in != In::answer) late.in = In::nothing;
    input = keys;
}

StartupAnswers ask_terminal(int in_fd, int out_fd, LateAnswers& late)
{
    std::string_view query = startup_query;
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
        answers.complete = found.complete;
        if (bytes.size() > 4 * longest_answer) bytes.erase(0, bytes.size() - 2 * longest_answer);
    }
    late = late_answers_after(bytes, answers, monotonic_ms());
    return answers;
}
