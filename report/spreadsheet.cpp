/*
 * Builds a workbook of three sheets with libxlsxwriter from figures already worked out.
 * write_spreadsheet creates the book and its formats, has each sheet function fill one sheet row
 * by row, and closes the book, which is when the file is written. Each sheet starts with
 * new_sheet, which takes row 0 for the titles, so data begins at row 1. Cells go through
 * put_string and put_number, which leave a cell blank when there is nothing to show.
 */
#include "report/spreadsheet.h"

#include <cerrno>
#include <charconv>
#include <optional>

#include <xlsxwriter.h>

#include "report/report_texts.h"
#include "report/students_csv.h"
#include "terminal/printable.h"

namespace debit_credit {

namespace {

// The formats belong to the workbook and are freed when it is closed, so they serve only that one
// book and only until then.
struct Formats {
    lxw_format *header, *count, *percent, *clock;  // count: whole numbers; percent: two decimals
};

// A figure as the text report and the page show it, as a number: the same rounding.
double shown_number(double value, int decimals)
{
    // Rounds by way of the shown text, so a cell cannot differ from the other reports by a last
    // digit: 66.666 at two decimals becomes "66.67" and then the number 66.67. from_chars ignores
    // the locale and stops at a comma, so the text must have a decimal point; a text that is no
    // number gives 0.
    const std::string text = shown_figure(value, decimals);
    double number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

// A wall clock (RecordedDrill::ended_local) as a spreadsheet's date: days since 1899-12-30.
double spreadsheet_date(long long local) { return double(local) / 86400 + 25569; }

// Texts from the results file are written only as strings, so a login such as "=1+1" stays text; control
// characters and malformed UTF-8, which the file format cannot hold, escaped as the text report does.
void put_string(lxw_worksheet* sheet, int row, int column, const std::string& text)
{
    if (!text.empty()) worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), printable(text).c_str(), nullptr);
}

// An empty value leaves the cell blank instead of writing 0, so a figure that could not be worked
// out is not mistaken for a result of zero.
void put_number(lxw_worksheet* sheet, int row, int column, const std::optional<double>& value, lxw_format* format)
{
    if (value) worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), *value, format);
}

// The sheet's header row, frozen, and its columns' widths in characters.
lxw_worksheet* new_sheet(lxw_workbook* book, const char* name, const Formats& formats,
                         std::initializer_list<std::pair<const char*, double>> columns)
{
    lxw_worksheet* sheet = workbook_add_worksheet(book, name);
    int column = 0;
    // The order of the pairs is the order of the columns, and the sheet functions write to them by
    // index: moving a pair means changing those indices too.
    for (const auto& [title, width] : columns) {
        worksheet_write_string(sheet, 0, lxw_col_t(column), title, formats.header);
        worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
        ++column;
    }
    // Row 1 is the first that scrolls, so the titles in row 0 stay in sight; 0 columns are frozen.
    worksheet_freeze_panes(sheet, 1, 0);
    return sheet;
}

std::optional<double> percent_number(const std::optional<double>& value)
{
    return value ? std::optional(shown_number(*value, 2)) : std::nullopt;
}

void group_sheet(lxw_workbook* book, const Formats& formats, const ReportFigures& f, const std::string& sources,
                 const std::string& selection)
{
    lxw_worksheet* sheet = new_sheet(book, "Группа", formats, {{"Показатель", 48}, {"Значение", 24}});
    int row = 1;
    // Both lambdas share `row` and step it after the second cell, so a name and its value stay on
    // one row and a line left out by an `if` leaves no gap.
    const auto text_row = [&](const char* name, const std::string& text) {
        put_string(sheet, row, 0, name);
        put_string(sheet, row++, 1, text);
    };
    const auto number_row = [&](const std::string& name, const std::optional<double>& value, lxw_format* format) {
        put_string(sheet, row, 0, name);
        put_number(sheet, row++, 1, value, format);
    };
    text_row("Файлы результатов", sources);
    if (!selection.empty()) text_row("Отбор", selection);
    // 25569 is the days from 1899-12-30 to 1970-01-01, and the fraction is the time of day: a
    // local time of 43200 seconds gives 25569.5, noon on 1970-01-01. The clock format makes it
    // show as a date.
    if (f.first_local) number_row("Начало периода", spreadsheet_date(*f.first_local), formats.clock);
    if (f.last_local) number_row("Конец периода", spreadsheet_date(*f.last_local), formats.clock);
    number_row("Студентов", double(f.students.size()), formats.count);
    number_row("Проходов", f.drills, formats.count);
    number_row("Закончено", f.finished, formats.count);
    number_row("Выход по Esc", f.quit, formats.count);
    number_row("Прервано", f.broken_off, formats.count);
    if (f.skipped) number_row("Пропущено строк", f.skipped, formats.count);
    if (f.duplicates) number_row("Повторяющихся строк (учтены один раз)", double(f.duplicates), formats.count);
    text_row("Для итогов", attempts_text(f.attempts));
    number_row("Законченных проходов для итогов", double(f.used), formats.count);
    number_row("Медиана, %", percent_number(f.median_percent), formats.percent);
    number_row("Среднее, %", percent_number(f.mean_percent), formats.percent);
    number_row("Стандартное отклонение, %", percent_number(f.spread_percent), formats.percent);
    // Not a percentage: the format is borrowed for its two decimals, and the pattern "0.00" adds
    // no sign.
    number_row("Надёжность теста (KR-20)", f.kr20 ? std::optional(shown_number(*f.kr20, 2)) : std::nullopt, formats.percent);
    number_row("N для KR-20", double(f.used), formats.count);
    number_row("Проходов для различающей способности", double(f.discrimination_drills), formats.count);
    for (int bin = 0; bin < histogram_bins; ++bin)
        number_row("Законченных проходов с процентом " + bin_label(bin) + " %", f.histogram[std::size_t(bin)], formats.count);
    text_row("Студенты", students_note);
    text_row("Операции", finished_only_note);
    text_row("Различающая способность", discrimination_note(f));
}

