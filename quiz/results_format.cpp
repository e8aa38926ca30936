#include "quiz/results_format.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A digit's value; above 9 for a byte that is no digit.
inline unsigned digit_value(char c) { return unsigned(static_cast<unsigned char>(c)) - '0'; }

// A whole number of digits only (no sign, not empty), within [0, most]; -1 where it is none.
long long whole_number(std::string_view text, long long most)
{
    if (text.empty() || text.size() > 18) return -1;
    long long value = 0;
    for (char c : text) {
        const unsigned digit = digit_value(c);
        if (digit > 9) return -1;
        value = value * 10 + digit;
    }
    return value > most ? -1 : value;
}

// The eight bytes at `at` as a number, the first in the lowest byte, whatever the processor's order.
inline std::uint64_t little_endian_word(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

#if !defined(__SSE2__)
// Bytes of `word` equal to `c`: 0x80 in each such byte, 0 in every other (exact, no carries across bytes).
inline std::uint64_t bytes_equal(std::uint64_t word, char c)
{
    constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
    const std::uint64_t x = word ^ (0x0101010101010101ULL * std::uint8_t(c));
    return ~(((x & low7) + low7) | x | low7);
}
#endif

// The commas and quotes of a stretch of a line, a bit a byte: bit i for the byte at from + i.
struct Marks {
    std::uint64_t commas, quotes;
};

// Sixteen bytes at a time where the processor compares them so, eight at a time elsewhere.
constexpr std::size_t mark_stretch =
#if defined(__SSE2__)
    16;
#else
    8;
#endif

Marks marks_at(const char* from)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    return {unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')))),
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))))};
#else
    // One bit a byte: byte i's bit moved to bit 56 + i by a multiply (no two products meet below those).
    constexpr std::uint64_t gather = 0x0102040810204080ULL;
    const std::uint64_t word = little_endian_word(from);
    return {((bytes_equal(word, ',') >> 7) * gather) >> 56, ((bytes_equal(word, '"') >> 7) * gather) >> 56};
#endif
}

// Room for the commas of a line up to the format's, and for all of the stretch that passes them.
constexpr std::size_t comma_room = field_count - 1 + mark_stretch;

// The places of the first field_count - 1 commas of a line (in `commas`, which may be written past them) and
// how many it has (up to field_count: past that, more make no difference), in one pass over it a stretch at
// a time; false where the line holds a quote before that count is reached (its fields are then split one
// by one).
bool commas_of(std::string_view line, std::size_t (&commas)[comma_room], int& count)
{
    count = 0;
    // Of `marks`, the bits from `skip` on are new: a line's last stretch overlaps the one before it.
    const auto take = [&](Marks marks, std::size_t from, unsigned skip) {
        marks.commas &= ~std::uint64_t(0) << skip;
        marks.quotes &= ~std::uint64_t(0) << skip;
        if (marks.quotes) {
            // Comma by comma up to the first quote: are the format's commas all there before it?
            const std::size_t quote = from + std::size_t(std::countr_zero(marks.quotes));
            for (; marks.commas; marks.commas &= marks.commas - 1) {
                const std::size_t at = from + std::size_t(std::countr_zero(marks.commas));
                if (at > quote) break;
                commas[count++] = at;
                if (count == field_count) return true;
            }
            return false;
        }
        // No count is checked comma by comma: a stretch's commas all fit.
        for (; marks.commas; marks.commas &= marks.commas - 1) commas[count++] = from + std::size_t(std::countr_zero(marks.commas));
        if (count > field_count) count = field_count;
        return true;
    };
    const std::size_t size = line.size();
    if (size < mark_stretch) {
        for (std::size_t at = 0; at < size; ++at) {
            if (line[at] == '"') return false;
            if (line[at] != ',') continue;
            commas[count++] = at;
            if (count == field_count) return true;
        }
        return true;
    }
    std::size_t from = 0;
    for (; from + mark_stretch <= size; from += mark_stretch) {
        if (!take(marks_at(line.data() + from), from, 0)) return false;
        if (count == field_count) return true;
    }
    if (from < size) {
        const std::size_t last = size - mark_stretch;
        if (!take(marks_at(line.data() + last), last, unsigned(from - last))) return false;
    }
    return true;
}

// The percentage field for `right` answers: digits, perhaps a point and more digits, that round
// from right / 54 at the places given ("96.30" as written, "96.3" or "96" as a spreadsheet may save it).
bool percentage_fits(std::string_view text, int right)
{
    const std::size_t point = text.find('.');
    const long long units = whole_number(text.substr(0, point), 100);
    if (units < 0) return false;
    long long fraction = 0, scale = 1;
    if (point != std::string_view::npos) {
        const std::string_view digits = text.substr(point + 1);
        if (digits.size() > 15) return false;
        fraction = whole_number(digits, 999999999999999LL);
        if (fraction < 0) return false;
        for (std::size_t i = 0; i < digits.size(); ++i) scale *= 10;
    }
    // |written - 100 right / 54| <= half a unit of the last place, in whole numbers: times 54 scale.
    const long long difference = 54 * (units * scale + fraction) - 100LL * right * scale;
    return (difference < 0 ? -difference : difference) <= 27;
}

