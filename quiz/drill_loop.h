#pragma once
// The drill proper: every question of the order, the counters, the result.

#include "quiz/question_order.h"

namespace debit_credit {

// Asks the 54 questions of `order`, shows the percentage of right answers,
// waits for the right arrow, shows the review of the mistakes where it was
// asked for, and ends the program.
[[noreturn]] void run_drill(const QuestionOrder& order);

// The continue prompt on row 25: returns after the right arrow; Esc ends the program.
void wait_for_right_arrow();

} // namespace debit_credit
