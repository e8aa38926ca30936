#include "hosts/report_files.h"

#include <cerrno>

// A page has no files: the report is not run there (the page's command line
// never asks for it), and these say so should it be.

namespace debit_credit {

int read_regular_file(const std::string&, const std::function<void(std::string_view)>&) { return ENOSYS; }

int write_output_file(const std::string&, std::string_view) { return ENOSYS; }

int write_output_file_by_name(const std::string&, const std::function<int(const std::string&)>&) { return ENOSYS; }

bool names_one_file(const std::string&, const std::string&) { return false; }

} // namespace debit_credit
