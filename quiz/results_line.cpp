/*
 * Joins a drill's end time, login, host, ending, counts, percentage, duration and wrong operations
 * into one CSV record.
 */
#include "quiz/results_line.h"

namespace debit_credit {

std::string results_line(const DrillResult& result)
{
    std::string wrong;
    // Blanks separate the numbers, so the list stays one field: 3 and 17 give "3 17".
    for (OperationNumber n : result.wrong) {
        if (!wrong.empty()) wrong += ' ';
        wrong += std::to_string(n);
    }
    std::string line = iso_8601_local(result.ended);
    for (const std::string& field :
         {csv_field(result.login), csv_field(result.host), std::string(ending_word(result.ending)),
          std::to_string(result.asked), std::to_string(result.right), percentage_text(result.right),
          std::to_string(result.duration_s), wrong})
        line += "," + field;
    return line + "\r\n";
}

} // namespace debit_credit
