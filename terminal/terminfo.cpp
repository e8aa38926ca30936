#include "terminal/terminfo.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Places in the standard order of capabilities.
constexpr int bce_index = 28;     // back_color_erase, among the booleans
constexpr int colors_index = 13;  // max_colors, among the numbers

constexpr int legacy_magic = 0432;   // numbers of 16 bits
constexpr int extended_magic = 01036;  // numbers of 32 bits

// A compiled entry is small; anything much larger is not one.
constexpr std::size_t largest_entry = 1 << 16;

int little_16(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::optional<std::string> file_contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    while (bytes.size() <= largest_entry && in.read(chunk, sizeof chunk).gcount() > 0)
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > largest_entry) return std::nullopt;
    return bytes;
}

} // namespace

std::optional<TerminfoFacts> parse_terminfo(std::string_view bytes)
{
    if (bytes.size() < 12) return std::nullopt;
    const int magic = little_16(bytes, 0);
    if (magic != legacy_magic && magic != extended_magic) return std::nullopt;
    const int names = little_16(bytes, 2), booleans = little_16(bytes, 4), numbers = little_16(bytes, 6);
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
    return facts;
}

std::optional<TerminfoFacts> read_terminfo(std::string_view term)
{
    // A name that would leave the directory, or none, is not looked up.
    if (term.empty() || term.size() > 255 || term.find('/') != std::string_view::npos || term == "." || term == "..")
        return std::nullopt;
    for (char c : term)
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;

    std::vector<std::string> directories;
    const char* terminfo = std::getenv("TERMINFO");
    if (terminfo && *terminfo) directories.emplace_back(terminfo);
    const char* home = std::getenv("HOME");
    if (home && *home) directories.push_back(std::string(home) + "/.terminfo");
    if (const char* dirs = std::getenv("TERMINFO_DIRS")) {
        std::string_view list = dirs;
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            std::string_view one = list.substr(0, colon);
            directories.emplace_back(one.empty() ? "/usr/share/terminfo" : std::string(one));
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
        directories.emplace_back(system);

    // Entries sit in a folder named by the first letter, or by its code in hexadecimal.
    const std::string name(term);
    static const char hex[] = "0123456789abcdef";
    const unsigned char first = static_cast<unsigned char>(name[0]);
    const std::string folders[] = {std::string(1, name[0]), std::string{hex[first >> 4], hex[first & 15]}};
    for (const std::string& directory : directories) {
        for (const std::string& folder : folders) {
            if (std::optional<std::string> bytes = file_contents(directory + "/" + folder + "/" + name))
                return parse_terminfo(*bytes);
        }
    }
    return std::nullopt;
}
