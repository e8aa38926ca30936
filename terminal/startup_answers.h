#pragma once
// The one question the program asks the terminal, at start-up, and what its
// answers say: does it speak the progressive keyboard enhancement protocol
// (CSI ? u), what is its cursor's shape (DECRQSS for DECSCUSR, to be given
// back at the end), does it hold the screen for synchronized output (DECRQM
// 2026), and which program it is (XTVERSION). A primary device attributes
// request (CSI c), which every terminal answers, follows as the sentinel:
// once its answer is in, nothing more is coming.
//
// Everything read while the answers are owed passes through an AnswerFilter:
// the answers, however they are cut, are taken out; keys typed before,
// between and after them go on to the key decoder.

#include <cstddef>
#include <string>
#include <string_view>

#include "terminal/control_sequences.h"

namespace debit_credit {

// The longest the start-up waits for the answers, in all.
constexpr long long startup_wait_ms = 100;
// For this long after the wait, answers that come late are still taken out of the input.
constexpr long long late_answer_ms = 1000;

// The question for a terminal. The Linux console is asked only what it
// understands: a control string or a DECRQM would be shown on it.
std::string startup_query(bool linux_console);

struct StartupAnswers {
    bool keyboard_protocol = false;    // CSI ? flags u came back
    int cursor_style = 0;              // the DECSCUSR shape reported (1 to 6); 0: none reported
    bool synchronized_output = false;  // DECRQM 2026 answered "set" or "reset"
    bool shape_zero_is_own = false;    // the terminal named itself, and is one that takes DECSCUSR 0 as its own shape
    bool complete = false;             // the sentinel's answer came back
};

// What the bytes read so far answer.
StartupAnswers parse_answers(std::string_view bytes);

// What the program does with the cursor: the PC's blinking underline where
// the terminal's own shape can be given back exactly, else the shape is left
// alone and the cursor hidden while the drill runs, so that it never covers
// the red marker. The Linux console's own cursor is the PC's underline already.
struct CursorRule {
    bool underline = false;  // set DECSCUSR 3, give back DECSCUSR `own_shape`
    int own_shape = 0;
    bool hidden = false;  // DECTCEM off while the program runs
};
CursorRule cursor_rule(const StartupAnswers& answers, bool linux_console);

// Takes the answers out of what is read while they are owed.
struct AnswerFilter {
    // How far into a possible answer the bytes so far reached. esc and csi
    // hold a bare Esc or CSI back, since an answer may go on in the next
    // read; csi_answer is inside CSI ? ..., csi_secondary inside CSI > ...;
    // string inside a control string (DCS ... ST), string_esc just after an
    // Esc inside one.
    enum class Part { nothing, esc, csi, csi_answer, csi_secondary, string, string_esc };
    bool owed = true;         // the sentinel's answer has not come yet
    long long until_ms = -1;  // a new answer is looked for until then; -1: the start-up wait is still on
    Part part = Part::nothing;
};

// Takes answers, and the rest of one cut short, out of `input`, bytes read
// at `now_ms`; keys pass untouched. An answer under way is taken out to its
// end, however long it runs. A bare Esc or CSI at the end of `input` is held
// back while an answer is owed, and given back by release_held_keys.
void strip_answers(AnswerFilter& filter, std::string& input, long long now_ms);

// When the filter holds an Esc or CSI back, the time it is given back as a
// key unless more comes; else -1.
long long held_keys_deadline(const AnswerFilter& filter);

// Past that time: appends what the filter holds back to `keys`.
void release_held_keys(AnswerFilter& filter, std::string& keys, long long now_ms);

// The start-up wait's reading: what it found and the keys it let through.
struct StartupReading {
    std::string recent;  // the latest bytes read, bounded, where answers are looked for
    StartupAnswers answers;
    AnswerFilter filter;
    std::string keys;  // for the key decoder, in the order typed
};

// The most `recent` keeps: no answer is longer.
constexpr std::size_t longest_answer = 256;
constexpr std::size_t most_recent_bytes = 4 * longest_answer;

// Takes one read of the start-up wait, at `now_ms`.
void take_startup_bytes(StartupReading& reading, std::string_view bytes, long long now_ms);

// The wait is over at `now_ms`: late answers are looked for from here on.
void end_startup_wait(StartupReading& reading, long long now_ms);

} // namespace debit_credit
