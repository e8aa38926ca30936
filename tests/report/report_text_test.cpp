// The report as text: what the instructor reads on standard output.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/report_figures.h"
#include "report/report_texts.h"
#include "report/results_reader.h"
#include "report/text_report.h"
#include "terminal/utf8.h"
#include "tests/support/report_fixtures.h"

namespace debit_credit {

namespace {

// Splits at each '\n' and keeps empty lines as empty strings. Text after the last '\n' is dropped,
// so "a\nb" gives only "a".
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// Compares whole lines, blanks included, so a table row matches only when its columns are aligned
// exactly as expected.
bool has_line(const std::string& text, const std::string& line)
{
    for (const std::string& l : lines_of(text))
        if (l == line) return true;
    return false;
}

// Takes the text of a results file through the reader, the figures and the layout in turn. The
// bank is loaded first, as the report quotes the operations' texts.
std::string report_of(const std::string& file_text, const ReportFilter& filter = {})
{
    load_bank();
    return text_report(report_figures(read_results(file_text), filter), "итоги.csv", "");
}

TEST(TextReport, TheMorning)
{
    const std::string text = report_of(morning);
    // The median is that of 45, 50, 52, 54 right: 51 of 54, 94.44 %. 100 % falls into the last bar
    // together with 92.59 and 96.30. The longest bar has 40 marks for 3 drills, so one drill gets
    // 40 / 3, cut to 13. Operation 1, wrong in 3 of 4 finished drills, was solved in 25 %.
    for (const char* line : {
             "ОТЧЁТ ПО РЕЗУЛЬТАТАМ: итоги.csv",
             "Период: 2026-12-22 08:55 — 2026-12-22 10:00",
             "Студентов: 3",
             "Проходов: 6 (закончено 4, выход по Esc 1, прервано 1)",
             "Для итогов: все законченные проходы (--attempts all), 4",
             "Медиана процента правильных ответов законченных проходов: 94.44",
             // 45, 50, 52, 54 right: mean 50.25 (93.06 %); squared deviations 27.5625 + 0.0625 + 3.0625 +
             // 14.0625 = 44.75, over n - 1 = 3: 14.917, its root 3.862 right answers, 7.15 %.
             "Среднее: 93.06, стандартное отклонение: 7.15",
             "    0–10 % |",
             "   80–90 % |############# 1",
             "  90–100 % |######################################## 3",
             "Логин          Проходов Закончено  Лучший Последний  Когда              Время",
             "ivanov                3         2   96.30     96.30  2026-12-22 09:40    5:50",
             "    неверно в последнем: 1 2",
             "petrov                2         2  100.00     83.33  2026-12-22 09:50    2:30",
             "    неверно в последнем: 1 2 3 4 5 6 7 8 9",
             "sidorov               1         0       —         —  —                      —",
             "ОПЕРАЦИИ, сначала самые трудные (законченных проходов: 4)",
             " №  Сторона  Операция                             Неверно Решаемость Разл.спос.",
             " 1  Дебет    Оплачены счета...из кассы (счет 60)        3       25 %          —",
             " 9  Дебет    Выплачена из кассы...плата (счет 70)       1       75 %          —",
             "27  Кредит   Взят кредит в  банке (счет 92)             0      100 %          —",
             "54  Кредит   Акцептован сче...ценностей (счет 60)       0      100 %          —",
         })
        EXPECT_TRUE(has_line(text, line)) << line << "\n" << text;
    // With no line skipped, the note about skipped lines must be missing altogether, not say 0.
    EXPECT_EQ(text.find("Пропущено"), std::string::npos);
    // Hardest first: 1 before 3 before 5 before 10.
    EXPECT_LT(text.find("\n 1  Дебет"), text.find("\n 3  Дебет"));
    // The '\n' ties each search to the start of a row, and the padded number keeps 3 from matching
    // inside 13.
    EXPECT_LT(text.find("\n 3  Дебет"), text.find("\n 5  Дебет"));
    EXPECT_LT(text.find("\n 5  Дебет"), text.find("\n10  Дебет"));
    // The blank after 30 keeps a longer number, such as 300, from matching.
    EXPECT_NE(text.find("не меньше 30 "), std::string::npos) << "the rule is stated";
    for (const std::string& line : lines_of(text)) EXPECT_FALSE(line.starts_with("—")) << "a line begins with a dash";
    // The width is counted in code points, not bytes: a Cyrillic letter takes two bytes in UTF-8,
    // so a line that fits 80 columns may be almost 160 bytes long.
    for (const std::string& line : lines_of(text)) EXPECT_LE(decode_utf8(line).size(), 80u) << line;
}

TEST(TextReport, NoDrills)
{
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {"an empty file", "", {"ОТЧЁТ ПО РЕЗУЛЬТАТАМ: итоги.csv", "Проходов нет."}},
        {"only the header", header, {"ОТЧЁТ ПО РЕЗУЛЬТАТАМ: итоги.csv", "Проходов нет."}},
        {"only bad lines, the last one cut", header + "1,2,3\r\nx\r\n2026-12",
         {"ОТЧЁТ ПО РЕЗУЛЬТАТАМ: итоги.csv", "Пропущено строк, не похожих на строку результатов: 2 (номера: 2, 3).",
          "Последняя строка файла не дописана до конца строки и не прочитана (файл, видимо, ещё пишется).",
          "Проходов нет."}},
    };
    // The whole list is compared, so any further line, such as an empty table, fails the test.
    for (const auto& c : cases) EXPECT_EQ(lines_of(report_of(c.file)), c.lines) << c.name;

