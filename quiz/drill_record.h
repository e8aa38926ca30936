#pragma once
// What the drill keeps of a run, for the review of the mistakes and for the
// instructor's results file, and how it saves its line on every way out.

#include <ctime>
#include <string>
#include <vector>

#include "hosts/results_file.h"
#include "quiz/operation_bank.h"
#include "quiz/results_line.h"

namespace debit_credit {

struct Mistake {
    int question;  // 1-54, the place in the order asked
    OperationNumber operation;
};

struct DrillRecord {
    bool review = false;        // the mistakes are shown after the final screen
    bool keep_results = false;  // a results file was given and opened
    ResultsFile results;
    std::string login, host;
    std::time_t started_wall = 0;  // when the drill began, on the wall clock
    long long started_ms = 0;      // the same moment on the host's clock
    int asked = 0, right = 0;      // questions answered, and answered right
    std::vector<Mistake> mistakes;
    bool saved = false;     // the results line was written, or tried
    int save_error = 0;     // errno value of a failed write
};

extern DrillRecord drill_record;

// The exit status of a drill whose results line could not be written.
constexpr int status_results_not_saved = 3;

// The login name (of the real user id) and the host name, for the results line.
void identify_student();

// Starts the record as the drill begins at `wall_now`; from here on every way
// out saves the results line, once there is an answer to save.
void begin_record(std::time_t wall_now);

void record_answer(OperationNumber n, bool right);

// Appends the results line (when a file was given); returns 0 or the errno value.
int save_results(DrillEnding ending);

// The line the final screen and standard error show when the save failed.
std::string not_saved_text();

} // namespace debit_credit
