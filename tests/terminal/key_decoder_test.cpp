// The key decoder: terminal bytes with their arrival times in, key bytes out.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/key_decoder.h"

namespace debit_credit {

namespace {

// One read from the terminal: the bytes that came together, and when, in milliseconds. A case
// lists its chunks in order of time, and at least one, since decode and cut_short use the last.
struct Chunk {
    long long at;
    std::string bytes;
};

using Keys = std::vector<int>;

// An arrow is two entries, a 0 and then a code, so one press adds two numbers to Keys. The code
// alone would be a letter: 77 is also 'M', and the table's NUL case has to yield only that 'M'.
const Keys right = {0, 77};
const Keys left = {0, 75};
// Ctrl-C, Ctrl-Z and Ctrl-\ reported as keys, for the host to act on: after the keys, negated.
constexpr int ctrl_c = -0x03, ctrl_z = -0x1a, ctrl_backslash = -0x1c;

// Runs the chunks through a fresh decoder and flattens the result into one list: key bytes first,
// then the controls negated, so that Ctrl-C, held as 3, becomes -3. The order between keys and
// controls is lost, so a case with both has to list the controls last.
Keys decode(const std::vector<Chunk>& chunks)
{
    KeyDecoder decoder;
    for (const Chunk& chunk : chunks) {
        feed_key_bytes(decoder, chunk.bytes, chunk.at);
        // Checked after each chunk because the final settling empties pending and would hide a
        // decoder that hoards bytes. The cases with 600 digits after an introducer would break
        // this limit if they were kept.
        EXPECT_LE(decoder.pending.size(), 512u) << "a key still arriving is never that long";
    }
    // Moves the clock far past the last chunk, so that both the short Esc timeout and the longer
    // silence of a paste or control string have run out. A lone Esc becomes 27, and a sequence
    // without its end is dropped.
    settle_keys(decoder, chunks.back().at + 10 * paste_silence_ms);
    EXPECT_TRUE(decoder.pending.empty()) << "bytes held after every timeout";
    EXPECT_EQ(key_deadline(decoder), -1);
    Keys keys(decoder.keys.begin(), decoder.keys.end());
    for (char control : decoder.controls) keys.push_back(-control);
    return keys;
}

// The same chunks without their very last byte.
std::vector<Chunk> cut_short(std::vector<Chunk> chunks)
{
    // Needs a last chunk that is not empty. A chunk of one byte stays in the list without bytes
    // and is still fed at its own time: the arrow split after its bracket then ends with an empty
    // read at 30 ms.
    chunks.back().bytes.pop_back();
    if (chunks.back().bytes.empty()) chunks.back().bytes = std::string();
    return chunks;
}

// One row: keys is what the chunks yield whole, keys_cut_short what they yield without their last
// byte. The second catches incomplete sequences that leak keys: ESC [ C gives the right arrow,
// while ESC [ has to give nothing, neither 27 nor '['.
struct DecoderCase {
    const char* name;
    std::vector<Chunk> chunks;
    Keys keys;
    Keys keys_cut_short;
};

// Puts the expected keys of successive presses together; a is a copy, so the shared right and left
// stay as they are. join(right, left) is 0, 77, 0, 75.
Keys join(Keys a, const Keys& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The plain times pin the Esc timeout: a byte 30 ms after ESC [ still completes the arrow, while
// [C coming 50 ms after Esc gives three keys, so esc_timeout_ms has to lie above 30 and not beyond
// 50. In the keyboard protocol's rows the number after the semicolon is one plus a sum of
// modifiers: 5 is Ctrl (4), 69 Ctrl with Caps Lock (64), 193 Caps Lock with Num Lock (128). Some
// literals are broken after a hex escape, as "\x9b" "C", because the escape would otherwise take
// in the next hex digit.
const std::vector<DecoderCase> decoder_cases = {
    {"right arrow, normal cursor keys", {{0, "\x1b[C"}}, right, {}},
    {"right arrow, application cursor keys", {{0, "\x1bOC"}}, right, {}},
    {"left arrow, normal cursor keys", {{0, "\x1b[D"}}, left, {}},
    {"left arrow, application cursor keys", {{0, "\x1bOD"}}, left, {}},
    {"Enter is CR", {{0, "\r"}}, {13}, {}},
    {"line feed is not Enter", {{0, "\n"}}, {10}, {}},
    {"a lone Esc", {{0, "\x1b"}}, {27}, {}},
    {"an arrow split after its Esc", {{0, "\x1b"}, {5, "[C"}}, right, {}},
    {"an arrow split after its bracket", {{0, "\x1b["}, {30, "D"}}, left, {}},
    {"Esc, then an arrow after the timeout", {{0, "\x1b"}, {80, "\x1b[C"}}, join({27}, right), {27}},
    {"Esc with its timeout passed before the next bytes", {{0, "\x1b"}, {50, "[C"}}, {27, '[', 'C'}, {27, '['}},
    {"two arrows in one read", {{0, "\x1b[C\x1b[D"}}, join(right, left), right},
    {"function keys F1 and F5", {{0, "\x1bOP\x1b[15~"}}, {}, {}},
    {"Home, End, Insert, Page Down", {{0, "\x1b[H\x1b[F\x1b[2~\x1b[6~"}}, {}, {}},
    {"arrows with Ctrl, Shift and Alt", {{0, "\x1b[1;5C\x1b[1;2D\x1b[1;3C\x1bO5D"}}, {}, {}},
    {"Alt with a letter", {{0, "\x1bx"}}, {}, {27}},
    {"Alt with Enter", {{0, "\x1b\r"}}, {}, {27}},
    {"Alt with Esc and an arrow", {{0, "\x1b\x1b[C"}}, {}, {}},
    // Every press of Esc counts, however quick the presses.
    {"Esc twice in one read", {{0, "\x1b\x1b"}}, {27, 27}, {27}},
    {"Esc twice, 10 ms apart", {{0, "\x1b"}, {10, "\x1b"}}, {27, 27}, {27}},
    {"Esc twice, 30 ms apart", {{0, "\x1b"}, {30, "\x1b"}}, {27, 27}, {27}},
    {"Esc twice, 49 ms apart", {{0, "\x1b"}, {49, "\x1b"}}, {27, 27}, {27}},
    {"five quick Escs", {{0, "\x1b"}, {20, "\x1b"}, {40, "\x1b"}, {60, "\x1b"}, {80, "\x1b"}}, Keys(5, 27), Keys(4, 27)},
    {"Esc, then an arrow 30 ms later", {{0, "\x1b"}, {30, "\x1b[C"}}, join({27}, right), {27}},
    {"Escs in one read, the last two Alt with the arrow after them", {{0, "\x1b\x1b\x1b"}, {10, "[C"}}, {27}, {27}},
    {"a run of Escs faster than the timeout does not pile up", {{0, "\x1b\x1b\x1b"}, {30, "\x1b\x1b\x1b\x1b"}, {200, "\r"}}, join(Keys(7, 27), {13}), Keys(7, 27)},
    {"a run of Escs longer than any sequence, then Alt with Enter", {{0, std::string(600, '\x1b')}, {10, "\r"}}, Keys(599, 27), Keys(600, 27)},
    {"Alt with a Russian letter", {{0, "\x1bж"}}, {}, {}},
    {"X10 mouse report whose bytes look like keys", {{0, "\x1b[MC\r\x1b"}}, {}, {}},
    {"SGR mouse report", {{0, "\x1b[<0;10;5M\x1b[<0;10;5m"}}, {}, {}},
    {"bracketed paste with keys inside", {{0, "\x1b[200~a\r\x1b[C\x1b\r\x1b[201~"}}, {}, {}},
    {"bracketed paste arriving in pieces, then Enter", {{0, "\x1b[200~\r\x1b"}, {3, "[20"}, {6, "1~\r"}}, {13}, {}},
    {"a paste whose end never comes is given up after a quiet gap",
     {{0, "\x1b[200~\r\r"}, {3 * paste_silence_ms, "\r"}, {3 * paste_silence_ms + quiet_gap_ms, "\r"}}, {13}, {}},
    {"a paste that pauses longer than its silence is still dropped to its end",
     {{0, "\x1b[200~ab\r"}, {1500, "\x1b[C\r\x1b[201~"}, {1600, "\x1b[D"}}, left, {}},
    {"a paste that pauses, its end mark split after the pause", {{0, "\x1b[200~\r"}, {1500, "\r\x1b[2"}, {1700, "01~\r"}}, {13}, {}},
    {"a paste whose end mark is lost: the next burst is dropped too",
     {{0, "\x1b[200~\r"}, {5000, "\r\x1b[C"}, {5500, "\r"}, {5500 + quiet_gap_ms, "\x1b[D"}}, left, {}},
    {"Alt in front of a paste", {{0, "\x1b\x1b[200~\r\x1b[201~\r"}}, {13}, {}},
    {"keys right after the end mark count", {{0, "\x1b[200~x\x1b[201~\x1b[C"}}, right, {}},
    {"device attributes reply", {{0, "\x1b[?62;1c"}}, {}, {}},
    {"cursor position report", {{0, "\x1b[12;40R"}}, {}, {}},
    {"OSC reply ended by BEL", {{0, "\x1b]11;rgb:0000/0000/0000\a"}}, {}, {}},
    {"OSC reply ended by ST", {{0, "\x1b]11;rgb:0000/0000/0000\x1b\\"}}, {}, {}},
    {"DCS reply", {{0, "\x1bP1$r0m\x1b\\"}}, {}, {}},
    // Control strings of any length, however cut, are dropped to their end.
    {"an OSC string far longer than any sequence, a CR inside, in pieces",
     {{0, "\x1b]0;" + std::string(3000, 'x')}, {5, std::string(2000, 'y') + "\r" + std::string(1000, 'z')}, {10, "\r\a\r"}}, {13}, {}},
    {"a long DCS string ended by ST split across reads", {{0, "\x1bP" + std::string(5000, '\r') + "\x1b"}, {20, "\\\x1b[D"}}, left, {}},
    {"an APC string that pauses longer than its silence", {{0, "\x1b_" + std::string(700, 'a')}, {1200, "\r\x1b\\"}, {1300, "\r"}}, {13}, {}},
    {"an Esc inside a control string cuts it off", {{0, "\x1b]2;title\x1b[C"}}, right, {}},
    {"SOS and PM strings", {{0, "\x1bX\r\a\x1b^\r\x1b\\"}}, {}, {}},
    // C1 controls, as the raw byte and as UTF-8 (C2 80-C2 9F), read as their Esc forms.
    {"an 8-bit OSC, a CR inside, ended by BEL", {{0, "\x9d" "0;title\r\a\r"}}, {13}, {}},
    {"an OSC as UTF-8, a CR inside, ended by ST as UTF-8", {{0, "\xc2\x9d" "0;t\r\xc2\x9c\r"}}, {13}, {}},
    {"an 8-bit OSC ended by an 8-bit ST", {{0, "\x9d" "11;rgb:0/0/0\r\x9c\r"}}, {13}, {}},
    {"an 8-bit DCS ended by Esc \\", {{0, "\x90" "1$r0m\r\x1b\\\r"}}, {13}, {}},
    {"SOS, PM and APC in both forms", {{0, "\x98\r\x9c\x9e\r\a\xc2\x9f\r\xc2\x9c\xc2\x98\r\a\x1b[C"}}, right, {}},
    {"a long OSC as UTF-8 in pieces, its ST split across reads",
     {{0, "\xc2\x9d" "0;" + std::string(3000, 'x')}, {5, "\r" + std::string(2000, 'y') + "\xc2"}, {10, "\x9c\x1b[D"}}, left, {}},
    {"Cyrillic inside an OSC as UTF-8 does not end it (М is D0 9C)", {{0, "\xc2\x9d" "2;Мир\r\xc2\x9c\r"}}, {13}, {}},
    {"an 8-bit OSC that never ends is given up after its silence",
     {{0, "\x9d" "0;\r"}, {3 * paste_silence_ms, "\r"}, {3 * paste_silence_ms + quiet_gap_ms, "\r"}}, {13}, {}},
    {"Alt in front of an 8-bit OSC", {{0, "\x1b\x9d" "0;x\r\a\r"}}, {13}, {}},
    {"8-bit CSI arrows, raw and as UTF-8", {{0, "\x9b" "C" "\xc2\x9b" "D"}}, join(right, left), right},
    {"an 8-bit CSI split across reads", {{0, "\xc2"}, {5, "\x9b"}, {10, "C"}}, right, {}},
    {"8-bit SS3 arrows", {{0, "\x8f" "D" "\xc2\x8f" "C"}}, join(left, right), left},
    {"8-bit CSI replies are no keys", {{0, "\x9b?62;1c\xc2\x9b" "12;40R\x9b" "1;5C"}}, {}, {}},
    {"an 8-bit CSI broken off by a control byte", {{0, "\x9b" "1\r"}}, {13}, {}},
    {"an 8-bit paste with keys inside, ended in either form",
     {{0, "\x9b" "200~a\r\x9b" "201~\xc2\x9b" "200~\r\x1b[C\x1b[201~\x1b[200~\r\xc2\x9b" "201~\r"}}, {13}, {}},
    {"an 8-bit paste end split across reads", {{0, "\x9b" "200~\r\xc2"}, {5, "\x9b" "20"}, {10, "1~\r"}}, {13}, {}},
    {"a lone ST and other C1 controls are no keys", {{0, "\x9c\x85\xc2\x9c\xc2\x85\x84\r"}}, {13}, {}},
    {"Russian letters whose last byte is a C1 code stay letters (М, Н, Ы)", {{0, "МНЫ\r"}}, {13}, {}},
    {"a letter after C2 is a letter (©)", {{0, "\xc2\xa9\r"}}, {13}, {}},
    {"NUL from Ctrl-Space is no extended key", {{0, std::string(1, '\0') + "M"}}, {'M'}, {}},
    {"Russian letters yield nothing", {{0, "жЁ"}}, {}, {}},
    {"a Russian letter split across reads", {{0, "\xd0"}, {2, "\xb6\r"}}, {13}, {}},
    {"ordinary keys keep their codes", {{0, "a\t\x7f"}}, {'a', 9, 127}, {'a', 9}},
    {"a sequence broken off by a control byte", {{0, "\x1b[1\r"}}, {13}, {}},
    {"an endless SS3 sequence is dropped, not kept", {{0, "\x1bO" + std::string(600, '1')}, {10, "\r"}}, {13}, {}},
    {"an endless CSI sequence is dropped, not kept", {{0, "\x1b\x1b[" + std::string(600, '1')}, {10, "\r"}}, {13}, {}},
    {"a stray continuation byte", {{0, "\x80\xbf\r"}}, {13}, {}},
    // The progressive keyboard enhancement protocol, disambiguate level.
    {"Esc as a key of its own", {{0, "\x1b[27u"}}, {27}, {}},
    {"Esc with Num Lock and Caps Lock on", {{0, "\x1b[27;193u"}}, {27}, {}},
    {"Esc with its press event", {{0, "\x1b[27;1:1u"}}, {27}, {}},
    {"Esc released is no key", {{0, "\x1b[27;1:3u"}}, {}, {}},
    {"Esc with Ctrl or Shift is no Esc", {{0, "\x1b[27;5u\x1b[27;2u"}}, {}, {}},
    {"the keypad's Enter", {{0, "\x1b[57414u"}}, {13}, {}},
    {"the keypad's arrows", {{0, "\x1b[57417u\x1b[57418u"}}, join(left, right), left},
    {"Ctrl-C, Ctrl-Z and Ctrl-\\ as keys", {{0, "\x1b[99;5u\x1b[122;5u\x1b[92;5u"}}, {ctrl_c, ctrl_z, ctrl_backslash},
     {ctrl_c, ctrl_z}},
    {"Ctrl-C with Caps Lock and with its alternate key", {{0, "\x1b[99;69u\x1b[99:67;5u"}}, {ctrl_c, ctrl_c}, {ctrl_c}},
    {"Ctrl-C released", {{0, "\x1b[99;5:3u"}}, {}, {}},
    {"Ctrl-Shift-C and Alt-C are nothing", {{0, "\x1b[99;6u\x1b[99;3u"}}, {}, {}},
    {"other keys of the protocol are nothing", {{0, "\x1b[97;3u\x1b[57399u\x1b[57376u\x1b[13;2u"}}, {}, {}},
    {"keys with text as code points are nothing", {{0, "\x1b[27;1;27u"}}, {}, {}},
    {"the protocol's reply to its query is no key", {{0, "\x1b[?1u\x1b[?0u"}}, {}, {}},
    // The answers to the question for the cursor's shape, whole and cut short.
    {"the cursor's shape reported is no key", {{0, "\x1bP1$r2 q\x1b\\\r"}}, {13}, {}},
    {"the cursor's shape not known is no key", {{0, "\x1bP0$r\x1b\\\r"}}, {13}, {}},
    {"the cursor's shape split across reads", {{0, "\x1bP1$r"}, {5, "2 q\x1b"}, {10, "\\\r"}}, {13}, {}},
    {"a key code with a leading zero", {{0, "\x1b[057417u\x1b[027u"}}, {}, {}},
    {"a key code past any key", {{0, "\x1b[2799999999999u\x1b[27;99999999999u"}}, {}, {}},
    {"an Esc of the protocol split across reads", {{0, "\x1b[2"}, {5, "7u"}}, {27}, {}},
};

TEST(KeyDecoder, BytesYieldTheseKeys)
{
    for (const DecoderCase& c : decoder_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.chunks), c.keys);
        // Adds to the row's name rather than replacing it, so a failure in the second run shows
        // both.
        SCOPED_TRACE("cut short");
        EXPECT_EQ(decode(cut_short(c.chunks)), c.keys_cut_short);
    }
}

// In CP866 and CP1251 the bytes 0x80-0x9F are letters (CP866's Э is 0x9D,
// Ы 0x9B): typed, they start nothing; the Esc forms still do.
TEST(KeyDecoder, WhereC1BytesAreLettersTheyStartNothing)
{
    // The same bytes can read differently in decoder_cases: there 0x9B before C is the right
    // arrow, here it is a letter that yields nothing, followed by the plain key 'C'. In the last
    // row the raw 0x9C leaves the string open until BEL, so of the two CRs only the one after BEL
    // counts.
    const struct {
        const char* name;
        std::string bytes;
        Keys keys;
    } cases[] = {
        {"Э then Enter", "\x9d\r", {13}},
        {"Ы then C is no arrow", "\x9b" "C", {'C'}},
        {"В then њ (C2 9C) then Enter", "\xc2\x9c\r", {13}},
        {"an OSC in its Esc form is still dropped", "\x1b]0;\x9d\r\a\x1b[D", left},
        {"a raw ST does not end a string there", "\x1b]0;\x9c\r\a\r", {13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        // Has to be set before feeding, because feeding already decodes the bytes.
        decoder.c1_bytes_are_letters = true;
        feed_key_bytes(decoder, c.bytes, 0);
        settle_keys(decoder, 10 * paste_silence_ms);
        EXPECT_EQ(Keys(decoder.keys.begin(), decoder.keys.end()), c.keys);
    }
}

// Checks both sides of the limit: one millisecond early nothing comes out, and at the deadline
// itself the Esc does. A host may thus sleep until key_deadline and settle at exactly that time.
TEST(KeyDecoder, LoneEscWaitsForTheTimeoutOnly)
{
    KeyDecoder decoder;
    feed_key_bytes(decoder, "\x1b", 100);
    // The deadline is a time on the caller's clock, not a length of waiting.
    EXPECT_EQ(key_deadline(decoder), 100 + esc_timeout_ms);
    settle_keys(decoder, 100 + esc_timeout_ms - 1);
    EXPECT_TRUE(decoder.keys.empty());
    settle_keys(decoder, 100 + esc_timeout_ms);
    // Ends the test on failure, as front() on an empty container is undefined.
    ASSERT_EQ(decoder.keys.size(), 1u);
    EXPECT_EQ(decoder.keys.front(), 27);
    EXPECT_EQ(key_deadline(decoder), -1);
}

// A terminal that hands each key press over whole ends every press with
// end_key_press: what the press left incomplete is settled at once, with
// no timeout; a paste keeps being dropped up to its end mark.
TEST(KeyDecoder, AWholeKeyPressIsSettledAtOnce)
{
    // Each string is one whole press, and the division matters: Esc and then ESC [ D as a second
    // press is Esc and an arrow, while in decoder_cases an Esc and an arrow in one read are Alt
    // with an arrow and yield nothing.
    const struct {
        const char* name;
        std::vector<std::string> presses;
        Keys keys;
    } cases[] = {
        {"a lone Esc", {"\x1b"}, {27}},
        {"two Escs, one press each", {"\x1b", "\x1b"}, {27, 27}},
        {"an arrow", {"\x1b[C"}, right},
        {"the other arrow form", {"\x1bOD"}, left},
        {"Esc, then an arrow", {"\x1b", "\x1b[D"}, join({27}, left)},
        {"a sequence cut short is no key", {"\x1b[", "\r"}, {13}},
        {"a paste arrives in two presses", {"\x1b[200~ab", "\r\x1b[201~", "\r"}, {13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        for (const std::string& press : c.presses) {
            // Each press bears the same time, so no timeout can pass between them and settle a key
            // in place of end_key_press.
            feed_key_bytes(decoder, press, 100);
            // Turns a waiting Esc into 27 and drops a partial sequence. Within a paste the
            // swallowing goes on, so in the last row the CR of the second press is dropped and
            // only the third press counts.
            end_key_press(decoder);
        }
        EXPECT_EQ(Keys(decoder.keys.begin(), decoder.keys.end()), c.keys);
        // Bytes may be left pending only while something is being swallowed; otherwise a leftover
        // would merge with the next press.
        EXPECT_TRUE(decoder.pending.empty() || decoder.swallowing != Swallowing::nothing);
    }
}

// At 80 the Esc is 80 ms old, past its timeout, but the bracket only 40, so the sequence has to be
// still open. C at 85, 45 ms after the bracket, then completes it. The test relies on
// esc_timeout_ms being more than 45.
TEST(KeyDecoder, TheTimeoutCountsFromTheNewestByte)
{
    KeyDecoder decoder;
    feed_key_bytes(decoder, "\x1b", 0);
    feed_key_bytes(decoder, "[", 40);
    settle_keys(decoder, 80);
    EXPECT_FALSE(decoder.pending.empty()) << "dropped before its own timeout";
    feed_key_bytes(decoder, "C", 85);
    EXPECT_EQ(Keys(decoder.keys.begin(), decoder.keys.end()), right);
}

// Clears while one key is finished, the Enter, and one is not, the Esc; both have to go.
TEST(KeyDecoder, ClearingDropsKeysStillArriving)
{
    KeyDecoder decoder;
    feed_key_bytes(decoder, "\r\x1b", 0);
    clear_keys(decoder);
    // Lets the Esc's timeout pass; without this the list could be empty merely because the Esc was
    // still waiting.
    settle_keys(decoder, 1000);
    EXPECT_TRUE(decoder.keys.empty()) << "an Esc half-read before clearing must not come out later";
}

// Keys whose bytes were still arriving when the keys were cleared are
// dropped; the keyboard protocol's Ctrl keys are not, as the signals they
// stand for are not.
TEST(KeyDecoder, ClearingSparesTheCtrlKeysStillArriving)
{
    // The first part ends inside a sequence and the second holds the rest. Clearing cannot simply
    // forget the first part: C fed alone would then be the letter 67, where the arrow's row
    // expects nothing. For Ctrl-Z the parts make ESC [ 122 ; 5 u, which lands in controls as 0x1a
    // and is compared as -0x1a.
    const struct {
        const char* name;
        std::string before, after;  // fed before and after clear_keys
        Keys keys;
    } cases[] = {
        {"an arrow", "\x1b[", "C", {}},
        {"Enter of the keypad", "\x1b[57414", "u", {}},
        {"Ctrl-C", "\x1b[99;", "5u", {ctrl_c}},
        {"Ctrl-Z", "\x1b[122", ";5u", {ctrl_z}},
        {"Ctrl-\\", "\x1b", "[92;5u", {ctrl_backslash}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        feed_key_bytes(decoder, c.before, 0);
        clear_keys(decoder);
        // Comes 5 ms later, within the Esc timeout, so the decoder meets one sequence with the
        // clearing in its middle.
        feed_key_bytes(decoder, c.after, 5);
        settle_keys(decoder, 1000);
        Keys keys(decoder.keys.begin(), decoder.keys.end());
        // Gathered as in decode, so a Ctrl key let through as an ordinary key byte would fail the
        // comparison.
        for (char control : decoder.controls) keys.push_back(-control);
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

} // namespace

} // namespace debit_credit
