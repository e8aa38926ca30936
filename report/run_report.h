#pragma once
// `--report`: the instructor's report from results files, to standard output or as a page.

#include <optional>
#include <string>
#include <vector>

namespace debit_credit {

struct ReportRequest {
    std::vector<std::string> results;             // the files to read, at least one
    std::optional<std::string> since, until;      // as given: a date, or a date and a time
    std::optional<std::string> login;
    std::optional<std::string> html;              // the page to write instead of the text ("-": standard output)
    std::optional<std::string> attempts;          // all, first, best or last
    std::optional<std::string> logins;            // a file of logins, one a line
    std::optional<std::string> host;              // a pattern of computer names
    std::optional<std::string> csv;               // the students table for a gradebook ("-": standard output)
    std::optional<std::string> xlsx;              // the report as a spreadsheet, where the build has it ("-" too)
};

// Does it all; returns the exit status: 0, 1 (a file not read or not written,
// after one line on standard error), 2 (a date, a choice or a logins file that does not do).
int run_report(const ReportRequest& request);

} // namespace debit_credit
