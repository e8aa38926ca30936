#pragma once
// Answering the drill as a student who knows the bank would.

#include <string>

#include "quiz/operation_bank.h"

namespace debit_credit {

// The operation whose text stands in `text` (a row of the screen), or 0.
// Where one text holds another, the longer one is meant.
inline OperationNumber operation_in(const std::string& text)
{
    OperationNumber found = 0;
    for (OperationNumber n = 1; n <= operation_count; ++n)
        if (text.find(operation_text(n)) != std::string::npos && (found == 0 || operation_length(n) > operation_length(found)))
            found = n;
    return found;
}

// The terminal's bytes for a right or a wrong answer to operation n, Enter included.
inline std::string answer_keys(OperationNumber n, bool right)
{
    const bool debit = (operation_side(n) == Side::debit) == right;
    return std::string(debit ? "\x1b[D" : "\x1b[C") + "\r";
}

} // namespace debit_credit
