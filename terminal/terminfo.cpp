#include "terminal/terminfo.h"

namespace debit_credit {

namespace {

// Places in the standard order of capabilities.
constexpr int bce_index = 28;     // back_color_erase, among the booleans
constexpr int colors_index = 13;  // max_colors, among the numbers
constexpr int cup_index = 10;     // cursor_address, among the strings

constexpr int legacy_magic = 0432;   // numbers of 16 bits
constexpr int extended_magic = 01036;  // numbers of 32 bits

int little_16(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

} // namespace

std::optional<TerminfoFacts> parse_terminfo(std::string_view bytes)
{
    if (bytes.size() < 12) return std::nullopt;
    const int magic = little_16(bytes, 0);
    if (magic != legacy_magic && magic != extended_magic) return std::nullopt;
    const int names = little_16(bytes, 2), booleans = little_16(bytes, 4), numbers = little_16(bytes, 6),
              strings = little_16(bytes, 8);
    // Counts over 32767 are negative in the file's signed shorts: not an entry.
    if (names >= 0x8000 || booleans >= 0x8000 || numbers >= 0x8000) return std::nullopt;
    const std::size_t number_size = magic == legacy_magic ? 2 : 4;
    const std::size_t booleans_at = 12 + std::size_t(names);
    std::size_t numbers_at = booleans_at + std::size_t(booleans);
    numbers_at += numbers_at % 2;  // numbers start on an even byte
    if (numbers_at + std::size_t(numbers) * number_size > bytes.size()) return std::nullopt;

    TerminfoFacts facts{false, -1};
    if (booleans > bce_index) facts.background_erase = bytes[booleans_at + bce_index] == 1;
    if (numbers > colors_index) {
        const std::size_t at = numbers_at + colors_index * number_size;
        long long value = little_16(bytes, at);  // 32 bits do not hold it where long has 32
        if (number_size == 4) value |= static_cast<long long>(little_16(bytes, at + 2)) << 16;
        // Negative: absent or cancelled.
        const bool negative = number_size == 2 ? value >= 0x8000 : value >= 0x80000000LL;
        facts.colors = negative ? -1 : static_cast<int>(value);
    }
    // A string's offset: 0xFFFF absent, 0xFFFE cancelled. An entry cut short before it has none.
    const std::size_t strings_at = numbers_at + std::size_t(numbers) * number_size;
    facts.cursor_address = strings > cup_index && strings < 0x8000 && strings_at + 2 * (cup_index + 1) <= bytes.size()
                        && little_16(bytes, strings_at + 2 * cup_index) < 0xFFFE;
    return facts;
}

} // namespace debit_credit
