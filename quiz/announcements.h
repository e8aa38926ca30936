#pragma once
// What each screen of the drill means, said once as it is drawn (see
// Host::announce): every sentence the drill says is built here.

#include <string>
#include <string_view>
#include <vector>

#include "quiz/drill_record.h"
#include "quiz/operation_bank.h"

namespace debit_credit {

// The continue prompt as row 25 shows it.
inline constexpr std::string_view continue_prompt = "Нажмите клавишу \"стрелка вправо\"";

// A line of the screen as a sentence: blanks trimmed and runs of them made
// one, quotes paired as «», a full stop where it ends without a mark.
std::string sentence(std::string_view screen_text);

void announce_title();
void announce_instruction();
void announce_prompt(std::string_view screen_text);
// A notice of the screen's own; urgent when it is a warning.
void announce_notice(std::string_view screen_text, bool urgent);

// Question `question` of the order (1-54) begins, with its label.
void announce_question(int question, OperationNumber n);
// Its operation can be answered: from now on the answer's time counts.
void announce_operation(int question, OperationNumber n);
// An arrow marked a side.
void announce_choice(int question, OperationNumber n, Side chosen);
// Enter judged the answer; the record already counts it.
void announce_verdict(int question, OperationNumber n, Side chosen);
// The counters line, as the record has it.
void announce_counters();
// The final screen's percentage.
void announce_result();
// Page `page` of the review of `mistakes`.
void announce_review_page(const std::vector<Mistake>& mistakes, int page, int pages);

} // namespace debit_credit
