#pragma once
// Text from outside the program (an argument, a path, a name) as a message
// or a record shows it.

#include <string>
#include <string_view>

namespace debit_credit {

// Control characters, C1 controls and malformed UTF-8 written as \e or \xNN,
// a backslash doubled, so that the text cannot act on a terminal it is
// shown on.
std::string printable(std::string_view text);

} // namespace debit_credit