void students_sheet(lxw_workbook* book, const Formats& formats, const ReportFigures& f)
{
    // The columns of the CSV table.
    lxw_worksheet* sheet = new_sheet(book, "Студенты", formats,
                                     {{"Логин", 20}, {"Проходов", 10}, {"Закончено", 11}, {"Лучший, %", 11},
                                      {"Последний, %", 14}, {"Когда", 17}, {"Время, с", 10}, {"Неверно в последнем", 40}});
    int row = 1;
    for (const StudentFigures& s : f.students) {
        put_string(sheet, row, 0, s.login);
        put_number(sheet, row, 1, s.drills, formats.count);
        put_number(sheet, row, 2, s.finished, formats.count);
        // last_right stands for a finished drill and guards the whole block, best_right included,
        // which must therefore be set whenever last_right is. Without one, columns 3, 4, 5 and 7
        // stay blank.
        if (s.last_right) {
            put_number(sheet, row, 3, shown_number(percent_of(*s.best_right), 2), formats.percent);
            put_number(sheet, row, 4, shown_number(percent_of(*s.last_right), 2), formats.percent);
            put_number(sheet, row, 5, spreadsheet_date(s.last_ended_local), formats.clock);
            put_string(sheet, row, 7, operation_numbers(s.last_wrong));
        }
        // Tested by itself, as the median time is a separate optional.
        if (s.median_duration_s) put_number(sheet, row, 6, double(*s.median_duration_s), formats.count);
        ++row;
    }
    // `row` is one past the last student: three students leave it at 4, and the filter covers rows
    // 0 to 3. With no students there is only the header, and no filter is set.
    if (row > 1) worksheet_autofilter(sheet, 0, 0, lxw_row_t(row - 1), 7);
}

void operations_sheet(lxw_workbook* book, const Formats& formats, const ReportFigures& f)
{
    lxw_worksheet* sheet = new_sheet(book, "Операции", formats,
                                     {{"№", 5}, {"Сторона", 9}, {"Операция", 90}, {"Неверно", 9}, {"Решаемость, %", 15},
                                      {"Различающая способность", 25}});
    // Hardest first, as the reports have them; without finished drills, the operations alone in their order.
    int row = 1;
    // Fills the three columns that need no results and leaves `row` alone; each of the two loops
    // below steps it itself.
    const auto operation_row = [&](OperationNumber n) {
        put_number(sheet, row, 0, n, formats.count);
        put_string(sheet, row, 1, side_name(n));
        put_string(sheet, row, 2, operation_text(n));
    };
    for (const OperationFigures& op : f.operations) {
        operation_row(op.number);
        put_number(sheet, row, 3, op.wrong, formats.count);
        // No decimals, as in the text report, so the whole-number format fits although this is a
        // percentage.
        put_number(sheet, row, 4, shown_number(op.facility, 0), formats.count);
        if (op.discrimination) put_number(sheet, row, 5, shown_number(*op.discrimination, 2), formats.percent);
        ++row;
    }
    // Runs only when the loop above wrote nothing, so `row` is still 1; the result columns stay
    // blank.
    if (f.operations.empty())
        for (OperationNumber n = 1; n <= operation_count; ++n, ++row) operation_row(n);
    worksheet_autofilter(sheet, 0, 0, lxw_row_t(row - 1), 5);
}

lxw_format* number_format(lxw_workbook* book, const char* pattern)
{
    lxw_format* format = workbook_add_format(book);
    format_set_num_format(format, pattern);
    return format;
}

} // namespace

// Returns an errno value so that the caller can word the failure as it does for the other outputs.
int write_spreadsheet(const std::string& name, const ReportFigures& figures, const std::string& sources,
                      const std::string& selection)
{
    lxw_workbook* book = workbook_new(name.c_str());
    if (!book) return ENOMEM;
    // The order must follow the members of Formats: header, count, percent, clock. The header gets
    // no number pattern, only bold below.
    Formats formats{workbook_add_format(book), number_format(book, "0"), number_format(book, "0.00"),
                    number_format(book, "yyyy-mm-dd hh:mm")};
    format_set_bold(formats.header);
    group_sheet(book, formats, figures, sources, selection);
    students_sheet(book, formats, figures);
    operations_sheet(book, formats, figures);
    // Closing does the writing, so this is where a full disk or a bad path shows; errno is cleared
    // first so that what it holds afterwards comes from the close.
    errno = 0;
    const lxw_error error = workbook_close(book);
    if (error == LXW_NO_ERROR) return 0;
    // Told apart by the library's own code, without relying on errno; other failures give errno,
    // or EIO where it was not set.
    if (error == LXW_ERROR_MEMORY_MALLOC_FAILED) return ENOMEM;
    return errno ? errno : EIO;
}

} // namespace debit_credit
