// The drill's texts in each character set a Russian terminal may speak.

#include <string>

#include <gtest/gtest.h>

#include "quiz/operation_bank.h"
#include "terminal/charset.h"
#include "terminal/utf8.h"

namespace {

// Two lowercase digits a byte, so that a failed comparison prints readable digits instead of raw
// bytes in some other character set.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // b is unsigned so that bytes from 80 up index the digits properly: E4 gives 14 and 4, where a
    // signed char would shift to a negative index.
    for (unsigned char b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// Case and punctuation vary between spellings of one set, while names that merely resemble a known
// one must give nothing: ISO-8859-15 is not ISO-8859-5, and KOI8 without its letter could be
// either of two.
TEST(Charset, NamesInTheirUsualSpellings)
{
    const struct {
        const char* name;
        std::optional<Charset> charset;
    } cases[] = {
        {"UTF-8", Charset::utf8},          {"utf8", Charset::utf8},
        {"ANSI_X3.4-1968", Charset::utf8},  // the C locale
        {"", Charset::utf8},               {"KOI8-R", Charset::koi8_r},
        {"koi8r", Charset::koi8_r},        {"KOI8-U", Charset::koi8_u},
        {"CP1251", Charset::cp1251},       {"windows-1251", Charset::cp1251},
        {"CP866", Charset::cp866},         {"IBM866", Charset::cp866},
        {"ISO-8859-5", Charset::iso8859_5}, {"iso88595", Charset::iso8859_5},
        {"ISO-8859-1", std::nullopt},      {"ISO-8859-15", std::nullopt},
        {"CP1252", std::nullopt},          {"EUC-JP", std::nullopt},
        {"KOI8", std::nullopt},            {"no such set \x01\xff", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(charset_named(c.name), c.charset) << c.name;
}

// The expected bytes are literals, not the result of another conversion, so an error shared by
// encode_text and decode_text would still show here. A character the set lacks is replaced by one
// byte: « is 22 in KOI8-R but ab, its own code, in CP1251.
TEST(Charset, ExactBytesOfTheDrillsTexts)
{
    const struct {
        Charset charset;
        const char* text;
        const char* bytes;  // hexadecimal
    } cases[] = {
        {Charset::koi8_r, "Дебет", "e4c5c2c5d4"},
        {Charset::koi8_r, "Кредит", "ebd2c5c4c9d4"},
        {Charset::koi8_r, "Ёж ёж", "b3d620a3d6"},
        {Charset::koi8_r, "«Дебет» — 80×24", "22e4c5c2c5d422202d2038307832 34"},
        {Charset::koi8_u, "Дебет", "e4c5c2c5d4"},
        {Charset::koi8_u, "Іі Її", "b6a620b7a7"},
        {Charset::koi8_r, "Іі Її", "3f3f203f3f"},  // KOI8-R has no Ukrainian letters
        {Charset::cp1251, "Дебет", "c4e5e1e5f2"},
        {Charset::cp1251, "Кредит", "caf0e5e4e8f2"},
        {Charset::cp1251, "Ёж ёж", "a8e620b8e6"},
        {Charset::cp1251, "«Дебет» — 80×24", "abc4e5e1e5f2bb2097203830783234"},
        {Charset::cp866, "Дебет", "84a5a1a5e2"},
        {Charset::cp866, "Кредит", "8ae0a5a4a8e2"},
        {Charset::cp866, "Ёж ёж", "f0a620f1a6"},
        {Charset::cp866, "«Дебет» — 80×24", "2284a5a1a5e222202d203830783234"},
        {Charset::iso8859_5, "Дебет", "b4d5d1d5e2"},
        {Charset::iso8859_5, "Кредит", "bae0d5d4d8e2"},
        {Charset::iso8859_5, "Ёж ёж", "a1d620f1d6"},
        {Charset::iso8859_5, "«Дебет» — 80×24", "22b4d5d1d5e222202d203830783234"},
        {Charset::utf8, "Дебет", "d094d0b5d0b1d0b5d182"},
        {Charset::koi8_r, "Enter\r\n", "456e7465720d0a"},
    };
    for (const auto& c : cases) {
        std::string want = c.bytes;
        // Blanks in the table's hexadecimal do not count and are dropped before the comparison.
        std::erase(want, ' ');
        EXPECT_EQ(hex(encode_text(c.charset, c.text)), want) << c.text << " in set " << int(c.charset);
    }
}

// Every text of the bank takes one byte a character in each single-byte set
// and reads back unchanged, but for the look-alikes.
TEST(Charset, EveryOperationTextIsOneByteACharacterAndReadsBack)
{
    load_bank();
    for (Charset charset : {Charset::koi8_r, Charset::koi8_u, Charset::cp1251, Charset::cp866, Charset::iso8859_5}) {
        for (OperationNumber n = 1; n <= operation_count; ++n) {
            const std::string& text = operation_text(n);
            const std::string encoded = encode_text(charset, text);
            // The right side counts characters, not UTF-8 bytes: Дебет is 10 bytes as written here
            // and must encode to 5.
            EXPECT_EQ(encoded.size(), decode_utf8(text).size()) << n;
            // The size check above would pass with a '?' in place of a letter; this exact
            // comparison would not.
            EXPECT_EQ(decode_text(charset, encoded), text) << n << " in set " << int(charset);
        }
    }
}

} // namespace