bool is_percentage_of(std::string_view text, int right)
{
    // Most files hold the percentages as the program writes them: those 55 texts known once.
    static const std::vector<std::string> written = [] {
        std::vector<std::string> texts;
        for (int r = 0; r <= operation_count; ++r) {
            const std::string text = percentage_text(r);
            texts.push_back(percentage_fits(text, r) ? text : std::string());
        }
        return texts;
    }();
    if (right >= 0 && right <= operation_count && !written[std::size_t(right)].empty() && text == written[std::size_t(right)])
        return true;
    return percentage_fits(text, right);
}

// The blank-separated operation numbers of the `wrong` field; false for
// anything else, a number outside 1-54 or one that comes twice.
bool parse_wrong(std::string_view text, std::uint64_t& wrong, int& count)
{
    wrong = 0;
    count = 0;
    if (text.empty()) return true;
    // Number by number: this runs for every line of a large file. Leading zeros are digits like any other.
    const char* at = text.data();
    const char* const end = at + text.size();
    for (;;) {
        // One digit or two, as the drill writes them; a third and more (leading zeros) one by one.
        if (at == end) return false;  // an empty number: a blank at the end
        unsigned value = digit_value(*at);
        if (value > 9) return false;  // no number: two blanks, a blank at the start, anything else
        if (++at != end && digit_value(*at) <= 9) {
            value = value * 10 + digit_value(*at);
            for (++at; at != end && digit_value(*at) <= 9 && value <= unsigned(operation_count); ++at) value = value * 10 + digit_value(*at);
        }
        if (value < 1 || value > unsigned(operation_count)) return false;
        const std::uint64_t bit = std::uint64_t(1) << (value - 1);
        if (wrong & bit) return false;
        wrong |= bit;
        ++count;
        if (at == end) return true;
        if (*at != ' ') return false;
        ++at;
    }
}

