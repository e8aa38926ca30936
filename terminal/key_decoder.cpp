#include "terminal/key_decoder.h"

#include "terminal/charset.h"
#include "terminal/utf8.h"

namespace debit_credit {

namespace {

constexpr char esc = '\x1b';
constexpr char bel = '\a';
constexpr std::string_view paste_start = "\x1b[200~";
constexpr std::string_view paste_end = "\x1b[201~";

// Longest sequence kept waiting for its end; anything longer is garbage.
// (Pastes and control strings are not kept: they are dropped as they come.)
constexpr std::size_t longest_sequence = 512;

enum class KeyKind {
    incomplete, ignored, ordinary, esc, right_arrow, left_arrow, paste, control_string, raw_control_string, enter, control
};

// C1 controls that start something longer, as the byte 0x80-0x9F itself
// (raw) or as UTF-8 (C2 80-C2 9F); each reads as its 7-bit Esc form.
constexpr unsigned char c1_dcs = 0x90, c1_sos = 0x98, c1_csi = 0x9B, c1_st = 0x9C, c1_osc = 0x9D, c1_pm = 0x9E,
                        c1_apc = 0x9F, c1_ss3 = 0x8F;
constexpr unsigned char utf8_c1_lead = 0xC2;

bool c1_code(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

// Where the set has characters of its own at 0x80-0x9F those bytes are text;
// elsewhere they are C1 controls.
bool raw_c1_read(Charset charset) { return !has_characters_at_c1(charset); }
// Only UTF-8 spells a C1 control C2 80-C2 9F; in a single-byte set C2 is a letter.
bool utf8_c1_read(Charset charset) { return charset == Charset::utf8; }

struct Match {
    KeyKind kind;
    std::size_t length;  // bytes consumed (0 while incomplete)
    char control = 0;    // for KeyKind::control: the control character the key stands for
};

Match incomplete() { return {KeyKind::incomplete, 0}; }

// A key in the progressive keyboard enhancement protocol, where it is on:
// CSI code[:alternates] [; modifiers[:event]] u. Esc, the keypad's Enter and
// arrows, and Ctrl-C, Ctrl-Z and Ctrl-\ (which the terminal no longer turns
// into signals there) count; so does nothing else, a key's release included.
Match protocol_key(std::string_view parameters, std::size_t length)
{
    const Match ignored{KeyKind::ignored, length};
    if (parameters.empty() || parameters[0] == '0') return ignored;  // no key is sent with a leading zero
    int code = 0, modifiers = 1, event = 1, field = 0;
    bool sub_field = false;
    for (char c : parameters) {
        if (c == ';') {
            ++field, sub_field = false;
            if (field == 1) modifiers = 0;
            if (field == 2) return ignored;  // text as code points: flags never asked for
        } else if (c == ':') {
            if (field == 1 && !sub_field) event = 0;
            sub_field = true;
        } else if (c < '0' || c > '9') {
            return ignored;
        } else {
            int& value = field == 0 ? code : sub_field ? event : modifiers;
            if (field == 0 && sub_field) continue;  // alternate key codes
            if (value > 100000) return ignored;
            value = value * 10 + (c - '0');
        }
    }
    if (event == 3) return ignored;  // released
    if (modifiers == 0) modifiers = 1;  // given empty
    // Caps Lock (64) and Num Lock (128) do not change what a key means here.
    const int held = (modifiers - 1) & ~(64 | 128);
    constexpr int ctrl = 4;
    if (held == 0) {
        switch (code) {
        case 27: return {KeyKind::esc, length};
        case 57414: return {KeyKind::enter, length};        // keypad Enter
        case 57417: return {KeyKind::left_arrow, length};   // keypad left
        case 57418: return {KeyKind::right_arrow, length};  // keypad right
        default: return ignored;
        }
    }
    // ^C, ^Z, ^\ as 0x03, 0x1a, 0x1c.
    if (held == ctrl && (code == 'c' || code == 'z' || code == '\\')) return {KeyKind::control, length, char(code & 0x1f)};
    return ignored;
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

Match match_utf8(std::string_view bytes)
{
    std::size_t need = utf8_sequence_length(static_cast<unsigned char>(bytes[0]));  // 2-4 here, or 0
    if (need == 0) return {KeyKind::ignored, 1};
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= bytes.size()) return incomplete();
        if (!continuation(static_cast<unsigned char>(bytes[i]))) return {KeyKind::ignored, i};
    }
    return {KeyKind::ignored, need};
}

// CSI (Esc [, or its C1 form, `start` bytes long): parameters 0x30-0x3F,
// intermediates 0x20-0x2F, one final byte 0x40-0x7E.
Match match_csi(std::string_view bytes, std::size_t start)
{
    // X10 mouse report: CSI M and three raw bytes.
    if (bytes.size() > start && bytes[start] == 'M')
        return bytes.size() >= start + 4 ? Match{KeyKind::ignored, start + 4} : incomplete();
    std::size_t i = start;
    while (i < bytes.size()) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x40 && byte <= 0x7E) {
            const std::string_view body = bytes.substr(start, i + 1 - start);
            if (body == "C") return {KeyKind::right_arrow, i + 1};
            if (body == "D") return {KeyKind::left_arrow, i + 1};
            if (body == paste_start.substr(2)) return {KeyKind::paste, i + 1};
            // Replies (CSI ? ..., CSI > ...) are never keys.
            if (byte == 'u' && bytes[start] >= '0' && bytes[start] <= ';')
                return protocol_key(bytes.substr(start, i - start), i + 1);
            return {KeyKind::ignored, i + 1};
        }
        if (byte < 0x20 || byte > 0x3F) return {KeyKind::ignored, i};  // broken off
        ++i;
    }
    return incomplete();
}

