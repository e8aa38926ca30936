#pragma once
// Asking one question of the drill.

#include "quiz/operation_bank.h"

namespace debit_credit {

enum class Choice { none, debit, credit };

// Announces operation n, lets the student mark debit or credit and confirm
// with Enter, puts the answer in the drill's record at once, then warns for
// five seconds on a wrong answer. True when right.
bool ask_question(OperationNumber n);

// Clears rows first..last of the full screen in the current background.
void clear_rows(int first, int last);

} // namespace debit_credit
