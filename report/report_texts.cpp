/*
 * Builds the Russian wording of the report from already computed figures and reads the bounds of a
 * period back from text. Nothing is kept between calls: each function works from its arguments and
 * returns or appends text, so there is no required order. clock_text and period_bound are opposite
 * directions over the same scale, wall-clock seconds split into civil days of 86400. group_lines
 * assembles the summary from clock_text, attempts_text, mean_and_spread_text and kr20_text, while
 * skipped_text ends with duplicates_text. Text is UTF-8 with Cyrillic letters, so padding and
 * wrapping measure by characters_in, and cutting an operation's text works on decoded characters.
 */
#include "report/report_texts.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "quiz/results_format.h"
#include "terminal/utf8.h"

namespace debit_credit {

namespace {

// Division rounding down instead of toward zero, so that a moment before the epoch falls in the
// day that contains it.
long long floor_div(long long dividend, long long divisor)
{
    // One is taken off only when there is a remainder and the signs differ. For -1 and 86400 the
    // quotient is 0 with remainder -1, giving day -1, and clock_text then gets second 86399 of it,
    // 23:59.
    return dividend / divisor - (dividend % divisor != 0 && (dividend < 0) != (divisor < 0));
}

// The two digits at `at` as a number up to `most`; nothing where they are not that.
std::optional<int> two_digits(std::string_view text, std::size_t at, int most)
{
    // The length test comes first, so neither index can pass the end of the text. Testing for
    // digits by hand also refuses signs and blanks, which a library number parser might accept.
    if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return std::nullopt;
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    // Only the upper bound is tested here; 00 passes, so a caller for which zero is invalid, as
    // with month and day, must refuse it itself.
    if (value > most) return std::nullopt;
    return value;
}

// The lines about duplicates met in several files; empty where none.
std::string duplicates_text(const ReportFigures& figures)
{
    if (!figures.duplicates) return "";
    return "Повторяющихся строк в файлах (каждая учтена один раз): " + std::to_string(figures.duplicates) + ".\n";
}

} // namespace

// Two digits of a number below 100 written at `at`.
void put_two(char* at, long long value)
{
    // No terminator is written and the range is not checked: a value outside 0 to 99 would give
    // characters that are not digits.
    at[0] = char('0' + value / 10);
    at[1] = char('0' + value % 10);
}

std::string clock_text(long long local)
{
    // Flooring keeps second_of_day within 0 to 86399 for negative times too, which put_two relies
    // on below.
    const long long days = floor_div(local, 86400), second_of_day = local - days * 86400;
    const CivilDate date = civil_from_days(days);
    // Four digits hold just these years; others take the formatter below, which can write a sign
    // or more digits.
    if (date.year >= 0 && date.year <= 9999) {
        // As "%04lld-%02d-%02d %02d:%02d" would write it, without the formatter: one for each student's row.
        char text[16];
        put_two(text, date.year / 100);
        put_two(text + 2, date.year % 100);
        text[4] = '-';
        put_two(text + 5, date.month);
        text[7] = '-';
        put_two(text + 8, date.day);
        text[10] = ' ';
        put_two(text + 11, second_of_day / 3600);
        text[13] = ':';
        put_two(text + 14, second_of_day / 60 % 60);
        // The length is given explicitly because the 16 characters fill the array with no
        // terminator.
        return std::string(text, 16);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d", date.year, date.month, date.day, int(second_of_day / 3600),
                  int(second_of_day / 60 % 60));
    return text;
}

std::string duration_text(long long seconds)
{
    if (seconds >= 0) {
        // As "%lld:%02lld:%02lld" or "%lld:%02lld" would write it.
        char text[40];
        // The leading number is hours from 3600 seconds on, else minutes, and is not padded: 307
        // gives 5:07 and 3723 gives 1:02:03. 24 characters hold any 64-bit number, and the rest of
        // the array leaves room for the two colons and four digits.
        char* end = std::to_chars(text, text + 24, seconds >= 3600 ? seconds / 3600 : seconds / 60).ptr;
        if (seconds >= 3600) {
            *end++ = ':';
            put_two(end, seconds / 60 % 60);
            end += 2;
        }
        *end++ = ':';
        put_two(end, seconds % 60);
        end += 2;
        return std::string(text, std::size_t(end - text));
    }
    char text[40];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

// Percentages, discrimination and KR-20 all pass through here, so a change of rounding reaches
// each of them alike.
std::string shown_figure(double value, int decimals) { return rounded_figure(value, decimals); }

// 40 right answers of 54 give 74.07. Zero right answers is a real result and shows as a figure,
// not as the dash.
std::string shown_percent(const std::optional<int>& right) { return right ? shown_figure(percent_of(*right), 2) : "—"; }

std::string operation_start(OperationNumber n, int characters)
{
    // Decoded first, so that a cut falls between characters and never inside a Cyrillic letter's
    // two bytes.
    const std::u32string text = decode_utf8(operation_text(n));
    std::string out;
    const bool cut = int(text.size()) > characters;
    // A cut text gives up three places to the points: with a limit of 20, a text of 25 characters
    // keeps 17. Dropping trailing blanks afterwards can make it shorter still.
    for (std::size_t i = 0; i < text.size() && int(i) < characters - (cut ? 3 : 0); ++i) append_utf8(out, text[i]);
    if (cut) {
        // Three points rather than an ellipsis, which some of the locales' character sets lack.
        while (out.ends_with(' ')) out.pop_back();
        out += "...";
    }
    return out;
}

std::string operation_abridged(OperationNumber n, int characters)
{
    const std::u32string text = decode_utf8(operation_text(n));
    if (int(text.size()) <= characters) return operation_text(n);
    // The end: from the account's bracket, and the words before it while the start keeps 12 characters.
    std::size_t tail = text.rfind(U'(');
    // Without a bracket the tail starts out empty and is filled by whole words from the end in the
    // loop.
    if (tail == std::u32string::npos) tail = text.size();
    for (;;) {
        // The search starts two before the tail because the character just before it is normally
        // the blank already used; starting there would find the same blank again and the loop
        // would never advance.
        const std::size_t blank = tail > 1 ? text.rfind(U' ', tail - 2) : std::u32string::npos;
        // Three places go to the points and 12 to the start. With a limit of 40 the tail may grow
        // to 25 characters, and a word that would make it longer is left out.
        if (blank == std::u32string::npos || int(text.size() - blank - 1) > characters - 3 - 12) break;
        tail = blank + 1;
    }
    // The start gets whatever the points and the tail leave, so the three together come to the
    // limit before blanks are trimmed.
    std::u32string head = text.substr(0, std::size_t(characters - 3) - (text.size() - tail));
    while (!head.empty() && head.back() == U' ') head.pop_back();
    std::string out;
    for (char32_t c : head) append_utf8(out, c);
    out += "...";  // three points rather than an ellipsis, which some of the locales' character sets lack
    for (std::size_t i = tail; i < text.size(); ++i) append_utf8(out, text[i]);
    return out;
}

const char* side_name(OperationNumber n) { return operation_side(n) == Side::debit ? "Дебет" : "Кредит"; }

std::string discrimination_text(const std::optional<double>& value)
{
    // No "-0.00" (rounded_figure never gives it): a value that rounds to nothing says nothing either way.
    return value ? shown_figure(*value, 2) : "—";
}

std::optional<long long> period_bound(std::string_view text, PeriodEdge edge)
{
    // YYYY-MM-DD, then perhaps T or a blank and HH:MM, then perhaps :SS.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
    const std::optional<int> century = two_digits(text, 0, 99), year_in = two_digits(text, 2, 99),
                             month = two_digits(text, 5, 12), day = two_digits(text, 8, 31);
    if (!century || !year_in || text[4] != '-' || !month || text[7] != '-' || !day || *month < 1 || *day < 1)
        return std::nullopt;
    const int year = *century * 100 + *year_in;
    // Refuses days the month lacks, such as 30 February, which the limit of 31 lets through.
    if (!is_civil_date(year, *month, *day)) return std::nullopt;
    long long local = days_from_civil(year, *month, *day) * 86400;
    // As an end, a bare date means its last second, 86399 after midnight, since the bounds are
    // inclusive.
    if (text.size() == 10) return edge == PeriodEdge::end ? local + 86399 : local;
    const std::optional<int> hour = two_digits(text, 11, 23), minute = two_digits(text, 14, 59);
    if ((text[10] != 'T' && text[10] != ' ') || !hour || text[13] != ':' || !minute) return std::nullopt;
    // Without seconds the value is 0, and the line's own length decides whether a third field is
    // expected.
    const std::optional<int> second = text.size() == 19 ? two_digits(text, 17, 59) : 0;
    if (!second || (text.size() == 19 && text[16] != ':')) return std::nullopt;
    // A time to the minute takes in the whole minute as the end of a period.
    local += *hour * 3600 + *minute * 60 + *second;
    return edge == PeriodEdge::end && text.size() == 16 ? local + 59 : local;
}

std::string skipped_text(const ReportFigures& figures)
{
    std::string text;
    for (const SourceNotes& notes : figures.sources) {
        // With several files each says which it is; one file is named in the heading already.
        const std::string where = figures.sources.size() > 1 ? " в «" + notes.name + "»" : "";
        if (notes.skipped) {
            text += "Пропущено строк" + where + ", не похожих на строку результатов: " + std::to_string(notes.skipped) + " (";
            // The list may hold fewer numbers than were skipped; the wording then says that these
            // are only the first ones.
            text += notes.skipped > int(notes.first_skipped.size()) ? "первые номера: " : "номера: ";
            for (std::size_t i = 0; i < notes.first_skipped.size(); ++i)
                text += (i ? ", " : "") + std::to_string(notes.first_skipped[i]);
            text += ").\n";
        }
        if (notes.cut_last_line)
            text += "Последняя строка файла" + where
                  + " не дописана до конца строки и не прочитана (файл, видимо, ещё пишется).\n";
    }
    return text + duplicates_text(figures);
}

std::string bin_label(int bin)
{
    return std::to_string(bin * 100 / histogram_bins) + "–" + std::to_string((bin + 1) * 100 / histogram_bins);
}

int characters_in(std::string_view utf8)
{
    int length = 0;
    // Continuation bytes have the form 10xxxxxx; every other byte counts one. The three bytes of a
    // long dash thus count as one character.
    for (unsigned char c : utf8) length += (c & 0xC0) != 0x80;
    return length;
}

void append_left_aligned(std::string& out, std::string_view utf8, int width)
{
    out += utf8;
    const int length = characters_in(utf8);
    // A text already as wide as the column is neither cut nor padded, so it pushes the rest of the
    // row along.
    if (length < width) out.append(std::size_t(width - length), ' ');
}

void append_right_aligned(std::string& out, std::string_view utf8, int width)
{
    const int length = characters_in(utf8);
    if (length < width) out.append(std::size_t(width - length), ' ');
    out += utf8;
}

std::string left_aligned(const std::string& utf8, int width)
{
    std::string out;
    append_left_aligned(out, utf8, width);
    return out;
}

std::string right_aligned(const std::string& utf8, int width)
{
    std::string out;
    append_right_aligned(out, utf8, width);
    return out;
}

std::string wrapped(const std::string& utf8, int width)
{
    std::string out, line;
    int length = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t end = utf8.find(' ', at);
        if (end == std::string::npos) end = utf8.size();
        std::string word = utf8.substr(at, end - at);
        // A dash never starts a line: it goes with the word before it.
        while (end + 1 < utf8.size() && utf8.compare(end + 1, 3, "—") == 0
               && (end + 4 >= utf8.size() || utf8[end + 4] == ' ')) {
            word += " —";
            // Steps over the blank and the dash's three bytes, to the next blank or the end of the
            // text, so the loop can take another dash after it.
            end += 4;
        }
        const int word_length = characters_in(word);
        // The 1 is the blank between words: at width 10, a line of 4 takes a word of 5 but not of
        // 6. The test on length lets a word wider than the line stand alone instead of leaving an
        // empty line before it.
        if (length && length + 1 + word_length > width) {
            out += line + "\n";
            line.clear();
            length = 0;
        }
        line += (length ? " " : "") + word;
        length += (length ? 1 : 0) + word_length;
        at = end + 1;
    }
    return line.empty() ? out : out + line + "\n";
}

std::string discrimination_note(const ReportFigures& figures)
{
    // With all attempts chosen the correlation still takes one drill a student, the first, hence
    // the separate wording. 53 is the 54 operations less the one being judged.
    return "корреляция между верным ответом на операцию и числом верных ответов на "
           "остальные 53 (от -1 до 1; чем выше, тем лучше операция отличает сильных от слабых), по одному "
           "законченному проходу каждого студента: "
         + std::string(figures.attempts == Attempts::all ? "первому" : "выбранному --attempts")
         + "; таких проходов " + std::to_string(figures.discrimination_drills) + ". Показана, когда их не меньше "
         + std::to_string(figures.discrimination_min) + " и ответы на операцию, и остальные результаты различаются.";
}

std::string attempts_text(Attempts attempts)
{
    // No default label, so a compiler that checks switches can point out an attempt kind added
    // later without its text.
    switch (attempts) {
    case Attempts::all: break;
    case Attempts::first: return "первый законченный проход студента (--attempts first)";
    case Attempts::best: return "лучший законченный проход студента (--attempts best)";
    case Attempts::last: return "последний законченный проход студента (--attempts last)";
    }
    return "все законченные проходы (--attempts all)";
}

std::vector<std::string> group_lines(const ReportFigures& figures)
{
    // Both ends of the period are read without a test, so the figures must come from at least one
    // drill.
    std::vector<std::string> lines = {
        "Период: " + clock_text(*figures.first_local) + " — " + clock_text(*figures.last_local),
        "Студентов: " + std::to_string(figures.students.size()),
        "Проходов: " + std::to_string(figures.drills) + " (закончено " + std::to_string(figures.finished) + ", выход по Esc "
            + std::to_string(figures.quit) + ", прервано " + std::to_string(figures.broken_off) + ")",
    };
    // The median is missing when no finished drill is used; the lines below would then have
    // nothing to show.
    if (!figures.median_percent) return lines;
    lines.push_back("Для итогов: " + attempts_text(figures.attempts) + ", " + std::to_string(figures.used));
    lines.push_back("Медиана процента правильных ответов законченных проходов: " + shown_figure(*figures.median_percent, 2));
    lines.push_back(mean_and_spread_text(figures));
    lines.push_back(kr20_text(figures));
    return lines;
}

std::string mean_and_spread_text(const ReportFigures& figures)
{
    // Mean and spread are tested separately, so one can show a figure while the other shows a
    // dash.
    return "Среднее: " + (figures.mean_percent ? shown_figure(*figures.mean_percent, 2) : "—") + ", стандартное отклонение: "
         + (figures.spread_percent ? shown_figure(*figures.spread_percent, 2) : "—");
}

std::string kr20_text(const ReportFigures& figures)
{
    // N is the number of drills used after the choice of attempts, which can be smaller than the
    // number finished.
    return "Надёжность теста (KR-20): " + (figures.kr20 ? shown_figure(*figures.kr20, 2) : "—") + ", N = " + std::to_string(figures.used);
}

} // namespace debit_credit
