/*
 * Takes the student from seeding and loading the bank through the title screen and instruction box
 * to run_drill, which gets the shuffled order.
 */
#include "quiz/start_program.h"

#include <ctime>

#include "console/console.h"
#include "console/keys.h"
#include "console/pause.h"
#include "quiz/drill_loop.h"
#include "quiz/drill_record.h"
#include "quiz/instruction_box.h"
#include "quiz/operation_bank.h"
#include "quiz/question_order.h"
#include "quiz/title_screen.h"

namespace debit_credit {

namespace {

constexpr int instruction_ms = 8000;

} // namespace

void start_program(const DrillOptions& options, long long clock_ms, const RandomBelow& draw)
{
    seed_random(clock_ms);
    load_bank();
    show_title_screen(11, 8);
    // The clock is read after the title screen returns, so waiting there comes before this time.
    begin_record(options, std::time(nullptr));
    set_background(green);
    clear_window();
    show_instruction_box();
    pause_ms(instruction_ms);
    // Drops keys pressed during the pause before the drill starts reading.
    flush_keys();
    QuestionOrder order;
    shuffle_order(order, operation_count, draw);
    set_window(1, 1, screen_columns, screen_rows);
    run_drill(order);
}

} // namespace debit_credit
