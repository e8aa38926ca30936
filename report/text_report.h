#pragma once
// The instructor's report as text for standard output (UTF-8).

#include <string>

#include "report/report_figures.h"

namespace debit_credit {

// `source` names the file read (as the user gave it); `selection` says which drills were taken, or is empty.
std::string text_report(const ReportFigures& figures, const std::string& source, const std::string& selection);

} // namespace debit_credit