// SS3 (Esc O, or its C1 form, `start` bytes long): the arrows in
// application cursor mode; some terminals add a modifier.
Match match_ss3(std::string_view bytes, std::size_t start)
{
    std::size_t i = start;
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
    if (i >= bytes.size()) return incomplete();
    unsigned char final = static_cast<unsigned char>(bytes[i]);
    if (final < 0x40 || final > 0x7E) return {KeyKind::ignored, i};
    if (i == start && final == 'C') return {KeyKind::right_arrow, i + 1};
    if (i == start && final == 'D') return {KeyKind::left_arrow, i + 1};
    return {KeyKind::ignored, i + 1};
}

// A C1 control `start` bytes long (raw or UTF-8) at the front of `bytes`,
// read as its 7-bit form: CSI and SS3 as sequences, DCS, OSC, SOS, PM and
// APC as control strings; any other (ST alone among them) is dropped.
Match match_c1(std::string_view bytes, std::size_t start)
{
    switch (static_cast<unsigned char>(bytes[start - 1])) {
    case c1_csi: return match_csi(bytes, start);
    case c1_ss3: return match_ss3(bytes, start);
    case c1_dcs: case c1_osc: case c1_sos: case c1_pm: case c1_apc:
        // A terminal that sends the raw form ends the string with a raw ST too.
        return {start == 1 ? KeyKind::raw_control_string : KeyKind::control_string, start};
    default: return {KeyKind::ignored, start};
    }
}

Match match_key(std::string_view bytes, Charset charset);

Match match_escape(std::string_view bytes, Charset charset)
{
    if (bytes.size() < 2) return incomplete();
    switch (bytes[1]) {
    case '[':
        return match_csi(bytes, 2);
    case 'O':
        return match_ss3(bytes, 2);
    case 'P': case ']': case 'X': case '^': case '_':  // DCS, OSC, SOS, PM, APC
        return {KeyKind::control_string, 2};
    case esc:
        // Esc pressed twice, or more often: each press counts, however fast.
        // Only an Esc in front of the start of a sequence is taken for Alt
        // with the key that sent it (Alt with an arrow, on some terminals).
        if (bytes.size() < 3) return incomplete();
        if (bytes[2] != '[' && bytes[2] != 'O') return {KeyKind::esc, 1};
        [[fallthrough]];
    default: {
        // Alt (or Meta) with a key: Esc in front of whatever that key sends.
        Match rest = match_key(bytes.substr(1), charset);
        if (rest.kind == KeyKind::incomplete) return rest;
        // Alt in front of a paste or a control string still has it dropped whole.
        bool swallowed = rest.kind == KeyKind::paste || rest.kind == KeyKind::control_string
                      || rest.kind == KeyKind::raw_control_string;
        return {swallowed ? rest.kind : KeyKind::ignored, 1 + rest.length};
    }
    }
}

