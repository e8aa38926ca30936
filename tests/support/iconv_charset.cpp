/*
 * Converts between UTF-8 and the single-byte sets through iconv. Decoding looks bytes up in a
 * table of the upper halves, filled on first use, while encoding asks iconv for each character.
 * Both go through convert, which keeps its iconv descriptors open between calls.
 */
#include "tests/support/iconv_charset.h"

#include <iconv.h>

#include <stdexcept>

#include "terminal/utf8.h"

namespace debit_credit {

namespace {

const char* iconv_name(Charset charset)
{
    switch (charset) {
    case Charset::koi8_r: return "KOI8-R";
    case Charset::koi8_u: return "KOI8-U";
    case Charset::cp1251: return "CP1251";
    case Charset::cp866: return "CP866";
    case Charset::iso8859_5: return "ISO-8859-5";
    // UTF-8 ends here too: it has no upper half of single bytes to look up.
    default: throw std::invalid_argument("not a single-byte set");
    }
}

// A conversion of `in` from `charset` to UTF-8 or back; false where iconv refuses it.
bool convert(Charset charset, bool to_utf8, std::string_view in, std::string& out)
{
    // Opened once a set and direction: a check goes through every code point.
    static iconv_t opened[6][2] = {};
    // The set's enum value is the index, so it must stay below 6 here and in HighHalves.
    iconv_t& cd = opened[static_cast<int>(charset)][to_utf8];
    if (cd == nullptr) {
        const char* name = iconv_name(charset);
        cd = to_utf8 ? iconv_open("UTF-8", name) : iconv_open(name, "UTF-8");
        // iconv_open reports failure as -1, not as null; null here means not opened yet.
        if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv does not know ") + name);
    }
    // Puts the shared descriptor back into its initial state, so that nothing of an earlier,
    // refused conversion carries over.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Room for single characters only; longer output makes iconv fail and convert return false.
    char buffer[16];
    char* in_at = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char* out_at = buffer;
    std::size_t out_left = sizeof buffer;
    const bool done = iconv(cd, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
    out.assign(buffer, out_at);
    return done;
}

// Indexed by set and by byte - 0x80. Entries that iconv refuses stay 0, which callers take as no
// character.
struct HighHalves {
    char32_t of[6][128] = {};
};

const HighHalves& high_halves()
{
    static const HighHalves halves = [] {
        HighHalves made;
        for (Charset charset : {Charset::koi8_r, Charset::koi8_u, Charset::cp1251, Charset::cp866, Charset::iso8859_5})
            for (int k = 0; k < 128; ++k) {
                const char byte = static_cast<char>(0x80 + k);
                std::string utf8;
                if (convert(charset, true, {&byte, 1}, utf8) && !utf8.empty())
                    made.of[static_cast<int>(charset)][k] = decode_utf8(utf8)[0];
            }
        return made;
    }();
    return halves;
}

} // namespace

char32_t iconv_character(Charset charset, int k)
{
    return high_halves().of[static_cast<int>(charset)][k];
}

int iconv_byte(Charset charset, char32_t ch)
{
    std::string utf8, out;
    append_utf8(utf8, ch);
    if (!convert(charset, false, utf8, out) || out.size() != 1) return -1;
    // Without the cast a byte such as 0xFF could come back as -1, the mark for no byte.
    return static_cast<unsigned char>(out[0]);
}

std::string decode_with_iconv(Charset charset, std::string_view bytes)
{
    // Returned as it is, with no check that the bytes are valid UTF-8.
    if (charset == Charset::utf8) return std::string(bytes);
    std::string out;
    for (char byte : bytes) {
        const unsigned char b = static_cast<unsigned char>(byte);
        const char32_t ch = b < 0x80 ? b : iconv_character(charset, b - 0x80);
        append_utf8(out, ch != 0 ? ch : U'\uFFFD');
    }
    return out;
}

} // namespace debit_credit
