/*
 * Builds the students table as one CSV string, a header and then a row for each student in the
 * order of the figures. operation_numbers supplies the last column, and the spreadsheet and the
 * text report use it too.
 */
#include "report/students_csv.h"

#include "quiz/results_line.h"
#include "report/report_texts.h"

namespace debit_credit {

std::string operation_numbers(std::uint64_t wrong)
{
    std::string out;
    // Shifts bit n - 1 down to test it: 5, binary 101, gives "1 3", and 0 gives an empty string.
    for (OperationNumber n = 1; n <= operation_count; ++n)
        if (wrong >> (n - 1) & 1) out += (out.empty() ? "" : " ") + std::to_string(n);
    return out;
}

std::string students_csv(const ReportFigures& figures)
{
    std::string out = "\xEF\xBB\xBF";
    const char* header[] = {"Логин", "Проходов", "Закончено", "Лучший, %", "Последний, %", "Когда", "Время, с",
                            "Неверно в последнем"};
    // Compares pointers, not texts, to find the first title, which takes no comma before it.
    for (const char* name : header) out += (name == header[0] ? "" : ",") + csv_field(name);
    out += "\r\n";
    for (const StudentFigures& student : figures.students) {
        const bool finished_one = student.last_right.has_value();
        // The order must match the header. A figure that is not there becomes an empty field,
        // never a missing one, so the later columns keep their places.
        const std::string fields[] = {
            csv_field(student.login),
            std::to_string(student.drills),
            std::to_string(student.finished),
            finished_one ? percentage_text(*student.best_right) : "",
            finished_one ? percentage_text(*student.last_right) : "",
            finished_one ? clock_text(student.last_ended_local) : "",
            student.median_duration_s ? std::to_string(*student.median_duration_s) : "",
            finished_one ? operation_numbers(student.last_wrong) : "",
        };
        for (const std::string& field : fields) out += (&field == fields ? "" : ",") + field;
        out += "\r\n";
    }
    return out;
}

} // namespace debit_credit
