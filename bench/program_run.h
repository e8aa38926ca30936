#pragma once
// The real program run through a pseudo-terminal on a short scripted drill:
// what it writes from the start to a complete title, then for each step of
// the script, counted as the terminal receives it (bytes) and as the
// program makes it (write calls, from /proc).

#include <string>
#include <vector>

namespace debit_credit {

struct ProgramStep {
    std::string name;  // what led to it
    std::size_t bytes = 0;
    long long writes = 0;
};

// Runs `program` with TERM=`term` in an 80x25 pseudo-terminal that answers
// the start-up question with `answer` at once. Empty when it could not be run.
std::vector<ProgramStep> run_program_in_pty(const std::string& program, const std::string& term,
                                            const std::string& answer);

// The instructions `program` runs from its start to a complete title, loader
// included, counted by callgrind (valgrind) in the same pseudo-terminal, the
// question answered with `answer`; -1 when that cannot be measured here.
long long instructions_to_title(const std::string& program, const std::string& answer);

} // namespace debit_credit
