#include "report/results_reader.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "quiz/operation_bank.h"
#include "hosts/results_file.h"
#ifdef _WIN32
#include "terminal/utf8.h"
#endif

namespace {

constexpr int field_count = 9;

// Splits one line (its end already cut off) into CSV fields; false where the
// quoting is broken (a quote left open, text after a closing quote).
bool split_fields(std::string_view line, std::vector<std::string>& fields)
{
    fields.clear();
    std::size_t at = 0;
    for (;;) {
        std::string field;
        if (at < line.size() && line[at] == '"') {
            for (++at;; ++at) {
                if (at >= line.size()) return false;
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field += '"';
                        ++at;
                    } else {
                        ++at;
                        break;
                    }
                } else {
                    field += line[at];
                }
            }
            if (at < line.size() && line[at] != ',') return false;
        } else {
            std::size_t end = line.find(',', at);
            if (end == std::string_view::npos) end = line.size();
            field.assign(line.substr(at, end - at));
            if (field.find('"') != std::string::npos) return false;
            at = end;
        }
        fields.push_back(std::move(field));
        if (fields.size() > field_count) return false;
        if (at >= line.size()) return true;
        ++at;  // the comma
    }
}

// A whole number of digits only, within [0, most].
std::optional<long long> whole_number(std::string_view text, long long most)
{
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > most) return std::nullopt;
    return value;
}

// A percentage as the program writes it: digits, perhaps a point and more digits, at most 100.
bool is_percentage(std::string_view text)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const auto units = whole_number(whole, 100);
    if (!units) return false;
    if (point == std::string_view::npos) return true;
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.empty() || !whole_number(fraction, 999999999999999999LL)) return false;
    return *units < 100 || fraction.find_first_not_of('0') == std::string_view::npos;
}

// The blank-separated operation numbers of the `wrong` field; false for
// anything else, a number outside 1-54 or one that comes twice.
bool parse_wrong(std::string_view text, std::uint64_t& wrong, int& count)
{
    wrong = 0;
    count = 0;
    if (text.empty()) return true;
    int value = -1;  // the number being read; -1 before its first digit
    const auto take = [&] {
        if (value < 1) return false;  // an empty number (two blanks, a blank at either end) or 0
        const std::uint64_t bit = std::uint64_t(1) << (value - 1);
        if (wrong & bit) return false;
        wrong |= bit;
        ++count;
        value = -1;
        return true;
    };
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > operation_count) return false;
        } else if (c != ' ' || !take()) {
            return false;
        }
    }
    return take();
}

std::optional<DrillEnding> ending_of(std::string_view word)
{
    static const std::string_view words[] = {ending_word(DrillEnding::finished), ending_word(DrillEnding::quit),
                                             ending_word(DrillEnding::broken_off)};
    for (DrillEnding e : {DrillEnding::finished, DrillEnding::quit, DrillEnding::broken_off})
        if (word == words[int(e)]) return e;
    return std::nullopt;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Names {
    std::vector<std::string>& names;
    std::unordered_map<std::string, int> index;
    int of(std::string name)
    {
        auto [place, added] = index.try_emplace(name, int(names.size()));
        if (added) names.push_back(std::move(name));
        return place->second;
    }
};

std::string reading_failure_reason(int error)
{
    return error == EACCES || error == EPERM ? "нет права на чтение" : error == ENOENT ? "нет такого файла" : results_failure_reason(error);
}

} // namespace

std::string unescaped_field(std::string_view field)
{
    if (field.size() >= 2 && field[0] == '\'' && std::string_view("=+-@").find(field[1]) != std::string_view::npos)
        field.remove_prefix(1);
    std::string out;
    out.reserve(field.size());
    for (std::size_t at = 0; at < field.size(); ++at) {
        if (field[at] == '\\' && at + 1 < field.size()) {
            const char next = field[at + 1];
            if (next == '\\') {
                out += '\\';
                ++at;
                continue;
            }
            if (next == 'e') {
                out += '\x1b';
                ++at;
                continue;
            }
            if (next == 'x' && at + 3 < field.size() && hex_digit(field[at + 2]) >= 0 && hex_digit(field[at + 3]) >= 0) {
                out += char(hex_digit(field[at + 2]) * 16 + hex_digit(field[at + 3]));
                at += 3;
                continue;
            }
        }
        out += field[at];
    }
    return out;
}

