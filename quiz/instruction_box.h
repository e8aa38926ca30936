#pragma once

namespace debit_credit {

// The brown box on rows 2-6 that states the task; its window stays active.
void show_instruction_box();

} // namespace debit_credit
