// One rule for what is UTF-8, wherever the program reads it: the shortest
// form, no surrogates, nothing above U+10FFFF. Each malformed form is shown
// byte by byte as \xNN, in a message, in the report and on its page.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quiz/results_line.h"
#include "report/html_report.h"
#include "report/report_figures.h"
#include "report/results_reader.h"
#include "report/text_report.h"
#include "terminal/key_decoder.h"
#include "terminal/printable.h"
#include "terminal/utf8.h"
#include "terminal/utf8_rule.h"
#include "tests/support/report_fixtures.h"

namespace {

using namespace debit_credit;

struct Form {
    const char* name;
    std::string bytes;
    std::u32string characters;  // as decode_utf8 gives them
    std::string shown;          // as printable() shows them
};

const std::vector<Form> forms = {
    // Well formed, at the edges of each length and of the ranges the rule cuts out.
    {"U+007F is one byte (shown escaped as a control)", "\x7f", U"\x7f", "\\x7f"},
    {"U+0080, the first two-byte character, a C1 control", "\xc2\x80", U"\x80", "\\xc2\\x80"},
    {"U+00A0", "\xc2\xa0", U"\u00a0", "\xc2\xa0"},
    {"U+0800, the first three-byte character", "\xe0\xa0\x80", U"\u0800", "\xe0\xa0\x80"},
    {"U+D7FF, just below the surrogates", "\xed\x9f\xbf", U"\ud7ff", "\xed\x9f\xbf"},
    {"U+E000, just above them", "\xee\x80\x80", U"\ue000", "\xee\x80\x80"},
    {"U+10000, the first four-byte character", "\xf0\x90\x80\x80", U"\U00010000", "\xf0\x90\x80\x80"},
    {"U+10FFFF, the last character", "\xf4\x8f\xbf\xbf", U"\U0010ffff", "\xf4\x8f\xbf\xbf"},
    // Malformed: every byte on its own.
    {"overlong U+009B (the 8-bit CSI) in three bytes", "\xe0\x82\x9b", U"\ufffd\ufffd\ufffd", "\\xe0\\x82\\x9b"},
    {"overlong U+001B in two bytes", "\xc0\x9b", U"\ufffd\ufffd", "\\xc0\\x9b"},
    {"overlong U+FFFF in four bytes", "\xf0\x8f\xbf\xbf", U"\ufffd\ufffd\ufffd\ufffd", "\\xf0\\x8f\\xbf\\xbf"},
    {"the surrogate U+D800", "\xed\xa0\x80", U"\ufffd\ufffd\ufffd", "\\xed\\xa0\\x80"},
    {"the surrogate U+DFFF", "\xed\xbf\xbf", U"\ufffd\ufffd\ufffd", "\\xed\\xbf\\xbf"},
    {"U+110000, past the last character", "\xf4\x90\x80\x80", U"\ufffd\ufffd\ufffd\ufffd", "\\xf4\\x90\\x80\\x80"},
    {"a lead past F4", "\xf5\x80\x80\x80", U"\ufffd\ufffd\ufffd\ufffd", "\\xf5\\x80\\x80\\x80"},
    {"two bytes of three, then a letter", "\xe2\x82z", U"\ufffd\ufffdz", "\\xe2\\x82z"},
    {"three bytes of four at the end", "\xf0\x9f\x98", U"\ufffd\ufffd\ufffd", "\\xf0\\x9f\\x98"},
    {"a lone continuation byte", "\x9b" "2J", U"\ufffd" "2J", "\\x9b2J"},
};

TEST(Utf8Rule, DecodedAndShown)
{
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(decode_utf8(f.bytes), f.characters);
        EXPECT_EQ(printable(f.bytes), f.shown);
        const bool whole = f.characters.size() == 1 && f.characters[0] != U'\ufffd';
        EXPECT_EQ(utf8_character_length(f.bytes), whole ? f.bytes.size() : 0u);
        // The terminal's output path takes the same characters in.
        EXPECT_EQ(utf16_of(f.bytes).size(), f.characters.size() + (whole && f.characters[0] > 0xffff));
    }
}

// Typed, a malformed form yields no key and takes no key after it with it
// (a raw C1 byte is a control of its own: left out here).
TEST(Utf8Rule, KeysAfterAMalformedFormStillCount)
{
    for (const Form& f : forms) {
        const unsigned char first = static_cast<unsigned char>(f.bytes[0]);
        if (first >= 0x80 && first <= 0x9f) continue;
        SCOPED_TRACE(f.name);
        KeyDecoder decoder;
        feed_key_bytes(decoder, f.bytes + "\r", 0);
        settle_keys(decoder, 1000);
        const std::vector<std::uint8_t> keys(decoder.keys.begin(), decoder.keys.end());
        std::vector<std::uint8_t> expected;
        for (char c : f.bytes + "\r")
            if (static_cast<unsigned char>(c) < 0x80) expected.push_back(std::uint8_t(c));
        EXPECT_EQ(keys, expected);
    }
}

// A name in the results file with a malformed form (written there escaped,
// as the program writes it, or raw by another program) comes out of the
// report and its page escaped again, never raw.
TEST(Utf8Rule, NamesInTheReportAndItsPage)
{
    load_bank();
    for (const Form& f : forms) {
        if (f.characters.size() == 1 && f.characters[0] != U'\ufffd' && f.characters[0] >= 0xa0) continue;
        SCOPED_TRACE(f.name);
        for (const std::string& field : {csv_field("s" + f.bytes), "s" + f.bytes}) {
            const ReportFigures figures = report_figures(read_results(header + finished_line("09:00:00", field, {})), {});
            const std::string text = text_report(figures, "итоги.csv", "");
            EXPECT_NE(text.find("\ns" + f.shown + " "), std::string::npos) << text;
            EXPECT_EQ(text.find(f.bytes), std::string::npos) << "raw in the text";
            const std::string page = html_report(figures, "итоги.csv", "");
            EXPECT_NE(page.find(">s" + f.shown + "<"), std::string::npos) << field;
            EXPECT_EQ(page.find(f.bytes), std::string::npos) << "raw on the page";
        }
    }
}

// The results file's own escaping reads back byte for byte; what is shown is
// the text as it is, a backslash included.
TEST(Utf8Rule, ABackslashIsShownAsItIs)
{
    const struct {
        std::string text, shown, field;
    } cases[] = {
        {"a\\b.csv", "a\\b.csv", "a\\\\b.csv"},
        {"C:\\users\\Public\\r.csv", "C:\\users\\Public\\r.csv", "C:\\\\users\\\\Public\\\\r.csv"},
        {"\\\\server\\share", "\\\\server\\share", "\\\\\\\\server\\\\share"},
        {"\\e\x1b", "\\e\\e", "\\\\e\\e"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printable(c.text), c.shown);
        EXPECT_EQ(printable(printable(c.text)), c.shown) << "shown twice, shown the same";
        EXPECT_EQ(csv_field(c.text), c.field);
        EXPECT_EQ(unescaped_field(csv_field(c.text)), c.text);
    }
}

} // namespace
