// Any bytes at any times: a 27 comes only for an Esc byte (or the keyboard
// protocol's Esc after a C1 CSI), a 0 only before the scan code of an arrow
// the bytes really held (as a cursor key, in its Esc or its C1 form, or as the
// keypad's arrow of the keyboard protocol), a 13 only for a CR byte or the
// keypad's Enter, and nothing is held once time has passed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "terminal/key_decoder.h"

namespace debit_credit {

namespace {

void fail(const char* what, int line)
{
    std::fprintf(stderr, "broken promise at line %d: %s\n", line, what);
    std::abort();
}

#define check(ok) ((ok) ? void() : fail(#ok, __LINE__))

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

} // namespace

} // namespace debit_credit

// Input: records of [delay in ms][length][bytes...].
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace debit_credit;
    KeyDecoder decoder;
    std::string stream;  // every byte fed
    long long now = 0;
    std::size_t rights = 0, lefts = 0, enters = 0, escs = 0;
    std::size_t i = 0;
    std::size_t checked = 0;  // keys already looked at

    auto look_at_new_keys = [&](bool from_timeout) {
        for (; checked < decoder.keys.size(); ++checked) {
            std::uint8_t key = decoder.keys[checked];
            if (key == 27) ++escs;
            if (key == 13) {
                check(!from_timeout);
                ++enters;
            }
            if (key == 0) {
                check(!from_timeout);
                check(checked + 1 < decoder.keys.size());
                std::uint8_t scan = decoder.keys[++checked];
                check(scan == scan_right_arrow || scan == scan_left_arrow);
                ++(scan == scan_right_arrow ? rights : lefts);
            }
        }
    };

    while (i + 2 <= size) {
        now += data[i];
        std::size_t length = data[i + 1];
        i += 2;
        if (length > size - i) length = size - i;
        std::string bytes(reinterpret_cast<const char*>(data + i), length);
        i += length;

        settle_keys(decoder, now);
        look_at_new_keys(true);
        feed_key_bytes(decoder, bytes, now);
        stream += bytes;
        look_at_new_keys(false);
        check(decoder.pending.size() <= 1024);
        long long deadline = key_deadline(decoder);
        check(deadline == -1 || deadline > now);
    }

    now += 10 * paste_silence_ms;
    settle_keys(decoder, now);
    look_at_new_keys(true);
    check(decoder.pending.empty());
    check(key_deadline(decoder) == -1);

    // CSI and SS3 in their Esc forms and as C1 controls (the raw byte; its
    // UTF-8 form ends in the same byte, so it is counted with it).
    auto after_csi = [&stream](const std::string& rest) {
        return occurrences(stream, "\x1b[" + rest) + occurrences(stream, "\x9b" + rest);
    };
    auto after_ss3 = [&stream](const std::string& rest) {
        return occurrences(stream, "\x1bO" + rest) + occurrences(stream, "\x8f" + rest);
    };
    check(rights <= after_csi("C") + after_ss3("C") + after_csi("57418"));
    check(lefts <= after_csi("D") + after_ss3("D") + after_csi("57417"));
    check(enters <= occurrences(stream, "\r") + after_csi("57414"));
    check(escs <= occurrences(stream, "\x1b") + occurrences(stream, "\x9b"));
    return 0;
}
