#include "quiz/results_format.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "quiz/operation_bank.h"
#include "terminal/printable.h"

namespace debit_credit {

namespace {

constexpr int field_count = 9;

bool formula_start(char c) { return std::string_view("=+-@").find(c) != std::string_view::npos; }

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits one line (its end already cut off) into CSV fields; false where the
// quoting is broken (a quote left open, text after a closing quote) or there
// are more than the format's fields.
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

// A whole number of digits only (no sign, not empty), within [0, most].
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

// The percentage field for `right` answers: digits, perhaps a point and more digits, that round
// from right / 54 at the places given ("96.30" as written, "96.3" or "96" as a spreadsheet may save it).
bool is_percentage_of(std::string_view text, int right)
{
    const std::size_t point = text.find('.');
    const auto units = whole_number(text.substr(0, point), 100);
    if (!units) return false;
    long long fraction = 0, scale = 1;
    if (point != std::string_view::npos) {
        const std::string_view digits = text.substr(point + 1);
        if (digits.size() > 15) return false;
        const auto value = whole_number(digits, 999999999999999LL);
        if (!value) return false;
        fraction = *value;
        for (std::size_t i = 0; i < digits.size(); ++i) scale *= 10;
    }
    // |written - 100 right / 54| <= half a unit of the last place, in whole numbers: times 54 scale.
    const long long difference = 54 * (*units * scale + fraction) - 100LL * right * scale;
    return (difference < 0 ? -difference : difference) <= 27;
}

// The blank-separated operation numbers of the `wrong` field; false for
// anything else, a number outside 1-54 or one that comes twice.
bool parse_wrong(std::string_view text, std::uint64_t& wrong, int& count)
{
    wrong = 0;
    count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        const auto n = whole_number(text.substr(at, end - at), operation_count);
        if (!n || *n < 1) return false;
        const std::uint64_t bit = std::uint64_t(1) << (*n - 1);
        if (wrong & bit) return false;
        wrong |= bit;
        ++count;
        if (end == text.size()) break;
        at = end + 1;
        if (at == text.size()) return false;  // a trailing blank
    }
    return true;
}

std::optional<DrillEnding> ending_of(std::string_view word)
{
    for (DrillEnding e : {DrillEnding::finished, DrillEnding::quit, DrillEnding::broken_off})
        if (word == ending_word(e)) return e;
    return std::nullopt;
}

} // namespace

const char* ending_word(DrillEnding ending)
{
    switch (ending) {
    case DrillEnding::finished: return "finished";
    case DrillEnding::quit: return "quit";
    case DrillEnding::broken_off: return "broken off";
    }
    return "";
}

const std::string& results_header()
{
    static const std::string header = "end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n";
    return header;
}

std::string csv_field(std::string_view text)
{
    // Escaped as the messages escape an argument, so no byte of it can act on
    // a terminal that shows the file, and no CR or LF is left to quote.
    std::string clean = printable(text);
    // A spreadsheet takes a cell starting so for a formula; the apostrophe
    // makes it text there (and the instructor's report takes it off again).
    // A name of its own that starts with that apostrophe keeps it as an
    // escape, so that the report cannot take it off.
    if (!clean.empty() && formula_start(clean[0]))
        clean.insert(0, 1, '\'');
    else if (clean.size() >= 2 && clean[0] == '\'' && formula_start(clean[1]))
        clean.replace(0, 1, "\\x27");
    if (clean.find_first_of(",\"") == std::string::npos) return clean;
    std::string quoted = "\"";
    for (char c : clean) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string unescaped_field(std::string_view field)
{
    if (field.size() >= 2 && field[0] == '\'' && formula_start(field[1])) field.remove_prefix(1);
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

long long days_from_civil(long long year, int month, int day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long year_of_era = year - era * 400;
    const long long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

CivilDate civil_from_days(long long days)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long day_of_era = days - era * 146097;
    const long long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long long mp = (5 * day_of_year + 2) / 153;
    CivilDate date;
    date.day = int(day_of_year - (153 * mp + 2) / 5 + 1);
    date.month = int(mp < 10 ? mp + 3 : mp - 9);
    date.year = year_of_era + era * 400 + (date.month <= 2);
    return date;
}

bool is_civil_date(long long year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1) return false;
    const long long first = days_from_civil(year, month, 1);
    const long long next = month == 12 ? days_from_civil(year + 1, 1, 1) : days_from_civil(year, month + 1, 1);
    return day <= next - first;
}

std::string iso_8601_local(std::time_t t)
{
    // The program has one thread, so localtime's shared result is safe here.
    const std::tm* broken_down = std::localtime(&t);
    if (!broken_down) return "";  // a year past what struct tm holds
    const std::tm local = *broken_down;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    // The offset from UTC is what the local time reads past t; %z would give
    // +0300 (and is not portable), the extended form wants the colon.
    const long long local_s = days_from_civil(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday) * 86400
                            + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    long offset_min = static_cast<long>((local_s - static_cast<long long>(t)) / 60);
    char sign = offset_min < 0 ? '-' : '+';
    if (offset_min < 0) offset_min = -offset_min;
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset_min / 60, offset_min % 60);
    return std::string(stamp) + zone;
}

