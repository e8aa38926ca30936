#include "quiz/question.h"

#include "console/console.h"
#include "console/keys.h"
#include "console/pause.h"
#include "quiz/announcements.h"
#include "quiz/drill_record.h"
#include "quiz/leave_program.h"
#include "quiz/write_wrapped.h"

namespace debit_credit {

namespace {

constexpr int label_ms = 2000;
constexpr int warning_ms = 5000;

void show_warning(Side correct)
{
    move_to(28, 21);
    set_text_color(blinking_black);
    write_text("В Н И М А Н И Е !!!");
    set_text_color(white);
    move_to(correct == Side::credit ? 19 : 21, 22);
    write_text("Вы ответили неверно - это ");
    set_text_color(blue);
    write_text(correct == Side::credit ? "  \" Кредит \"  " : "  \" Дебет \"  ");
    pause_ms(warning_ms);
}

Side side_of(Choice choice) { return choice == Choice::debit ? Side::debit : Side::credit; }

} // namespace

void clear_rows(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        move_to(1, row);
        clear_line_end();
    }
}

namespace {

// The two answer boxes on row 18 and the marker cell between them.
void draw_selector(Choice choice)
{
    set_text_color(white);
    int debit_box = choice == Choice::debit ? red : blue;
    int credit_box = choice == Choice::credit ? red : blue;
    set_background(green);
    move_to(37, 18);
    write_text(U' ');
    set_background(debit_box);
    move_to(13, 18);
    write_text("   Дебет   ");
    set_background(credit_box);
    move_to(51, 18);
    write_text("   Кредит  ");
    if (choice == Choice::none) {
        // The red marker, with the cursor resting on it.
        set_background(red);
        move_to(37, 18);
        write_text(U' ');
        move_to(37, 18);
    }
}

// The label, then the operation's text and how to answer it, in place of the last question.
void show_operation(int question, OperationNumber n)
{
    set_background(green);
    clear_rows(10, 25);

    move_to(27, 10);
    set_text_color(blinking_black);
    set_background(cyan);
    write_text("    О П Е Р А Ц И Я :  ");
    announce_question(question, n);
    pause_ms(label_ms);

    set_text_color(black);
    set_background(green);
    set_window(2, 10, 78, 10);
    clear_window();
    set_window(1, 1, screen_columns, screen_rows);
    flush_keys();

    set_background(light_grey);
    set_text_color(red);
    const int x = (screen_columns - operation_length(n)) / 2;
    write_wrapped(x - 1, 11, 81 - x, operation_text(n));

    set_background(cyan);
    set_text_color(white);
    move_to(7, 15);
    write_text("С помощью клавиш-стрелок укажите нужный тип красным прямоугольником");
    move_to(25, 16);
    write_text(" и нажмите клавишу \"Enter\"");
}

// The arrows move the mark between the two boxes; Enter takes the marked one. Esc leaves the program.
Side chosen_side(int question, OperationNumber n)
{
    Choice choice = Choice::none;
    draw_selector(choice);
    announce_operation(question, n);
    for (;;) {
        const KeyPress press = read_key_press();
        if (press.key == key_esc) leave_program();
        if (press.scan == scan_right_arrow && choice != Choice::credit) {
            choice = Choice::credit;
            draw_selector(choice);
            announce_choice(question, n, Side::credit);
        }
        if (press.scan == scan_left_arrow && choice != Choice::debit) {
            choice = Choice::debit;
            draw_selector(choice);
            announce_choice(question, n, Side::debit);
        }
        if (press.key == key_enter && choice != Choice::none) return side_of(choice);
    }
}

// Puts the answer in the record, warns when it is wrong and clears the warning's rows. True when right.
bool judge_answer(int question, OperationNumber n, Side answer)
{
    // The answer counts from Enter on: whatever ends the program during its
    // warning (a hang-up, a signal) finds it in the record.
    const Side correct = operation_side(n);
    const bool right = answer == correct;
    record_answer(n, right);
    announce_verdict(question, n, answer);
    set_background(green);
    if (!right) show_warning(correct);
    flush_keys();
    set_background(green);
    clear_rows(21, 22);
    return right;
}

} // namespace

bool ask_question(OperationNumber n)
{
    const int question = drill_record.asked + 1;
    show_operation(question, n);
    return judge_answer(question, n, chosen_side(question, n));
}

} // namespace debit_credit
