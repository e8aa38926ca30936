#include "quiz/drill_loop.h"

#include "quiz/leave_program.h"
#include "quiz/question.h"
#include "screen/console.h"
#include "screen/keys.h"

void run_drill(const QuestionOrder& order)
{
    int correct = 0;
    int asked = 1;
    for (;;) {
        if (ask_question(order[asked - 1])) ++correct;
        set_background(light_grey);
        set_text_color(dark_grey);
        move_to(8, 8);
        write_text("  Заданных вопросов = ");
        write_text(asked);
        write_text(" ");
        move_to(48, 8);
        write_text("  Правильных ответов = ");
        write_text(correct);
        write_text(" ");
        if (asked == operation_count) break;
        ++asked;
    }

    set_background(green);
    clear_rows(10, 25);
    set_background(light_grey);
    set_text_color(white);
    move_to(25, 16);
    write_text("   Вопросы исчерпаны.  ");
    move_to(19, 18);
    write_text("   Процент правильных ответов = ");
    write_text(correct * 100 / double(operation_count), 6, 2);
    write_text("  ");
    wait_for_right_arrow();
    leave_program();
}

void wait_for_right_arrow()
{
    set_text_color(white);
    move_to(45, 25);
    write_text("Нажмите клавишу \"стрелка вправо\"");
    for (;;) {
        const KeyPress press = read_key_press();
        if (press.key == key_esc) leave_program();
        if (press.scan == scan_right_arrow) return;
    }
}
