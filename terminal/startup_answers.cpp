#include "terminal/startup_answers.h"

namespace debit_credit {

namespace {

constexpr char esc = '\x1b';

bool parameter_byte(char c) { return c >= 0x20 && c <= 0x3F; }
bool final_byte(char c) { return c >= 0x40 && c <= 0x7E; }

using Part = AnswerFilter::Part;

// The control-string answers begin so: the cursor's shape, known (1) or not
// (0), and the terminal's name.
constexpr std::string_view shape_known = "\x1bP1$", shape_unknown = "\x1bP0$", version_answer = "\x1bP>|";

// `bytes` begin with one of those answers, or with as much of it as they hold (an Esc and P at least).
bool string_answer_begins(std::string_view bytes)
{
    bytes = bytes.substr(0, shape_known.size());
    return bytes.size() >= 2
        && (shape_known.starts_with(bytes) || shape_unknown.starts_with(bytes) || version_answer.starts_with(bytes));
}

// The same, for bytes that follow an Esc held from the read before: they begin with its P.
bool string_answer_goes_on(std::string_view after_esc)
{
    for (std::string_view answer : {shape_known, shape_unknown, version_answer})
        if (answer.substr(1).starts_with(after_esc.substr(0, answer.size() - 1))) return true;
    return false;
}

// CSI ? and CSI > begin answers only: no key starts so.
bool csi_answer_begins(std::string_view bytes) { return bytes.starts_with("\x1b[?") || bytes.starts_with("\x1b[>"); }

bool under_way(Part part)
{
    return part == Part::csi_answer || part == Part::csi_secondary || part == Part::string || part == Part::string_esc;
}

std::string_view held_bytes(Part part) { return part == Part::esc ? "\x1b" : part == Part::csi ? "\x1b[" : ""; }

// Reads the first byte of `rest` on in the answer under way, or after an Esc
// or CSI held: true when it belongs to the answer (`part` then says how far
// the answer is); false when it is no part of one (`part` is then what is
// held, if anything).
bool read_on_answer(Part& part, std::string_view rest, bool& owed)
{
    const char c = rest[0];
    if (part == Part::string_esc) {
        if (c == '\\') {  // ST: the control string is over
            part = Part::nothing;
            return true;
        }
        part = Part::esc;  // any other Esc cuts the string off and begins something new
    }
    if (part == Part::esc && c == '[') {
        part = Part::csi;
        return true;
    }
    if (part == Part::esc && c == 'P' && string_answer_goes_on(rest)) {
        part = Part::string;
        return true;
    }
    if (part == Part::csi && (c == '?' || c == '>')) {
        part = c == '?' ? Part::csi_answer : Part::csi_secondary;
        return true;
    }
    if (part == Part::string) {
        if (c == esc) {
            part = Part::string_esc;
            return true;
        }
        if (c >= 0x20 && c <= 0x7E) return true;
        // A control byte is no part of an answer: a key broke it off.
        part = Part::nothing;
    }
    if (part == Part::csi_answer || part == Part::csi_secondary) {
        if (parameter_byte(c)) return true;
        const bool sentinel = part == Part::csi_answer && c == 'c';
        part = Part::nothing;
        if (final_byte(c)) {
            if (sentinel) owed = false;  // nothing more is coming
            return true;
        }
    }
    return false;
}

// With no answer under way: the start of an answer at `rest`, or a bare Esc
// or CSI at the very end held back while an answer is owed, or a key's byte,
// appended to `keys`. Returns how many bytes of `rest` it took.
std::size_t begin_answer_or_key(Part& part, std::string_view rest, std::string& keys, bool owed)
{
    const char c = rest[0];
    if (c == esc && csi_answer_begins(rest)) {
        part = rest[2] == '?' ? Part::csi_answer : Part::csi_secondary;
        return 3;
    }
    if (c == esc && string_answer_begins(rest) && rest.size() > 1) {
        part = Part::string;
        return 2;
    }
    if (c == esc && owed && (rest == "\x1b" || rest == "\x1b[")) {
        part = rest.size() == 1 ? Part::esc : Part::csi;
        return rest.size();
    }
    keys += c;
    return 1;
}

// Runs `bytes` through the answer reader from `part`: bytes of answers are
// dropped, the rest appended to `keys`. A bare Esc or CSI at the very end
// is held back while an answer is owed; one held from before counts as the
// start of an answer only when the next bytes go on as one.
Part take_answers(Part part, std::string_view bytes, std::string& keys, bool& owed)
{
    for (std::size_t i = 0; i < bytes.size();) {
        if (read_on_answer(part, bytes.substr(i), owed)) {
            ++i;
            continue;
        }
        // A held Esc or CSI that goes on as no answer does was typed: a key.
        keys += held_bytes(part);
        part = Part::nothing;
        i += begin_answer_or_key(part, bytes.substr(i), keys, owed);
    }
    return part;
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

// Terminals that give their user's own cursor shape back for DECSCUSR 0, by
// the name they answer XTVERSION with.
bool takes_shape_zero_as_own(std::string_view bytes)
{
    for (std::size_t at = bytes.find(version_answer); at != std::string_view::npos;
         at = bytes.find(version_answer, at + 1)) {
        const std::string_view rest = bytes.substr(at + version_answer.size());
        const std::size_t end = rest.find("\x1b\\");
        if (end == std::string_view::npos) continue;
        const std::string_view name = rest.substr(0, end);
        for (std::string_view known : {"tmux ", "WezTerm ", "kitty(", "foot(", "VTE("})
            if (name.starts_with(known)) return true;
    }
    return false;
}

} // namespace

std::string startup_query(bool linux_console)
{
    std::string query(keyboard_protocol_query);
    if (!linux_console) {
        query += cursor_style_query;
        query += synchronized_output_query;
        query += version_query;
    }
    query += sentinel_query;
    return query;
}

StartupAnswers parse_answers(std::string_view bytes)
{
    StartupAnswers answers;
    for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos; at = bytes.find("\x1b[?", at + 1)) {
        std::size_t end = at + 3;
        while (end < bytes.size() && parameter_byte(bytes[end]) && end - at < longest_answer) ++end;
        if (end >= bytes.size()) break;
        const std::string_view parameters = bytes.substr(at + 3, end - at - 3);
        if (bytes[end] == 'u') answers.keyboard_protocol = true;
        if (bytes[end] == 'c') answers.complete = true;
        // DECRPM: 1 set, 2 reset; 0 unknown, 3 and 4 fixed.
        if (bytes[end] == 'y' && (parameters == "2026;1$" || parameters == "2026;2$")) answers.synchronized_output = true;
    }
    answers.cursor_style = cursor_style_in(bytes);
    answers.shape_zero_is_own = takes_shape_zero_as_own(bytes);
    return answers;
}

CursorRule cursor_rule(const StartupAnswers& answers, bool linux_console)
{
    CursorRule rule;
    if (linux_console) return rule;
    if (answers.cursor_style != 0 || answers.shape_zero_is_own) {
        rule.underline = true;
        rule.own_shape = answers.cursor_style;
    } else {
        rule.hidden = true;
    }
    return rule;
}

void strip_answers(AnswerFilter& filter, std::string& input, long long now_ms)
{
    // Past the late window this one read is still looked through, for an
    // answer under way or one just overdue; after it, only an answer under
    // way is taken out, to its end.
    const bool overdue = filter.until_ms >= 0 && now_ms > filter.until_ms;
    if (!filter.owed && filter.part == Part::nothing) return;
    // Most input holds no answer: it passes as it is.
    if (filter.part == Part::nothing && input.find(esc) == std::string::npos) {
        if (overdue) filter.owed = false;
        return;
    }
    std::string keys;
    keys.reserve(input.size());
    filter.part = take_answers(filter.part, input, keys, filter.owed);
    if (overdue) {
        filter.owed = false;
        keys += held_bytes(filter.part);
        if (!under_way(filter.part)) filter.part = Part::nothing;
    }
    input = std::move(keys);
}

long long held_keys_deadline(const AnswerFilter& filter)
{
    return held_bytes(filter.part).empty() ? -1 : filter.until_ms;
}

void release_held_keys(AnswerFilter& filter, std::string& keys, long long now_ms)
{
    if (filter.until_ms < 0 || now_ms < filter.until_ms || held_bytes(filter.part).empty()) return;
    keys.insert(0, held_bytes(filter.part));
    filter.part = Part::nothing;
    filter.owed = false;
}

void take_startup_bytes(StartupReading& reading, std::string_view bytes, long long now_ms)
{
    // An answer that never ends is read to the deadline; only its last part is kept.
    reading.recent.append(bytes);
    const StartupAnswers found = parse_answers(reading.recent);
    StartupAnswers& answers = reading.answers;
    answers.keyboard_protocol = answers.keyboard_protocol || found.keyboard_protocol;
    answers.synchronized_output = answers.synchronized_output || found.synchronized_output;
    answers.shape_zero_is_own = answers.shape_zero_is_own || found.shape_zero_is_own;
    if (found.cursor_style != 0) answers.cursor_style = found.cursor_style;
    answers.complete = answers.complete || found.complete;
    if (reading.recent.size() > most_recent_bytes) reading.recent.erase(0, reading.recent.size() - 2 * longest_answer);
    std::string keys(bytes);
    strip_answers(reading.filter, keys, now_ms);
    reading.keys += keys;
    // The filter follows an answer however long it runs: it saw the sentinel's end.
    if (!reading.filter.owed) answers.complete = true;
}

void end_startup_wait(StartupReading& reading, long long now_ms)
{
    reading.filter.owed = !reading.answers.complete;
    reading.filter.until_ms = now_ms + late_answer_ms;
}

} // namespace debit_credit
