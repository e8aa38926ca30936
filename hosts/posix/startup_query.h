#pragma once
// The start-up question's reads: the answers, and the keys typed meanwhile,
// read from the terminal for at most startup_wait_ms.

#include "terminal/startup_answers.h"

namespace debit_credit {

// Reads from `in_fd` (a terminal in raw mode) until the sentinel's answer
// came or startup_wait_ms passed since `asked_ms`, when the question went out.
StartupReading read_startup_answers(int in_fd, long long asked_ms);

} // namespace debit_credit