std::optional<DrillEnding> ending_of(std::string_view word)
{
    // The three words differ in length: one comparison of known size a line (ending_word's words), made
    // in place rather than by a call.
    const auto is = [&](std::string_view known) { return word.size() == known.size() && std::memcmp(word.data(), known.data(), known.size()) == 0; };
    if (is("finished")) return DrillEnding::finished;
    if (is("quit")) return DrillEnding::quit;
    if (is("broken off")) return DrillEnding::broken_off;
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
    std::string clean = printable_reversibly(text);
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
    static constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= month_days[month - 1] + (month == 2 && leap);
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

namespace {

// The end time's bytes eight at a time: where a digit stands (0xff), and what stands between them.
constexpr std::uint64_t time_digits[3] = {0x00ffff00ffffffffULL, 0xffff00ffff00ffffULL, 0xff00ffff00ffff00ULL};
constexpr std::uint64_t time_marks[3] = {0x2d00002d00000000ULL, 0x00003a0000540000ULL, 0x003a00000000003aULL};
constexpr std::uint64_t sign_byte = 0x00000000ff000000ULL;  // of the third word: + or -, checked apart

// Whether every byte of `word` where `digits` has 0xff is 0 to 9 and every other, but those where `unchecked`
// has 0xff, is as in `marks`.
bool word_of_time(std::uint64_t word, std::uint64_t digits, std::uint64_t marks, std::uint64_t unchecked)
{
    constexpr std::uint64_t high = 0xf0f0f0f0f0f0f0f0ULL, threes = 0x3030303030303030ULL, sixes = 0x0606060606060606ULL;
    // A digit is 0x30 to 0x39: its high half 3, and still 3 with 6 added. Only a byte of 0xfa or more carries
    // into the next one, and such a byte is wrong wherever it stands (the sign's is checked apart): the time is
    // refused whatever the carry does.
    const bool is_digits = ((word & high & digits) == (threes & digits)) && (((word + sixes) & high & digits) == (threes & digits));
    return is_digits && (word & ~digits & ~unchecked) == marks;
}

// parse_end_time, with the day of the last end time `reader` read where this one's date is the same.
bool read_end_time(std::string_view text, long long& utc, long long& local, ResultsLineReader* reader)
{
    // 2026-12-22T09:05:07+03:00, checked and read a word at a time: this runs for every line of a large file.
    if (text.size() != 25) return false;
    const std::uint64_t w0 = little_endian_word(text.data()), w1 = little_endian_word(text.data() + 8),
                        w2 = little_endian_word(text.data() + 16);
    const unsigned last = digit_value(text[24]);
    if (!word_of_time(w1, time_digits[1], time_marks[1], 0) || !word_of_time(w2, time_digits[2], time_marks[2], sign_byte)
        || last > 9 || (text[19] != '+' && text[19] != '-'))
        return false;
    // Byte i of `pairs` is the number the digits at bytes i and i + 1 make (a digit's value is the low half of
    // its byte; neither sum nor product leaves its byte).
    const auto pairs = [](std::uint64_t word) {
        const std::uint64_t values = word & 0x0f0f0f0f0f0f0f0fULL;
        return values * 10 + (values >> 8);
    };
    const auto byte = [](std::uint64_t word, int i) { return int((word >> (8 * i)) & 0xff); };
    const std::uint64_t p1 = pairs(w1), p2 = pairs(w2);
    const int hour = byte(p1, 3), minute = byte(p1, 6), second = byte(p2, 1), zone_h = byte(p2, 4),
              zone_m = int(w2 >> 56 & 0x0f) * 10 + int(last);
    // A second 60 is a leap second, as a clock that keeps them writes it.
    if (hour > 23 || minute > 59 || second > 60 || zone_m > 59 || zone_h * 60 + zone_m > widest_offset_min) return false;
    // The date: its ten bytes (all of the first word, two of the second) as the last line's, or checked.
    const std::uint64_t day_bytes = w1 & 0xffff;
    long long days;
    if (reader && reader->day_known && w0 == reader->date_word && day_bytes == reader->day_bytes) {
        days = reader->day;
    } else {
        const std::uint64_t p0 = pairs(w0);
        const int year = byte(p0, 0) * 100 + byte(p0, 2), month = byte(p0, 5), day = byte(p1, 0);
        if (!word_of_time(w0, time_digits[0], time_marks[0], 0) || !is_civil_date(year, month, day)) return false;
        days = days_from_civil(year, month, day);
        if (reader) {
            reader->day_known = true;
            reader->date_word = w0;
            reader->day_bytes = day_bytes;
            reader->day = days;
        }
    }
    local = days * 86400 + hour * 3600 + minute * 60 + second;
    const long long offset = (zone_h * 3600LL + zone_m * 60) * (text[19] == '-' ? -1 : 1);
    utc = local - offset;
    return true;
}

} // namespace

bool parse_end_time(std::string_view text, long long& utc, long long& local) { return read_end_time(text, utc, local, nullptr); }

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

const char* read_results_line(std::string_view line, ResultsLineView& out, ResultsLineReader& reader)
{
    std::vector<std::string>& scratch = reader.scratch;
    std::string_view fields[field_count];
    // Most lines quote nothing: their fields are cut out of the line in place, between the commas one
    // pass over the line finds.
    std::size_t commas[comma_room];
    int comma_count = 0;
    if (!commas_of(line, commas, comma_count)) {
        if (!split_fields(line, scratch)) return "кавычки не на месте или полей больше девяти";
        if (scratch.size() != field_count) return "полей меньше девяти";
        for (int i = 0; i < field_count; ++i) fields[i] = scratch[std::size_t(i)];
    } else {
        if (comma_count < field_count - 1) return "полей меньше девяти";
        if (comma_count > field_count - 1) return "кавычки не на месте или полей больше девяти";
        // The commas are in the line, in order: no field needs its bounds checked.
        std::size_t at = 0;
        for (int i = 0; i < field_count - 1; ++i) {
            fields[i] = std::string_view(line.data() + at, commas[i] - at);
            at = commas[i] + 1;
        }
        fields[field_count - 1] = std::string_view(line.data() + at, line.size() - at);
    }
    const auto ending = ending_of(fields[3]);
    const long long asked = whole_number(fields[4], operation_count);
    const long long right = whole_number(fields[5], operation_count);
    const long long duration = whole_number(fields[7], 999999999999LL);
    int wrong_count = 0;
    if (!read_end_time(fields[0], out.ended_utc, out.ended_local, &reader)) return "время окончания";
    if (!ending) return "окончание";
    if (asked < 0 || right < 0 || right > asked) return "число заданных или верных";
    if (*ending == DrillEnding::finished && asked != operation_count) return "законченный проход задал не все вопросы";
    if (!is_percentage_of(fields[6], int(right))) return "процент";
    if (duration < 0) return "время прохода";
    if (!parse_wrong(fields[8], out.wrong, wrong_count) || wrong_count != asked - right) return "неверные операции";
    out.ending = *ending;
    out.asked = int(asked);
    out.right = int(right);
    out.duration_s = duration;
    out.login = fields[1];
    out.host = fields[2];
    return nullptr;
}

ParsedResultsLine parse_results_line(std::string_view line)
{
    ParsedResultsLine parsed;
    ResultsLineReader reader;
    ResultsLineView view;
    parsed.not_a_line = read_results_line(line, view, reader);
    if (parsed.not_a_line) return parsed;
    static_cast<LineFigures&>(parsed) = view;
    parsed.login = unescaped_field(view.login);
    parsed.host = unescaped_field(view.host);
    return parsed;
}

} // namespace debit_credit
