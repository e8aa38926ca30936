#pragma once
// The system's own words for why a call failed.

#include <string>

// strerror's text for `error` in UTF-8: in the locale's language where the
// system has it (LC_MESSAGES), taken from the locale's character set.
std::string system_reason(int error);
