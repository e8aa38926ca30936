// The drill's texts in each character set a Russian terminal may speak, and
// the sets' tables against the C library's iconv.

#include <string>

#include <gtest/gtest.h>

#include "terminal/charset.h"
#include "terminal/utf8.h"
#include "quiz/operation_bank.h"
#include "tests/support/iconv_charset.h"

namespace debit_credit {

namespace {

const Charset single_byte_sets[] = {Charset::koi8_r, Charset::koi8_u, Charset::cp1251, Charset::cp866,
                                    Charset::iso8859_5};

std::string set_name(Charset charset)
{
    const char* const names[] = {"UTF-8", "KOI8-R", "KOI8-U", "CP1251", "CP866", "ISO-8859-5"};
    return names[static_cast<int>(charset)];
}

int encoded_byte(Charset charset, char32_t ch)
{
    char buffer[4];
    const std::string_view bytes = encode_character(charset, ch, buffer);
    return bytes.size() == 1 ? static_cast<unsigned char>(bytes[0]) : -1;
}

std::string code_point(char32_t ch)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(ch));
    return text;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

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
        std::erase(want, ' ');
        EXPECT_EQ(hex(encode_text(c.charset, c.text)), want) << c.text << " in set " << int(c.charset);
    }
}

// Every text of the bank takes one byte a character in each single-byte set
// and reads back unchanged, but for the look-alikes.
TEST(Charset, EveryOperationTextIsOneByteACharacterAndReadsBack)
{
    load_bank();
    for (Charset charset : single_byte_sets) {
        for (OperationNumber n = 1; n <= operation_count; ++n) {
            const std::string& text = operation_text(n);
            const std::string encoded = encode_text(charset, text);
            EXPECT_EQ(encoded.size(), decode_utf8(text).size()) << n;
            EXPECT_EQ(decode_with_iconv(charset, encoded), text) << n << " in set " << int(charset);
        }
    }
}

// Each byte 0x80-0xFF that iconv reads as a character is the byte the
// program writes for that character (a C1 control it does not write).
TEST(Charset, EveryHighByteIsWrittenForItsCharacterAsIconvReadsIt)
{
    for (Charset charset : single_byte_sets) {
        for (int k = 0; k < 128; ++k) {
            const char32_t ch = iconv_character(charset, k);
            if (ch == 0 || (ch >= 0x80 && ch < 0xA0)) continue;  // no character, or a C1 control
            EXPECT_EQ(encoded_byte(charset, ch), 0x80 + k) << set_name(charset) << " " << code_point(ch);
        }
    }
}

// The other way round: every character U+0080-U+FFFF is written as the byte
// iconv writes for it, and one iconv cannot write (or a C1 control) as one
// ASCII byte, a look-alike or '?'.
TEST(Charset, EveryCharacterIsWrittenAsIconvWritesItElseAsOneAsciiByte)
{
    for (Charset charset : single_byte_sets) {
        int wrong = 0;
        for (char32_t ch = 0x80; ch <= 0xFFFF && wrong < 10; ++ch) {
            if (ch >= 0xD800 && ch < 0xE000) continue;  // surrogates are no characters
            const int byte = encoded_byte(charset, ch);
            const int iconv = iconv_byte(charset, ch);
            // A byte iconv writes for a character it reads back as another is a fallback, not the set's own;
            // C1 controls are never written.
            const bool in_set = ch >= 0xA0 && iconv >= 0x80 && iconv_character(charset, iconv - 0x80) == ch;
            const bool right = in_set ? byte == iconv : byte >= 0 && byte < 0x80;
            if (!right) ++wrong;
            EXPECT_TRUE(right) << set_name(charset) << " " << code_point(ch) << ": the program writes " << byte
                               << ", iconv " << iconv;
        }
    }
}

// What stands in for the characters of the drill's texts that a set lacks.
TEST(Charset, LookAlikesForWhatASetLacks)
{
    const struct {
        Charset charset;
        char32_t ch;
        char look_alike;
    } cases[] = {
        {Charset::koi8_r, U'№', 'N'},     {Charset::koi8_u, U'№', 'N'},      {Charset::koi8_r, U'«', '"'},
        {Charset::koi8_r, U'»', '"'},     {Charset::cp866, U'„', '"'},       {Charset::cp866, U'“', '"'},
        {Charset::iso8859_5, U'”', '"'},  {Charset::koi8_u, U'‘', '\''},     {Charset::cp866, U'’', '\''},
        {Charset::koi8_r, U'—', '-'},     {Charset::iso8859_5, U'–', '-'},   {Charset::cp1251, U'─', '-'},
        {Charset::koi8_r, U'×', 'x'},     {Charset::cp866, U'×', 'x'},       {Charset::koi8_r, U'€', '?'},
        {Charset::cp866, U'ґ', '?'},      {Charset::koi8_r, U'\u0080', '?'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encoded_byte(c.charset, c.ch), static_cast<unsigned char>(c.look_alike))
            << set_name(c.charset) << " " << code_point(c.ch);
}

} // namespace

namespace {

// The program reads the system's messages (strerror) back from the locale's
// set: every byte of the high half as iconv reads it, but that a C1 control
// (ISO-8859-5's 0x80-0x9F) is no character to show.
TEST(Charset, EveryHighByteReadsBackAsIconvReadsIt)
{
    for (Charset charset : single_byte_sets)
        for (int k = 0; k < 128; ++k) {
            const std::string byte(1, static_cast<char>(0x80 + k));
            const char32_t ch = iconv_character(charset, k);
            const std::string expected = ch >= 0x80 && ch < 0xA0 ? "\uFFFD" : decode_with_iconv(charset, byte);
            EXPECT_EQ(decode_text(charset, byte), expected) << "byte " << 0x80 + k << " in " << set_name(charset);
        }
}

} // namespace

} // namespace debit_credit
