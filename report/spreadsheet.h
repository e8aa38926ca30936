#pragma once
// `--xlsx`: the report as a spreadsheet, in a build that has libxlsxwriter (DEBIT_CREDIT_XLSX).

#include <string>

#include "report/report_figures.h"

namespace debit_credit {

// Writes the workbook to the file `name`: a sheet for the group, one for the students and one for the 54
// operations, each under a frozen header row; figures as numbers, rounded as the other reports show them,
// times as dates, texts always as text (never a formula). 0 or an errno value.
int write_spreadsheet(const std::string& name, const ReportFigures& figures, const std::string& sources,
                      const std::string& selection);

} // namespace debit_credit
