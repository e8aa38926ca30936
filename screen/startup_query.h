#pragma once
// The one question the program asks the terminal, at start-up: does it speak
// the progressive keyboard enhancement protocol (CSI ? u)? A primary device
// attributes request (CSI c), which every terminal answers, follows as the
// sentinel: once its answer is in, nothing more is coming. The wait is
// bounded, and no answer, late or cut short, is ever read as a key.

#include <string>
#include <string_view>

constexpr std::string_view startup_query = "\x1b[?u\x1b[c";
// The longest the start-up waits for the answers, in all.
constexpr long long startup_wait_ms = 100;
// For this long after the wait, answers that come late are still taken out of the input.
constexpr long long late_answer_ms = 1000;

struct StartupAnswers {
    bool keyboard_protocol = false;  // CSI ? flags u came back
    bool complete = false;           // the sentinel's answer came back
};

// What the bytes read so far answer.
StartupAnswers parse_answers(std::string_view bytes);

// Answers still owed once the wait is over.
struct LateAnswers {
    enum class In { nothing, esc, csi, answer };
    bool owed = false;
    long long until_ms = 0;       // a new answer is looked for until then
    In in = In::nothing;          // how far into an answer the bytes so far reached
};

// What is owed after the wait read `bytes` (all dropped: nothing typed
// before the first screen counts) at `now_ms`.
LateAnswers late_answers_after(std::string_view bytes, const StartupAnswers& answers, long long now_ms);

// Takes late answers, and the rest of one cut short, out of `input`, bytes
// read at `now_ms`; keys pass untouched. An answer under way is taken out to
// its end, however long it runs.
void strip_late_answers(LateAnswers& late, std::string& input, long long now_ms);

// Sends the query to `out_fd` and reads the answers from `in_fd` (a terminal
// in raw mode) for at most startup_wait_ms; `late` gets what is owed.
StartupAnswers ask_terminal(int in_fd, int out_fd, LateAnswers& late);
