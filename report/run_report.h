#pragma once
// `--report`: the instructor's report from a results file, to standard output or as a page.

#include <optional>
#include <string>

namespace debit_credit {

struct ReportRequest {
    std::string results;                          // the file to read
    std::optional<std::string> since, until;      // as given: a date, or a date and a time
    std::optional<std::string> login;
    std::optional<std::string> html;              // the page to write instead of the text
};

// Does it all; returns the exit status: 0, 1 (a file not read or not written,
// after one line on standard error), 2 (a date that does not parse).
int run_report(const ReportRequest& request);

} // namespace debit_credit