bool parse_end_time(std::string_view text, long long& utc, long long& local)
{
    // 2026-12-22T09:05:07+03:00
    if (text.size() != 25) return false;
    for (std::size_t i : {4, 7}) if (text[i] != '-') return false;
    for (std::size_t i : {13, 16, 22}) if (text[i] != ':') return false;
    if (text[10] != 'T' || (text[19] != '+' && text[19] != '-')) return false;
    auto digits = [&](std::size_t at, std::size_t n) -> int {
        const auto v = whole_number(text.substr(at, n), 9999);
        return v ? int(*v) : -1;
    };
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2), hour = digits(11, 2),
              minute = digits(14, 2), second = digits(17, 2), zone_h = digits(20, 2), zone_m = digits(23, 2);
    // A second 60 is a leap second, as a clock that keeps them writes it.
    if (year < 0 || !is_civil_date(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 60 || zone_h < 0 || zone_m < 0 || zone_m > 59 || zone_h * 60 + zone_m > widest_offset_min)
        return false;
    local = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    const long long offset = (zone_h * 3600LL + zone_m * 60) * (text[19] == '-' ? -1 : 1);
    utc = local - offset;
    return true;
}

std::string rounded_figure(double value, int decimals)
{
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    double units = std::round(value * scale);  // half away from zero
    if (units == 0) units = 0;                 // -0 as 0
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, units / scale);
    return text;
}

std::string percentage_text(int right) { return rounded_figure(right * 100 / double(operation_count), 2); }

ParsedResultsLine parse_results_line(std::string_view line)
{
    ParsedResultsLine parsed;
    std::vector<std::string> fields;
    if (!split_fields(line, fields)) {
        parsed.not_a_line = "кавычки не на месте или полей больше девяти";
        return parsed;
    }
    if (fields.size() != field_count) {
        parsed.not_a_line = "полей меньше девяти";
        return parsed;
    }
    const auto ending = ending_of(fields[3]);
    const auto asked = whole_number(fields[4], operation_count);
    const auto right = whole_number(fields[5], operation_count);
    const auto duration = whole_number(fields[7], 999999999999LL);
    int wrong_count = 0;
    if (!parse_end_time(fields[0], parsed.ended_utc, parsed.ended_local))
        parsed.not_a_line = "время окончания";
    else if (!ending)
        parsed.not_a_line = "окончание";
    else if (!asked || !right || *right > *asked)
        parsed.not_a_line = "число заданных или верных";
    else if (*ending == DrillEnding::finished && *asked != operation_count)
        parsed.not_a_line = "законченный проход задал не все вопросы";
    else if (!is_percentage_of(fields[6], int(*right)))
        parsed.not_a_line = "процент";
    else if (!duration)
        parsed.not_a_line = "время прохода";
    else if (!parse_wrong(fields[8], parsed.wrong, wrong_count) || wrong_count != *asked - *right)
        parsed.not_a_line = "неверные операции";
    if (parsed.not_a_line) return parsed;
    parsed.ending = *ending;
    parsed.asked = int(*asked);
    parsed.right = int(*right);
    parsed.duration_s = *duration;
    parsed.login = unescaped_field(fields[1]);
    parsed.host = unescaped_field(fields[2]);
    return parsed;
}

} // namespace debit_credit
