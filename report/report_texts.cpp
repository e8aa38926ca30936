#include "report/report_texts.h"

#include <cstdio>

#include "quiz/results_format.h"
#include "terminal/utf8.h"

namespace debit_credit {

namespace {

long long floor_div(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

bool two_digits(std::string_view text, std::size_t at, int most, int& value)
{
    if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return false;
    value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value <= most;
}

} // namespace

std::string clock_text(long long local)
{
    const long long days = floor_div(local, 86400), second_of_day = local - days * 86400;
    const debit_credit::CivilDate date = debit_credit::civil_from_days(days);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d", date.year, date.month, date.day, int(second_of_day / 3600),
                  int(second_of_day / 60 % 60));
    return text;
}

std::string duration_text(long long seconds)
{
    char text[40];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::string shown_figure(double value, int decimals) { return debit_credit::rounded_figure(value, decimals); }

std::string shown_percent(const std::optional<int>& right) { return right ? shown_figure(percent_of(*right), 2) : "—"; }

std::string operation_start(OperationNumber n, int characters)
{
    const std::u32string text = decode_utf8(operation_text(n));
    std::string out;
    const bool cut = int(text.size()) > characters;
    for (std::size_t i = 0; i < text.size() && int(i) < characters - (cut ? 3 : 0); ++i) append_utf8(out, text[i]);
    if (cut) {
        // Three points rather than an ellipsis, which some of the locales' character sets lack.
        while (out.ends_with(' ')) out.pop_back();
        out += "...";
    }
    return out;
}

const char* side_name(OperationNumber n) { return operation_side(n) == Side::debit ? "Дебет" : "Кредит"; }

std::string discrimination_text(const std::optional<double>& value)
{
    // No "-0.00" (rounded_figure never gives it): a value that rounds to nothing says nothing either way.
    return value ? shown_figure(*value, 2) : "—";
}

std::optional<long long> period_bound(std::string_view text, bool to_its_end)
{
    // YYYY-MM-DD, then perhaps T or a blank and HH:MM, then perhaps :SS.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
    int century, year_in, month, day, hour = 0, minute = 0, second = 0;
    if (!two_digits(text, 0, 99, century) || !two_digits(text, 2, 99, year_in) || text[4] != '-'
        || !two_digits(text, 5, 12, month) || text[7] != '-' || !two_digits(text, 8, 31, day) || month < 1 || day < 1)
        return std::nullopt;
    const int year = century * 100 + year_in;
    if (!debit_credit::is_civil_date(year, month, day)) return std::nullopt;
    long long local = days_from_civil(year, month, day) * 86400;
    if (text.size() == 10) return to_its_end ? local + 86399 : local;
    if ((text[10] != 'T' && text[10] != ' ') || !two_digits(text, 11, 23, hour) || text[13] != ':'
        || !two_digits(text, 14, 59, minute))
        return std::nullopt;
    if (text.size() == 19 && (text[16] != ':' || !two_digits(text, 17, 59, second))) return std::nullopt;
    // A time to the minute takes in the whole minute as the end of a period.
    local += hour * 3600 + minute * 60 + second;
    return to_its_end && text.size() == 16 ? local + 59 : local;
}

std::string skipped_text(const ReportFigures& figures)
{
    std::string text;
    if (figures.skipped) {
        text += "Пропущено строк, не похожих на строку результатов: " + std::to_string(figures.skipped) + " (";
        text += figures.skipped > int(figures.first_skipped.size()) ? "первые номера: " : "номера: ";
        for (std::size_t i = 0; i < figures.first_skipped.size(); ++i)
            text += (i ? ", " : "") + std::to_string(figures.first_skipped[i]);
        text += ").\n";
    }
    if (figures.cut_last_line)
        text += "Последняя строка файла не дописана до конца строки и не прочитана (файл, видимо, ещё пишется).\n";
    return text;
}

std::string bin_label(int bin)
{
    return std::to_string(bin * 100 / histogram_bins) + "–" + std::to_string((bin + 1) * 100 / histogram_bins);
}

std::string padded(const std::string& utf8, int width, bool right_aligned)
{
    const int length = int(decode_utf8(utf8).size());
    if (length >= width) return utf8;
    const std::string blanks(std::size_t(width - length), ' ');
    return right_aligned ? blanks + utf8 : utf8 + blanks;
}

std::string wrapped(const std::string& utf8, int width)
{
    std::string out, line;
    int length = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t end = utf8.find(' ', at);
        if (end == std::string::npos) end = utf8.size();
        const std::string word = utf8.substr(at, end - at);
        const int word_length = int(decode_utf8(word).size());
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

std::string discrimination_note()
{
    return "Различение — корреляция между верным ответом на операцию и числом верных ответов на остальные 53 "
           "по законченным проходам (от -1 до 1; чем выше, тем лучше операция отличает сильных от слабых). "
           "Показано, когда законченных проходов не меньше "
         + std::to_string(discrimination_min_drills) + " и ответы на операцию, и остальные результаты различаются.";
}

} // namespace debit_credit
