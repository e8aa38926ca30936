#include "report/text_report.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "report/report_texts.h"
#include "report/students_csv.h"
#include "terminal/printable.h"

namespace debit_credit {

namespace {

constexpr int histogram_width = 40;  // '#' for the fullest bin
constexpr int login_width = 14;
constexpr int text_width = 36;        // characters of an operation's text
constexpr int missed_width = 74;      // characters of a line of a student's missed operations

// The group as a whole: the period, the counts, and the figures of the drills the totals use.
void group_figures(std::string& out, const ReportFigures& figures)
{
    for (const std::string& line : group_lines(figures)) out += line + "\n";
}

// One row of marks a tenth of the percentage, the fullest histogram_width long.
void histogram(std::string& out, const ReportFigures& figures)
{
    out += "Распределение процентов законченных проходов:\n";
    const int fullest = *std::max_element(figures.histogram.begin(), figures.histogram.end());
    for (int bin = 0; bin < histogram_bins; ++bin) {
        const int count = figures.histogram[std::size_t(bin)];
        // Any drill at all gets at least one mark, so a bin with one is never shown empty.
        const int marks = count ? std::max(1, (count * histogram_width + fullest / 2) / fullest) : 0;
        out += "  " + right_aligned(bin_label(bin), 6) + " % |" + std::string(std::size_t(marks), '#')
             + (count ? " " + std::to_string(count) : "") + "\n";
    }
}

void append_number(std::string& out, int value, int width)
{
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    append_right_aligned(out, std::string_view(text, std::size_t(end - text)), width);
}

// A login as the terminal may show it: most are plain ASCII, which needs no escaping.
void append_login(std::string& out, const std::string& login, int width)
{
    const bool plain = std::all_of(login.begin(), login.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (plain)
        append_left_aligned(out, login, width);
    else
        append_left_aligned(out, printable(login), width);
}

// The percentage of right answers, worked out once for each of the few scores there are.
void append_percent(std::string& out, const std::optional<int>& right, int width)
{
    static const std::vector<std::string> shown = [] {
        std::vector<std::string> texts;
        for (int r = 0; r <= operation_count; ++r) texts.push_back(shown_percent(r));
        return texts;
    }();
    if (right && *right >= 0 && *right <= operation_count)
        append_right_aligned(out, shown[std::size_t(*right)], width);
    else
        append_right_aligned(out, shown_percent(right), width);
}

void students(std::string& out, const ReportFigures& figures)
{
    out += "\nСТУДЕНТЫ\n";
    out += left_aligned("Логин", login_width) + " Проходов Закончено  Лучший Последний  Когда              Время\n";
    out.reserve(out.size() + figures.students.size() * 160);  // a row and most lines of missed operations
    std::string missed_line;
    for (const StudentFigures& student : figures.students) {
        append_login(out, student.login, login_width);
        out += ' ';
        append_number(out, student.drills, 8);
        out += ' ';
        append_number(out, student.finished, 9);
        out += ' ';
        append_percent(out, student.best_right, 7);
        out += ' ';
        append_percent(out, student.last_right, 9);
        out += "  ";
        append_left_aligned(out, student.last_right ? clock_text(student.last_ended_local) : "—", 16);
        out += ' ';
        append_right_aligned(out, student.median_duration_s ? duration_text(*student.median_duration_s) : "—", 7);
        out += '\n';
        if (student.last_wrong) {
            // Most such lines fit in one: then they are as wrapped would leave them, without its words.
            std::string& line = missed_line;
            line.assign("неверно в последнем:");
            for (int n = 1; n <= operation_count; ++n) {
                if (!(student.last_wrong >> (n - 1) & 1)) continue;
                char number[4];
                line += ' ';
                line.append(number, std::size_t(std::to_chars(number, number + sizeof number, n).ptr - number));
            }
            if (characters_in(line) <= missed_width) {
                out += "    ";
                out += line;
                out += '\n';
                continue;
            }
            const std::string missed = wrapped("неверно в последнем: " + operation_numbers(student.last_wrong), missed_width);
            for (std::size_t from = 0, end; (end = missed.find('\n', from)) != std::string::npos; from = end + 1)
                out += "    " + missed.substr(from, end + 1 - from);
        }
    }
    out += wrapped(students_note, 78);
}

void operations(std::string& out, const ReportFigures& figures)
{
    out += "\nОПЕРАЦИИ, сначала самые трудные (законченных проходов: " + std::to_string(figures.finished) + ")\n";
    out += std::string(finished_only_note) + "\n";
    out += " №  Сторона  " + left_aligned("Операция", text_width) + " Неверно Решаемость Разл.спос.\n";
    for (const OperationFigures& op : figures.operations) {
        const std::string facility = shown_figure(op.facility, 0) + " %";
        out += right_aligned(std::to_string(op.number), 2) + "  " + left_aligned(side_name(op.number), 7) + "  "
             + left_aligned(operation_abridged(op.number, text_width), text_width) + " " + right_aligned(std::to_string(op.wrong), 7)
             + " " + right_aligned(facility, 10) + " " + right_aligned(discrimination_text(op.discrimination), 10) + "\n";
    }
    out += wrapped("Разл.спос. — различающая способность: " + discrimination_note(figures), 78);
}

} // namespace

std::string text_report(const ReportFigures& figures, const std::string& source, const std::string& selection)
{
    std::string out = "ОТЧЁТ ПО РЕЗУЛЬТАТАМ: " + printable(source) + "\n";
    if (!selection.empty()) out += "Отбор: " + selection + "\n";
    out += skipped_text(figures);
    if (!figures.drills) return out + "Проходов нет.\n";
    group_figures(out, figures);
    if (figures.median_percent) histogram(out, figures);
    students(out, figures);
    if (figures.finished)
        operations(out, figures);
    else
        out += "\nЗаконченных проходов нет: статистики по операциям нет.\n";
    return out;
}

} // namespace debit_credit