bool parse_end_time(std::string_view text, long long& utc, long long& local)
{
    // 2026-12-22T09:05:07+03:00
    if (text.size() != 25) return false;
    for (std::size_t i : {4, 7}) if (text[i] != '-') return false;
    for (std::size_t i : {13, 16, 22}) if (text[i] != ':') return false;
    if (text[10] != 'T' || (text[19] != '+' && text[19] != '-')) return false;
    auto digits = [&](std::size_t at, std::size_t n) -> int {
        int value = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2), hour = digits(11, 2),
              minute = digits(14, 2), second = digits(17, 2), zone_h = digits(20, 2), zone_m = digits(23, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 60 || zone_h < 0 || zone_h > 23 || zone_m < 0 || zone_m > 59)
        return false;
    const long long first = days_from_civil(year, month, 1);
    const long long month_days = (month == 12 ? days_from_civil(year + 1, 1, 1) : days_from_civil(year, month + 1, 1)) - first;
    if (day > month_days) return false;
    local = (first + day - 1) * 86400 + hour * 3600 + minute * 60 + second;
    const long long offset = (zone_h * 3600LL + zone_m * 60) * (text[19] == '-' ? -1 : 1);
    utc = local - offset;
    return true;
}

namespace debit_credit {

LineKind read_results_line(std::string_view line, ResultsLine& out, std::vector<std::string>& scratch)
{
    static const std::string_view header = std::string_view(results_header()).substr(0, results_header().size() - 2);
    if (line.empty() || line == header) return LineKind::blank_or_header;
    // Most lines quote nothing: their fields are cut out of the line in place.
    std::string_view fields[field_count];
    if (line.find('"') == std::string_view::npos) {
        std::size_t at = 0;
        for (int i = 0; i < field_count; ++i) {
            const std::size_t end = i + 1 < field_count ? line.find(',', at) : line.size();
            if (end == std::string_view::npos) return LineKind::skipped;
            fields[i] = line.substr(at, end - at);
            at = end + 1;
        }
        if (fields[field_count - 1].find(',') != std::string_view::npos) return LineKind::skipped;
    } else {
        if (!split_fields(line, scratch) || scratch.size() != field_count) return LineKind::skipped;
        for (int i = 0; i < field_count; ++i) fields[i] = scratch[std::size_t(i)];
    }
    const auto ending = ending_of(fields[3]);
    const auto asked = whole_number(fields[4], operation_count);
    const auto right = whole_number(fields[5], operation_count);
    const auto duration = whole_number(fields[7], 999999999999LL);
    int wrong_count = 0;
    if (!parse_end_time(fields[0], out.ended_utc, out.ended_local) || !ending || !asked || !right || *right > *asked
        || !is_percentage(fields[6]) || !duration || !parse_wrong(fields[8], out.wrong, wrong_count)
        || wrong_count != *asked - *right || (*ending == DrillEnding::finished && *asked != operation_count))
        return LineKind::skipped;
    out.ending = *ending;
    out.asked = int(*asked);
    out.right = int(*right);
    out.duration_s = *duration;
    out.login = fields[1];
    out.host = fields[2];
    return LineKind::drill;
}

} // namespace debit_credit

RecordedDrills read_results(std::string_view text)
{
    RecordedDrills file;
    Names names{file.names, {}};
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> scratch;
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        ++number;
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            file.cut_last_line = true;
            break;
        }
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        debit_credit::ResultsLine read;
        switch (debit_credit::read_results_line(line, read, scratch)) {
        case debit_credit::LineKind::blank_or_header: continue;
        case debit_credit::LineKind::skipped:
            ++file.skipped;
            if (file.first_skipped.size() < skipped_lines_kept) file.first_skipped.push_back(number);
            continue;
        case debit_credit::LineKind::drill: break;
        }
        file.drills.push_back({read.ended_utc, read.ended_local, names.of(unescaped_field(read.login)),
                               names.of(unescaped_field(read.host)), read.ending, read.asked, read.right,
                               read.duration_s, read.wrong, number});
    }
    return file;
}

std::FILE* open_named_file(const std::string& path, const char* mode)
{
#ifdef _WIN32
    const std::u16string wide = utf16_of(path);
    const std::u16string wide_mode = utf16_of(mode);
    return _wfopen(reinterpret_cast<const wchar_t*>(wide.c_str()), reinterpret_cast<const wchar_t*>(wide_mode.c_str()));
#else
    return std::fopen(path.c_str(), mode);
#endif
}

std::string read_whole_file(const std::string& path, std::string& text)
{
    errno = 0;
    std::FILE* in = open_named_file(path, "rb");
    if (!in) return reading_failure_reason(errno);
    text.clear();
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
    const bool failed = std::ferror(in);
    const int error = errno;
    std::fclose(in);
    if (failed) return reading_failure_reason(error ? error : EIO);
    return "";
}
