#pragma once
// An argument (a file name, a login) as the program's texts hold it.

#include <string>
#include <string_view>

namespace debit_credit {

// The argument in UTF-8: its bytes read in the locale's character set, as the
// user typed them (on Windows the arguments are UTF-8 already). A byte the set
// has no character for stays as it is, so that printable() shows it as \xNN.
std::string argument_text(std::string_view argument);

// The argument as a message shows it: argument_text(), then printable().
std::string shown_argument(std::string_view argument);

} // namespace debit_credit
