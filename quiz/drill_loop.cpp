#include "quiz/drill_loop.h"

#include "console/console.h"
#include "console/keys.h"
#include "quiz/announcements.h"
#include "quiz/drill_record.h"
#include "quiz/leave_program.h"
#include "quiz/question.h"
#include "quiz/review.h"

namespace debit_credit {

namespace {

// The results line as the final screen appears; a line that could not be
// written is said on it, under the result.
void save_finished_drill()
{
    if (!drill_record.options.results) return;
    present_screen();  // the result is shown even while the file is waited for
    if (save_results(DrillEnding::finished) == 0) return;
    set_background(red);
    set_text_color(white);
    const std::string text = " " + not_saved_text() + " ";
    move_to((screen_columns - character_count(text)) / 2 + 1, 21);
    write_text(text);
    announce_notice(text, true);
}

} // namespace

void run_drill(const QuestionOrder& order)
{
    // The counters are the record's: ask_question puts each answer there.
    for (int q = 0; q < operation_count; ++q) {
        ask_question(order[q]);
        set_background(light_grey);
        set_text_color(dark_grey);
        move_to(8, 8);
        write_text("  Заданных вопросов = ");
        write_text(drill_record.asked);
        write_text(" ");
        move_to(48, 8);
        write_text("  Правильных ответов = ");
        write_text(drill_record.right);
        write_text(" ");
        announce_counters();
    }

    set_background(green);
    clear_rows(10, 25);
    set_background(light_grey);
    set_text_color(white);
    move_to(25, 16);
    write_text("   Вопросы исчерпаны.  ");
    move_to(19, 18);
    write_text("   Процент правильных ответов = ");
    write_text(drill_record.right * 100 / double(operation_count), 6, 2);
    write_text("  ");
    announce_result();
    save_finished_drill();
    wait_for_right_arrow();
    if (drill_record.options.review) show_review(drill_record.mistakes);
    leave_program();
}

void wait_for_right_arrow()
{
    set_text_color(white);
    move_to(45, 25);
    write_text(continue_prompt);
    announce_prompt(continue_prompt);
    for (;;) {
        const KeyPress press = read_key_press();
        if (press.key == key_esc) leave_program();
        if (press.scan == scan_right_arrow) return;
    }
}

} // namespace debit_credit
