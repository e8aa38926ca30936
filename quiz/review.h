#pragma once
// The review of the mistakes after the final screen: every operation
// answered wrongly, in the order asked, with the side it is entered on.

#include <vector>

#include "quiz/drill_record.h"

namespace debit_credit {

// Mistakes on one page, three rows each, from row 6 to row 23.
constexpr int review_page_size = 6;

// Pages the review of `count` mistakes takes; one when there is none.
int review_pages(int count);

// Pages through the review: the right arrow goes on and, on the last page,
// ends the program; the left arrow goes back; Esc ends the program at once.
[[noreturn]] void show_review(const std::vector<Mistake>& mistakes);

} // namespace debit_credit
