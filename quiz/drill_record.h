#pragma once
// What the drill keeps of a run, for the review of the mistakes and for the
// instructor's results file, and how it saves its line on every way out.

#include <ctime>
#include <optional>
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

// Where the drill's results line goes: the results file, opened by the
// caller before the terminal is taken, and who is doing the drill.
struct ResultsDestination {
    ResultsFile file;
    std::string login, host;
};

// What the caller asks of the drill.
struct DrillOptions {
    bool review = false;                        // the mistakes are shown after the final screen
    std::optional<ResultsDestination> results;  // none: no results line is kept
};

struct DrillRecord {
    DrillOptions options;
    std::time_t started_wall = 0;  // when the drill began, on the wall clock
    long long started_ms = 0;      // the same moment on the host's clock
    int asked = 0, right = 0;      // questions answered, and answered right
    std::vector<Mistake> mistakes;
    bool saved = false;     // the results line was written, or tried
    int save_error = 0;     // errno value of a failed write
};

// Global because the line is saved from the host's end paths, through a
// plain hook (see set_before_ending), and every question counts into it.
extern DrillRecord drill_record;

// The exit status of a drill whose results line could not be written.
constexpr int status_results_not_saved = 3;

// Starts the record as the drill begins at `wall_now`, with the caller's
// options; from here on every way out saves the results line (where
// `options` give a destination), once there is an answer to save.
void begin_record(const DrillOptions& options, std::time_t wall_now);

void record_answer(OperationNumber n, bool right);

// Appends the results line (when there is a destination); returns 0 or the errno value.
int save_results(DrillEnding ending);

// The line the final screen and standard error show when the save failed.
std::string not_saved_text();

} // namespace debit_credit