// `charset`: the terminal's character set, which says in which forms C1
// controls come (raw_c1_read, utf8_c1_read).
Match match_key(std::string_view bytes, Charset charset)
{
    unsigned char first = static_cast<unsigned char>(bytes[0]);
    if (first == 0x1b) return match_escape(bytes, charset);
    if (first == 0x00) return {KeyKind::ignored, 1};
    if (first < 0x80) return {KeyKind::ordinary, 1};
    if (raw_c1_read(charset) && c1_code(first)) return match_c1(bytes, 1);
    if (utf8_c1_read(charset) && first == utf8_c1_lead) {
        if (bytes.size() < 2) return incomplete();
        if (c1_code(static_cast<unsigned char>(bytes[1]))) return match_c1(bytes, 2);
    }
    if (charset != Charset::utf8) return {KeyKind::ignored, 1};  // one byte a character
    return match_utf8(bytes);
}

// The bytes of `rest` that belong to the paste or control string being
// dropped; swallowing ends when its end mark is among them. A tail that may
// be the start of the end mark is left pending.
std::size_t swallow(KeyDecoder& decoder, std::string_view rest)
{
    auto finish = [&decoder](std::size_t length) {
        decoder.swallowing = Swallowing::nothing;
        decoder.given_up = false;
        return length;
    };
    if (decoder.swallowing == Swallowing::paste) {
        // The end mark in whichever form of CSI the terminal sends.
        const std::string_view raw_end = "\x9b" "201~", utf8_end = "\xc2\x9b" "201~";
        std::size_t first_end = std::string_view::npos, end_length = 0, keep = 0;
        for (std::string_view end : {paste_end, raw_end, utf8_end}) {
            if (end == raw_end && !raw_c1_read(decoder.charset)) continue;
            if (end == utf8_end && !utf8_c1_read(decoder.charset)) continue;
            const std::size_t at = rest.find(end);
            if (at < first_end) first_end = at, end_length = end.size();
            // A tail that may be the start of this end mark waits for the next bytes.
            std::size_t tail = rest.size() < end.size() - 1 ? rest.size() : end.size() - 1;
            while (tail > 0 && !end.starts_with(rest.substr(rest.size() - tail))) --tail;
            if (tail > keep) keep = tail;
        }
        if (first_end != std::string_view::npos) return finish(first_end + end_length);
        return rest.size() - keep;
    }
    const bool raw_st_ends = decoder.swallowing == Swallowing::raw_control_string;
    const bool utf8_st_ends = utf8_c1_read(decoder.charset);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(rest[i]);
        if (rest[i] == bel) return finish(i + 1);
        if (raw_st_ends && byte == c1_st) return finish(i + 1);
        if (utf8_st_ends && byte == utf8_c1_lead) {
            if (i + 1 == rest.size()) return i;  // ST as UTF-8, or a letter, still arriving
            if (static_cast<unsigned char>(rest[i + 1]) == c1_st) return finish(i + 2);
            continue;
        }
        if (rest[i] != esc) continue;
        if (i + 1 == rest.size()) return i;                 // ST, or something new, still arriving
        return finish(rest[i + 1] == '\\' ? i + 2 : i);     // ST; any other Esc cuts the string off
    }
    return rest.size();
}

void push_key(KeyDecoder& decoder, const Match& match, char byte)
{
    switch (match.kind) {
    case KeyKind::ordinary:
        decoder.keys.push_back(static_cast<std::uint8_t>(byte));
        break;
    case KeyKind::esc:
        decoder.keys.push_back(key_esc);
        break;
    case KeyKind::right_arrow:
        decoder.keys.push_back(key_extended);
        decoder.keys.push_back(scan_right_arrow);
        break;
    case KeyKind::left_arrow:
        decoder.keys.push_back(key_extended);
        decoder.keys.push_back(scan_left_arrow);
        break;
    case KeyKind::enter:
        decoder.keys.push_back(key_enter);
        break;
    case KeyKind::control:
        decoder.controls += match.control;
        break;
    default:
        break;
    }
}

