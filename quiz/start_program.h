#pragma once

#include "quiz/drill_record.h"
#include "quiz/question_order.h"

namespace debit_credit {

// The program as the student meets it: title screen, instruction box, the
// drill, with the review and the results line as `options` ask. The
// generator is seeded from `clock_ms` (see seed_random) and the order
// shuffled with `draw`, so a test or a benchmark can give either. Runs on
// the console already opened; never returns.
[[noreturn]] void start_program(const DrillOptions& options, long long clock_ms,
                                const RandomBelow& draw = random_below);

} // namespace debit_credit
