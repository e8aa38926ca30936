#pragma once
// Text from outside the program (an argument, a path, a name) as a message
// or a record shows it.

#include <string>
#include <string_view>

namespace debit_credit {

// Control characters, C1 controls and malformed UTF-8 (utf8_rule.h) written
// as \e or \xNN, so that the text cannot act on a terminal it is shown on;
// everything else, a backslash included, as it is.
std::string printable(std::string_view text);

// As printable() writes it, a backslash doubled too, so that the text can be
// read back byte for byte (the results file's fields).
std::string printable_reversibly(std::string_view text);

} // namespace debit_credit
