#pragma once
// The system's own words for why a call failed.

#include <string>

namespace debit_credit {

// strerror's text for `error` in UTF-8: in the locale's language where the
// system has it (LC_MESSAGES), taken from the locale's character set.
std::string system_reason(int error);

} // namespace debit_credit
