#include "screen/key_decoder.h"

#include <algorithm>

namespace {

constexpr char esc = '\x1b';
constexpr std::string_view paste_start = "\x1b[200~";
constexpr std::string_view paste_end = "\x1b[201~";

// Longest sequence kept waiting for its end; anything longer is garbage.
constexpr std::size_t longest_sequence = 512;

enum class KeyKind { incomplete, ignored, ordinary, right_arrow, left_arrow, paste };

struct Match {
    KeyKind kind;
    std::size_t length;  // bytes consumed (0 while incomplete)
};

Match incomplete() { return {KeyKind::incomplete, 0}; }

// Bytes a UTF-8 character takes, from its first byte; 0 for a byte that cannot start one.
std::size_t utf8_length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

Match match_utf8(std::string_view bytes)
{
    std::size_t need = utf8_length(static_cast<unsigned char>(bytes[0]));
    if (need == 0) return {KeyKind::ignored, 1};
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= bytes.size()) return incomplete();
        if (!continuation(static_cast<unsigned char>(bytes[i]))) return {KeyKind::ignored, i};
    }
    return {KeyKind::ignored, need};
}

// CSI: parameters 0x30-0x3F, intermediates 0x20-0x2F, one final byte 0x40-0x7E.
Match match_csi(std::string_view bytes)
{
    // X10 mouse report: CSI M and three raw bytes.
    if (bytes.size() >= 3 && bytes[2] == 'M')
        return bytes.size() >= 6 ? Match{KeyKind::ignored, 6} : incomplete();
    std::size_t i = 2;
    while (i < bytes.size()) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x40 && byte <= 0x7E) {
            std::string_view whole = bytes.substr(0, i + 1);
            if (whole == "\x1b[C") return {KeyKind::right_arrow, i + 1};
            if (whole == "\x1b[D") return {KeyKind::left_arrow, i + 1};
            if (whole == paste_start) return {KeyKind::paste, i + 1};
            return {KeyKind::ignored, i + 1};
        }
        if (byte < 0x20 || byte > 0x3F) return {KeyKind::ignored, i};  // broken off
        ++i;
    }
    return incomplete();
}

// DCS, OSC, SOS, PM, APC: a string that ends with ST (ESC \) or BEL.
Match match_control_string(std::string_view bytes)
{
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        if (bytes[i] == '\a') return {KeyKind::ignored, i + 1};
        if (bytes[i] == esc) {
            if (i + 1 >= bytes.size()) return incomplete();
            return {KeyKind::ignored, bytes[i + 1] == '\\' ? i + 2 : i};
        }
    }
    return incomplete();
}

Match match_key(std::string_view bytes);

Match match_escape(std::string_view bytes)
{
    if (bytes.size() < 2) return incomplete();
    switch (bytes[1]) {
    case '[':
        return match_csi(bytes);
    case 'O': {  // SS3: the arrows in application cursor mode; some terminals add a modifier
        std::size_t i = 2;
        while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
        if (i >= bytes.size()) return incomplete();
        unsigned char final = static_cast<unsigned char>(bytes[i]);
        if (final < 0x40 || final > 0x7E) return {KeyKind::ignored, i};
        if (i == 2 && final == 'C') return {KeyKind::right_arrow, 3};
        if (i == 2 && final == 'D') return {KeyKind::left_arrow, 3};
        return {KeyKind::ignored, i + 1};
    }
    case 'P': case ']': case 'X': case '^': case '_':
        return match_control_string(bytes);
    case '\x1b':
        // Alt with Esc or with a key that sends a sequence. A longer run of
        // Escs is taken apart one at a time, so that it never piles up.
        if (bytes.size() < 3) return incomplete();
        if (bytes[2] == esc) return {KeyKind::ignored, 1};
        [[fallthrough]];
    default: {
        // Alt (or Meta) with a key: Esc in front of whatever that key sends.
        Match rest = match_key(bytes.substr(1));
        if (rest.kind == KeyKind::incomplete) return rest;
        return {KeyKind::ignored, 1 + rest.length};
    }
    }
}

Match match_key(std::string_view bytes)
{
    unsigned char first = static_cast<unsigned char>(bytes[0]);
    if (first == 0x1b) return match_escape(bytes);
    if (first == 0x00) return {KeyKind::ignored, 1};
    if (first < 0x80) return {KeyKind::ordinary, 1};
    return match_utf8(bytes);
}

// Inside a paste everything is dropped up to its end mark.
void skip_paste(KeyDecoder& decoder)
{
    std::size_t end = decoder.pending.find(paste_end);
    if (end != std::string::npos) {
        decoder.pending.erase(0, end + paste_end.size());
        decoder.in_paste = false;
        return;
    }
    // Keep only a tail that may be the start of the end mark.
    std::size_t keep = std::min(decoder.pending.size(), paste_end.size() - 1);
    while (keep > 0 && !paste_end.starts_with(std::string_view(decoder.pending).substr(decoder.pending.size() - keep)))
        --keep;
    decoder.pending.erase(0, decoder.pending.size() - keep);
}

void decode(KeyDecoder& decoder)
{
    std::size_t done = 0;
    std::string_view rest;
    for (;;) {
        if (decoder.in_paste) {
            decoder.pending.erase(0, done);
            done = 0;
            skip_paste(decoder);
            if (decoder.in_paste) return;
        }
        rest = std::string_view(decoder.pending).substr(done);
        if (rest.empty()) break;
        Match match = match_key(rest);
        if (match.kind == KeyKind::incomplete) {
            if (rest.size() < longest_sequence) break;
            match = {KeyKind::ignored, rest.size()};  // no key is this long: garbage, dropped
        }
        switch (match.kind) {
        case KeyKind::ordinary:
            decoder.keys.push_back(static_cast<std::uint8_t>(rest[0]));
            break;
        case KeyKind::right_arrow:
            decoder.keys.push_back(key_extended);
            decoder.keys.push_back(scan_right_arrow);
            break;
        case KeyKind::left_arrow:
            decoder.keys.push_back(key_extended);
            decoder.keys.push_back(scan_left_arrow);
            break;
        case KeyKind::paste:
            decoder.in_paste = true;
            break;
        default:
            break;
        }
        done += match.length;
    }
    decoder.pending.erase(0, done);
}

} // namespace

void feed_key_bytes(KeyDecoder& decoder, std::string_view bytes, long long now_ms)
{
    if (bytes.empty()) return;
    // Whatever was pending has timed out before these bytes came.
    settle_keys(decoder, now_ms);
    decoder.pending.append(bytes);
    decoder.last_byte_ms = now_ms;
    decode(decoder);
}

void settle_keys(KeyDecoder& decoder, long long now_ms)
{
    long long deadline = key_deadline(decoder);
    if (deadline < 0 || now_ms < deadline) return;
    if (decoder.in_paste) {
        decoder.in_paste = false;
    } else if (decoder.pending == "\x1b") {
        decoder.keys.push_back(key_esc);
    }
    decoder.pending.clear();
}

long long key_deadline(const KeyDecoder& decoder)
{
    if (decoder.in_paste) return decoder.last_byte_ms + paste_silence_ms;
    if (decoder.pending.empty()) return -1;
    return decoder.last_byte_ms + esc_timeout_ms;
}

void clear_keys(KeyDecoder& decoder)
{
    decoder.pending.clear();
    decoder.keys.clear();
    decoder.in_paste = false;
}