    // One right answer, then Esc: 1 of all 54 is 1.85 %. The drill counts as a drill, but gives no
    // median and no statistics of operations.
    const std::string unfinished = report_of(header + "2026-12-22T09:30:00+03:00,a,h,quit,1,1,1.85,5,\r\n");
    EXPECT_TRUE(has_line(unfinished, "Законченных проходов нет: статистики по операциям нет.")) << unfinished;
    EXPECT_EQ(unfinished.find("Медиана"), std::string::npos);
    // The student still gets a row, with dashes for best, last, date and time, as these come from
    // finished drills.
    EXPECT_TRUE(has_line(unfinished, "a                     1         0       —         —  —                      —"))
        << unfinished;
}

TEST(TextReport, SkippedLinesNamed)
{
    std::string file = header;
    for (int i = 0; i < 7; ++i) file += "bad\r\n" + finished_line("09:00:00", "a", {});
    EXPECT_TRUE(has_line(report_of(file), "Пропущено строк, не похожих на строку результатов: 7 (первые номера: 2, 4, 6, 8, 10)."))
        << report_of(file);
}

TEST(TextReport, NamesFromTheFileCannotActOnTheTerminal)
{
    // Written as the program writes them: escaped, and a formula's first character behind an apostrophe.
    const std::string file = header + finished_line("09:00:00", "\\e]0;x\\x07\\\\", {}) + finished_line("09:01:00", "'=1+2", {})
                           + finished_line("09:02:00", "\"a,b\"", {});
    const std::string text = report_of(file);
    // The reader turns the escapes back into Esc, BEL and one backslash; the report then writes
    // the two control characters as escapes again, and the backslash single.
    EXPECT_TRUE(has_line(text, "\\e]0;x\\x07\\           1         1  100.00    100.00  2026-12-22 09:00    5:00")) << text;
    // The apostrophe guards the field in the file only and is no part of the login.
    EXPECT_TRUE(has_line(text, "=1+2                  1         1  100.00    100.00  2026-12-22 09:01    5:00")) << text;
    EXPECT_TRUE(has_line(text, "a,b                   1         1  100.00    100.00  2026-12-22 09:02    5:00")) << text;
    // Where char is signed, the bytes of Cyrillic letters are negative; without c >= 0 they would
    // count as control characters.
    for (char c : text) EXPECT_FALSE((c >= 0 && c < 0x20 && c != '\n') || c == 0x7f) << "a raw control character";
    // The login selected is the name as it was, before escaping.
    const std::string one = report_of(file, {std::nullopt, std::nullopt, std::string("\x1b]0;x\x07\\")});
    // The filter holds the raw Esc and BEL and still finds one student of the three, so it is
    // compared with the login as read, not as printed.
    EXPECT_TRUE(has_line(one, "Студентов: 1")) << one;
}

// An end bound takes in the whole of the last unit given: a date runs to its second 86399, a
// minute to its second 59. With seconds given there is nothing to fill. Dates that do not exist,
// hour 24 and shortened fields give no bound.
TEST(ReportTexts, PeriodBounds)
{
    const long long day = days_from_civil(2026, 12, 22) * 86400;
    const struct {
        const char* text;
        PeriodEdge edge;
        std::optional<long long> bound;
    } cases[] = {
        {"2026-12-22", PeriodEdge::start, day},
        {"2026-12-22", PeriodEdge::end, day + 86399},
        {"2026-12-22T09:30", PeriodEdge::start, day + 9 * 3600 + 30 * 60},
        {"2026-12-22 09:30", PeriodEdge::end, day + 9 * 3600 + 30 * 60 + 59},
        {"2026-12-22T09:30:15", PeriodEdge::end, day + 9 * 3600 + 30 * 60 + 15},
        {"2024-02-29", PeriodEdge::start, days_from_civil(2024, 2, 29) * 86400},
        {"2026-02-29", PeriodEdge::start, std::nullopt},
        {"2026-12-32", PeriodEdge::start, std::nullopt},
        {"2026-13-01", PeriodEdge::start, std::nullopt},
        {"2026-00-10", PeriodEdge::start, std::nullopt},
        {"22.12.2026", PeriodEdge::start, std::nullopt},
        {"2026-12-22T24:00", PeriodEdge::start, std::nullopt},
        {"2026-12-22T09:60", PeriodEdge::start, std::nullopt},
        {"2026-12-22T09", PeriodEdge::start, std::nullopt},
        {"2026-12-2", PeriodEdge::start, std::nullopt},
        {"", PeriodEdge::start, std::nullopt},
    };
    // The edge is printed too, since the same date stands in the table once as a start and once as
    // an end.
    for (const auto& c : cases) EXPECT_EQ(period_bound(c.text, c.edge), c.bound) << c.text << " " << int(c.edge);
}

TEST(ReportTexts, TimesAndNumbers)
{
    load_bank();
    // Seconds are cut, not rounded: 09:05:59 stays 09:05.
    EXPECT_EQ(clock_text(days_from_civil(2026, 12, 22) * 86400 + 9 * 3600 + 5 * 60 + 59), "2026-12-22 09:05");
    // This is -3600 seconds. Division that rounds toward zero would put it on 1970-01-01.
    EXPECT_EQ(clock_text(days_from_civil(1969, 12, 31) * 86400 + 23 * 3600), "1969-12-31 23:00");
    EXPECT_EQ(clock_text(days_from_civil(2000, 2, 29) * 86400), "2000-02-29 00:00");
    EXPECT_EQ(duration_text(0), "0:00");
    EXPECT_EQ(duration_text(307), "5:07");
    // 3723 = 3600 + 2 * 60 + 3. Minutes get two digits once there is an hour in front.
    EXPECT_EQ(duration_text(3723), "1:02:03");
    EXPECT_EQ(discrimination_text(std::nullopt), "—");
    EXPECT_EQ(discrimination_text(0.48795), "0.49");
    // Rounding gives a negative zero here, and its sign must not be printed.
    EXPECT_EQ(discrimination_text(-0.001), "0.00");
    EXPECT_EQ(discrimination_text(-0.25), "-0.25");
    // The text is shorter than 40, so it comes back whole, with its double blank kept.
    EXPECT_EQ(operation_start(27, 40), "Взят кредит в  банке (счет 92)");
    // The dots count toward the width: 7 letters and 3 dots make 10.
    EXPECT_EQ(operation_start(1, 10), "Оплачен...");
    // "один два" would need 8 columns, so the line breaks there; "два три" fills 7 exactly and
    // stays together.
    EXPECT_EQ(wrapped("один два три", 7), "один\nдва три\n");
}

} // namespace

} // namespace debit_credit
