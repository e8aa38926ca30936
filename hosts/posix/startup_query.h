#pragma once
// The one question the program asks the terminal, at start-up: does it speak
// the progressive keyboard enhancement protocol (CSI ? u), and what is its
// cursor's shape (DECRQSS for DECSCUSR), to be given back at the end? A primary device
// attributes request (CSI c), which every terminal answers, follows as the
// sentinel: once its answer is in, nothing more is coming. The wait is
// bounded, and no answer, late or cut short, is ever read as a key.

#include <string>
#include <string_view>

constexpr std::string_view keyboard_protocol_query = "\x1b[?u";
constexpr std::string_view cursor_style_query = "\x1bP$q q\x1b\\";
constexpr std::string_view sentinel_query = "\x1b[c";
// The longest the start-up waits for the answers, in all.
constexpr long long startup_wait_ms = 100;
// For this long after the wait, answers that come late are still taken out of the input.
constexpr long long late_answer_ms = 1000;

struct StartupAnswers {
    bool keyboard_protocol = false;  // CSI ? flags u came back
    int cursor_style = 0;            // the DECSCUSR shape reported (1 to 6); 0: none reported
    bool complete = false;           // the sentinel's answer came back
};

// What the bytes read so far answer.
StartupAnswers parse_answers(std::string_view bytes);

// Answers still owed once the wait is over.
struct LateAnswers {
    // csi_answer: inside CSI ? ...; string: inside a control string (DCS ...
    // ST), string_esc: just after an Esc inside one.
    enum class In { nothing, esc, csi, csi_answer, string, string_esc };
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
// in raw mode) for at most startup_wait_ms; `late` gets what is owed. The
// cursor's shape is asked for only `with_cursor_style`.
StartupAnswers ask_terminal(int in_fd, int out_fd, LateAnswers& late, bool with_cursor_style);