// Drops the first `length` pending bytes.
void consume(KeyDecoder& decoder, std::size_t length)
{
    decoder.pending.erase(0, length);
    decoder.cleared_bytes = decoder.cleared_bytes > length ? decoder.cleared_bytes - length : 0;
}

void decode(KeyDecoder& decoder)
{
    const std::string_view bytes = decoder.pending;
    std::size_t done = 0;
    for (;;) {
        std::string_view rest = bytes.substr(done);
        if (decoder.swallowing != Swallowing::nothing) {
            done += swallow(decoder, rest);
            if (decoder.swallowing != Swallowing::nothing) break;
            continue;
        }
        if (rest.empty()) break;
        Match match = match_key(rest, decoder.charset);
        if (match.kind == KeyKind::incomplete) {
            if (rest.size() < longest_sequence) break;
            match = {KeyKind::ignored, rest.size()};  // no key is this long: garbage, dropped
        }
        // A break or a suspension is no key to be dropped: it acts as its signal would.
        if (done >= decoder.cleared_bytes || match.kind == KeyKind::control) push_key(decoder, match, rest[0]);
        if (match.kind == KeyKind::paste) decoder.swallowing = Swallowing::paste;
        if (match.kind == KeyKind::control_string) decoder.swallowing = Swallowing::control_string;
        if (match.kind == KeyKind::raw_control_string) decoder.swallowing = Swallowing::raw_control_string;
        done += match.length;
    }
    consume(decoder, done);
}

// Nothing but Escs (or nothing at all) is pending.
bool only_escs_pending(const KeyDecoder& decoder)
{
    return decoder.pending.find_first_not_of(esc) == std::string::npos;
}

// Each pending Esc that was not cleared is a press of its own.
void press_pending_escs(KeyDecoder& decoder)
{
    for (std::size_t i = decoder.cleared_bytes; i < decoder.pending.size(); ++i) decoder.keys.push_back(key_esc);
}

} // namespace

void feed_key_bytes(KeyDecoder& decoder, std::string_view bytes, long long now_ms)
{
    if (bytes.empty()) return;
    // Whatever was pending has timed out before these bytes came.
    settle_keys(decoder, now_ms);
    if (decoder.given_up) decoder.heard_since_give_up = true;
    // Escs that ended a read, and another Esc starting the next: each is a
    // press of its own (a terminal sends Alt with an arrow in one piece).
    if (decoder.swallowing == Swallowing::nothing && bytes[0] == esc && !decoder.pending.empty()
        && only_escs_pending(decoder)) {
        press_pending_escs(decoder);
        decoder.pending.clear();
        decoder.cleared_bytes = 0;
    }
    decoder.pending.append(bytes);
    decoder.last_byte_ms = now_ms;
    decode(decoder);
}

void settle_keys(KeyDecoder& decoder, long long now_ms)
{
    for (long long deadline; (deadline = key_deadline(decoder)) >= 0 && now_ms >= deadline;) {
        if (decoder.swallowing != Swallowing::nothing && !decoder.given_up) {
            decoder.given_up = true;
            decoder.heard_since_give_up = false;
        } else if (decoder.swallowing != Swallowing::nothing) {
            decoder.swallowing = Swallowing::nothing;  // quiet at last
            decoder.given_up = false;
        } else if (only_escs_pending(decoder)) {
            press_pending_escs(decoder);
        }
        decoder.pending.clear();
        decoder.cleared_bytes = 0;
    }
}

void end_key_press(KeyDecoder& decoder)
{
    if (decoder.swallowing != Swallowing::nothing || decoder.pending.empty()) return;
    if (only_escs_pending(decoder)) press_pending_escs(decoder);
    decoder.pending.clear();
    decoder.cleared_bytes = 0;
}

long long key_deadline(const KeyDecoder& decoder)
{
    if (decoder.swallowing != Swallowing::nothing) {
        if (!decoder.given_up) return decoder.last_byte_ms + paste_silence_ms;
        return decoder.heard_since_give_up ? decoder.last_byte_ms + quiet_gap_ms : -1;
    }
    if (decoder.pending.empty()) return -1;
    return decoder.last_byte_ms + esc_timeout_ms;
}

void clear_keys(KeyDecoder& decoder)
{
    decoder.keys.clear();
    decoder.cleared_bytes = decoder.pending.size();
    decoder.controls.clear();
}

} // namespace debit_credit
