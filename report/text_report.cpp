#include "report/text_report.h"

#include <algorithm>

#include "report/report_texts.h"
#include "report/students_csv.h"
#include "terminal/printable.h"

namespace debit_credit {

namespace {

constexpr int histogram_width = 40;  // '#' for the fullest bin
constexpr int login_width = 14;
constexpr int text_width = 36;        // characters of an operation's text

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

void students(std::string& out, const ReportFigures& figures)
{
    out += "\nСТУДЕНТЫ\n";
    out += left_aligned("Логин", login_width) + " Проходов Закончено  Лучший Последний  Когда              Время\n";
    for (const StudentFigures& student : figures.students) {
        out += left_aligned(printable(student.login), login_width) + " " + right_aligned(std::to_string(student.drills), 8) + " "
             + right_aligned(std::to_string(student.finished), 9) + " " + right_aligned(shown_percent(student.best_right), 7) + " "
             + right_aligned(shown_percent(student.last_right), 9) + "  "
             + left_aligned(student.last_right ? clock_text(student.last_ended_local) : "—", 16) + " "
             + right_aligned(student.median_duration_s ? duration_text(*student.median_duration_s) : "—", 7) + "\n";
        if (student.last_wrong) {
            const std::string missed = wrapped("неверно в последнем: " + operation_numbers(student.last_wrong), 74);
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
