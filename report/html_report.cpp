/*
 * Builds the whole report as one HTML string with its style sheet and SVG charts inside it.
 * html_report writes the head and the notes on skipped lines, then hands the same output string to
 * one function per section, each of which appends its part from the figures already worked out in
 * ReportFigures. The order of the calls is the order on the page. Plain text has to pass through
 * markup_escaped on its way in, or through html_text where it may hold unprintable characters,
 * since the cell helpers insert their argument as it stands.
 */
#include "report/html_report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "report/report_texts.h"
#include "report/students_csv.h"
#include "terminal/printable.h"

namespace debit_credit {

namespace {

// The body's 180mm is the A4 width of 210mm less the two 15mm margins. The table-header-group rule
// lets a table's heading repeat on each printed page, and break-inside keeps a row or a chart from
// being split between two pages.
constexpr const char* style = R"(@page { size: A4; margin: 15mm; }
body { font-family: sans-serif; font-size: 10pt; color: #000; background: #fff; max-width: 180mm; margin: 8mm auto; }
h1 { font-size: 15pt; margin: 0 0 4pt; }
h2 { font-size: 12pt; margin: 14pt 0 4pt; break-after: avoid; }
p { margin: 2pt 0; }
table { border-collapse: collapse; margin: 4pt 0; }
th, td { border: 1px solid #999; padding: 1pt 4pt; text-align: right; vertical-align: top; }
th { background: #e8e8e8; }
thead { display: table-header-group; }
td.text, th.text { text-align: left; }
tr, svg { break-inside: avoid; }
svg { display: block; margin: 4pt 0; }
.note { font-size: 9pt; color: #333; }
)";

constexpr const char* bar_colour = "#1f5fa8";
constexpr const char* histogram_colour = "#a8601f";

// A coordinate or a length of the charts, as %g writes it (six significant digits, no trailing zeros).
std::string svg_number(double value)
{
    char text[32];
    // %g takes its decimal separator from the C locale in force, while SVG needs a dot, so the
    // program's numeric locale must be one that writes 37.5 and not 37,5.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A cell of a table: a text, aligned left, or a figure, aligned right as every cell is by default.
std::string text_cell(const std::string& html) { return "<td class=\"text\">" + html + "</td>"; }
// The argument is markup already, so text must be escaped before it gets here, and must not be
// escaped again.
std::string figure_cell(const std::string& html) { return "<td>" + html + "</td>"; }

// The group as a whole: the period, the counts, and the figures of the drills the totals use.
void group_figures(std::string& out, const ReportFigures& figures)
{
    for (const std::string& line : group_lines(figures)) out += "<p>" + markup_escaped(line) + "</p>\n";
}

// Ten bars, one for each tenth of the percentage; the fullest is 150 pixels tall.
void histogram(std::string& out, const ReportFigures& figures)
{
    // At least 1, so that the division below is defined even when the bins are all empty. With a
    // fullest bin of 8, a count of 2 gives a bar of 150 * 2 / 8 = 37.5 pixels.
    const int fullest = std::max(1, *std::max_element(figures.histogram.begin(), figures.histogram.end()));
    // These sizes depend on each other: the fullest bar reaches up to 170 - 150 = 20, with its
    // count just above at 17; the tenth bar runs from 44 + 9 * 58 = 566 to 612, inside the 640;
    // the captions at base + 14 and base + 28 end at 198, inside the 200.
    const int width = 640, height = 200, base = 170, left = 44, step = 58, bar = 46;
    out += "<h2>Распределение процентов законченных проходов</h2>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height)
         + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\" role=\"img\" aria-label=\"Гистограмма процентов\">\n";
    out += "<line x1=\"" + std::to_string(left - 4) + "\" y1=\"" + std::to_string(base) + "\" x2=\"" + std::to_string(left + step * 10)
         + "\" y2=\"" + std::to_string(base) + "\" stroke=\"#000\"/>\n";
    for (int bin = 0; bin < histogram_bins; ++bin) {
        const int count = figures.histogram[std::size_t(bin)];
        const double bar_height = 150.0 * count / fullest;
        const int x = left + bin * step;
        // SVG counts y downwards, so a bar that stands on the base line starts at base -
        // bar_height.
        out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + svg_number(base - bar_height) + "\" width=\"" + std::to_string(bar) + "\" height=\""
             + svg_number(bar_height) + "\" fill=\"" + histogram_colour + "\"><title>" + bin_label(bin) + " %: " + std::to_string(count)
             + "</title></rect>\n";
        // An empty bin gets no count above it, but its range is still written below the axis.
        if (count)
            out += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\"" + svg_number(base - bar_height - 3)
                 + "\" font-size=\"10\" text-anchor=\"middle\">" + std::to_string(count) + "</text>\n";
        out += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\"" + std::to_string(base + 14)
             + "\" font-size=\"10\" text-anchor=\"middle\">" + bin_label(bin) + "</text>\n";
    }
    out += "<text x=\"" + std::to_string(left + step * 5) + "\" y=\"" + std::to_string(base + 28)
         + "\" font-size=\"10\" text-anchor=\"middle\">процент правильных ответов</text>\n</svg>\n";
}

// Appends one row per student, in the order figures.students has them. A student can have drills
// without a finished one, so the cells for the time and the wrong answers of the last drill show a
// dash when last_right is unset, and the duration cell does so when there is no median to
// dereference.
void students(std::string& out, const ReportFigures& figures)
{
    out += "<h2>Студенты</h2>\n<table>\n<thead><tr><th class=\"text\">Логин</th><th>Проходов</th><th>Закончено</th>"
           "<th>Лучший, %</th><th>Последний, %</th><th class=\"text\">Когда</th><th>Время</th>"
           "<th class=\"text\">Неверно в последнем</th></tr></thead>\n<tbody>\n";
    for (const StudentFigures& student : figures.students)
        out += "<tr>" + text_cell(html_text(student.login)) + figure_cell(std::to_string(student.drills)) + figure_cell(std::to_string(student.finished))
             + figure_cell(shown_percent(student.best_right)) + figure_cell(shown_percent(student.last_right))
             + text_cell(student.last_right ? clock_text(student.last_ended_local) : "—")
             + figure_cell(student.median_duration_s ? duration_text(*student.median_duration_s) : "—")
             + text_cell(student.last_right ? operation_numbers(student.last_wrong) : "—") + "</tr>\n";
    out += "</tbody>\n</table>\n<p class=\"note\">" + markup_escaped(students_note) + "</p>\n";
}

// The 54 facilities in the order of the operations' numbers.
void facility_chart(std::string& out, const ReportFigures& figures)
{
    // The figures are not in number order, as the table below lists the hardest first, so they are
    // put back by operation number here. Slot 0 stays unused, which lets the number itself be the
    // index.
    std::vector<double> facility(operation_count + 1);
    for (const OperationFigures& op : figures.operations) facility[std::size_t(op.number)] = op.facility;
    const int width = facility_chart_width, base = facility_chart_base;
    // The height is base + 34 to leave room under the axis for the operation numbers at base + 13
    // and the caption at base + 28.
    out += "<h2>Решаемость операций</h2>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(base + 34)
         + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(base + 34)
         + "\" role=\"img\" aria-label=\"Решаемость операций, в процентах\">\n";
    const int right_end = facility_chart_left + operation_count * facility_bar_step;
    // Three guide lines: 0 % falls on the base line and is drawn black as the axis; 50 % and 100 %
    // lie half and the full chart height above it, in grey.
    for (int percent : {0, 50, 100}) {
        const int y = base - percent * facility_chart_height / 100;
        out += "<line x1=\"" + std::to_string(facility_chart_left - 4) + "\" y1=\"" + std::to_string(y) + "\" x2=\""
             + std::to_string(right_end) + "\" y2=\"" + std::to_string(y) + "\" stroke=\"" + (percent ? "#ccc" : "#000")
             + "\"/>\n<text x=\"" + std::to_string(facility_chart_left - 8) + "\" y=\"" + std::to_string(y + 4)
             + "\" font-size=\"10\" text-anchor=\"end\">" + std::to_string(percent) + " %</text>\n";
    }
    for (OperationNumber n = 1; n <= operation_count; ++n) {
        // The facility is a percentage already, so it scales directly: 100 gives a bar of the full
        // chart height, level with the top guide line.
        const double bar_height = facility[std::size_t(n)] * facility_chart_height / 100;
        const int x = facility_chart_left + (n - 1) * facility_bar_step;
        out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + svg_number(base - bar_height) + "\" width=\"" + std::to_string(facility_bar_width)
             + "\" height=\"" + svg_number(bar_height) + "\" fill=\"" + bar_colour + "\"><title>" + std::to_string(n) + ": "
             + shown_figure(facility[std::size_t(n)], 0) + " %</title></rect>\n";
        // Numbers go under bars 1, 5, 10 and so on up to 50, and under the last, 54; the title
        // inside each bar names its operation in any case.
        if (n == 1 || n % 5 == 0 || n == operation_count)
            out += "<text x=\"" + std::to_string(x + facility_bar_width / 2) + "\" y=\"" + std::to_string(base + 13)
                 + "\" font-size=\"9\" text-anchor=\"middle\">" + std::to_string(n) + "</text>\n";
    }
    out += "<text x=\"" + std::to_string((facility_chart_left + right_end) / 2) + "\" y=\"" + std::to_string(base + 28)
         + "\" font-size=\"10\" text-anchor=\"middle\">номер операции</text>\n</svg>\n";
}

// Appends the table of operations. The rows come in the order of figures.operations and nothing is
// sorted here, so the heading's promise of the hardest first rests on how that list was filled.
void operations(std::string& out, const ReportFigures& figures)
{
    out += "<h2>Операции, сначала самые трудные</h2>\n<p class=\"note\">" + markup_escaped(finished_only_note)
         + " Законченных проходов: " + std::to_string(figures.finished) + ".</p>\n";
    out += "<table>\n<thead><tr><th>№</th><th class=\"text\">Сторона</th><th class=\"text\">Операция</th><th>Неверно</th>"
           "<th>Решаемость, %</th><th>Различающая способность</th></tr></thead>\n<tbody>\n";
    for (const OperationFigures& op : figures.operations)
        out += "<tr>" + figure_cell(std::to_string(op.number)) + text_cell(side_name(op.number))
             + text_cell(markup_escaped(operation_text(op.number))) + figure_cell(std::to_string(op.wrong))
             + figure_cell(shown_figure(op.facility, 0)) + figure_cell(discrimination_text(op.discrimination))
             + "</tr>\n";
    out += "</tbody>\n</table>\n<p class=\"note\">" + markup_escaped("Различающая способность: " + discrimination_note(figures)) + "</p>\n";
}

} // namespace

// Replaces the five characters that mean something in markup, so the result fits both element text
// and a quoted attribute. It works byte by byte, which leaves UTF-8 whole, because the bytes of a
// multi-byte character are all above the ASCII range. It is to be applied once: a second pass
// would turn &lt; into &amp;lt;.
std::string markup_escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Escaping comes last, so that it also covers whatever printable puts in place of the characters
// it rewrites.
std::string html_text(std::string_view text) { return markup_escaped(printable(text)); }

// Assembles the page in reading order and returns early, with the document closed, when there are
// no drills. Sections that need finished drills are left out when there are none, while the
// students' table is written in either case, since it also counts unfinished drills.
std::string html_report(const ReportFigures& figures, const std::string& source, const std::string& selection)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>Отчёт по результатам: "
                    + html_text(source) + "</title>\n<style>\n" + style + "</style>\n</head>\n<body>\n";
    out += "<h1>Отчёт по результатам</h1>\n<p>Файл: " + html_text(source) + "</p>\n";
    // The selection is already in printable form.
    if (!selection.empty()) out += "<p>Отбор: " + markup_escaped(selection) + "</p>\n";
    const std::string skipped = skipped_text(figures);
    // Each line becomes a paragraph: "a\nb\n" gives two, and an empty text gives none. Text after
    // the last line feed would not be written, so skipped_text has to end its last line with one
    // too.
    for (std::size_t from = 0, end; (end = skipped.find('\n', from)) != std::string::npos; from = end + 1)
        out += "<p>" + markup_escaped(skipped.substr(from, end - from)) + "</p>\n";
    // Tested after the skipped lines are written, so a report without drills still tells what was
    // left out of it.
    if (!figures.drills) return out + "<p>Проходов нет.</p>\n</body>\n</html>\n";
    group_figures(out, figures);
    if (figures.finished) histogram(out, figures);
    students(out, figures);
    if (figures.finished) {
        facility_chart(out, figures);
        operations(out, figures);
    } else {
        out += "<p>Законченных проходов нет: статистики по операциям нет.</p>\n";
    }
    return out + "</body>\n</html>\n";
}

} // namespace debit_credit
