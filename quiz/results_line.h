#pragma once
// One drill as a line of the instructor's results file (the format itself is
// quiz/results_format.h).

#include <ctime>
#include <string>
#include <vector>

#include "quiz/operation_bank.h"
#include "quiz/results_format.h"

namespace debit_credit {

struct DrillResult {
    std::time_t ended;  // wall-clock time
    std::string login, host;
    DrillEnding ending;
    int asked, right;
    long long duration_s;
    std::vector<OperationNumber> wrong;  // in the order asked
};

// The result as one line, CRLF included.
std::string results_line(const DrillResult& result);

} // namespace debit_credit
