#pragma once
// The students table as CSV for a gradebook or a spreadsheet.

#include <string>

#include "report/report_figures.h"

namespace debit_credit {

// One row a student, a header row first: UTF-8 with a byte-order mark, CR LF line ends, each text field
// written as the results file writes its fields (escaped, formula-safe, quoted where it must be).
std::string students_csv(const ReportFigures& figures);

// The operations of a `wrong` set (bit n - 1 for operation n) as "3 17 40".
std::string operation_numbers(std::uint64_t wrong);

} // namespace debit_credit
