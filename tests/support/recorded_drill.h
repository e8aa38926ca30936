#pragma once
// The drill in-process with its record: the review of the mistakes and the
// results file, on the scripted host's virtual clock.

#include <unistd.h>

#include <ctime>
#include <set>
#include <string>

#include "console/console.h"
#include "quiz/drill_loop.h"
#include "quiz/drill_record.h"
#include "tests/support/answers.h"
#include "tests/support/scripted_host.h"

namespace debit_credit {

// 2026-12-24 08:00:00 UTC: when every recorded drill begins.
constexpr std::time_t drill_start_wall = 1798099200;

// A fresh record for one test, left fresh for the next: the record is
// program-wide. The results file is the options' owner's to close.
struct FreshRecord {
    FreshRecord() { drill_record = DrillRecord{}; }
    ~FreshRecord() { drill_record = DrillRecord{}; }
};

// Operations 54 down to 1, so that no question has its operation's number.
inline QuestionOrder reversed_order()
{
    QuestionOrder order;
    for (int n = operation_count; n >= 1; --n) order.push_back(n);
    return order;
}

// Scripts answers to questions first..last of `order`, wrong where `wrong` holds the question.
inline void answer_questions(ScriptedHost& host, const QuestionOrder& order, const std::set<int>& wrong, int first = 1,
                             int last = operation_count)
{
    for (int q = first; q <= last; ++q) host.type(answer_keys(order[q - 1], !wrong.contains(q)));
}

// Runs the drill from its first question with `options`, the record begun as start_program begins it.
inline int run_recorded_drill(ScriptedHost& host, const QuestionOrder& order, const DrillOptions& options = {})
{
    load_bank();
    return run_on(host, [&] {
        begin_record(options, drill_start_wall);
        set_background(green);
        clear_window();
        run_drill(order);
    });
}

} // namespace debit_credit
