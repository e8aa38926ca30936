#include "report/students_csv.h"

#include "quiz/results_line.h"
#include "report/report_texts.h"

namespace debit_credit {

std::string operation_numbers(std::uint64_t wrong)
{
    std::string out;
    for (OperationNumber n = 1; n <= operation_count; ++n)
        if (wrong >> (n - 1) & 1) out += (out.empty() ? "" : " ") + std::to_string(n);
    return out;
}

std::string students_csv(const ReportFigures& figures)
{
    std::string out = "\xEF\xBB\xBF";
    const char* header[] = {"Логин", "Проходов", "Закончено", "Лучший, %", "Последний, %", "Когда", "Время, с",
                            "Неверно в последнем"};
    for (const char* name : header) out += (name == header[0] ? "" : ",") + csv_field(name);
    out += "\r\n";
    for (const StudentFigures& s : figures.students) {
        const bool any = s.last_right.has_value();
        const std::string fields[] = {
            csv_field(s.login),
            std::to_string(s.drills),
            std::to_string(s.finished),
            any ? percentage_text(*s.best_right) : "",
            any ? percentage_text(*s.last_right) : "",
            any ? clock_text(s.last_ended_local) : "",
            s.median_duration_s ? std::to_string(*s.median_duration_s) : "",
            any ? operation_numbers(s.last_wrong) : "",
        };
        for (const std::string& field : fields) out += (&field == fields ? "" : ",") + field;
        out += "\r\n";
    }
    return out;
}

} // namespace debit_credit
