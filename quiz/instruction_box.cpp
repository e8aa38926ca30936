/*
 * Draws the task statement in a brown window; positions count from the window's corner, so column
 * 23, row 2 is screen column 32, row 3.
 */
#include "quiz/instruction_box.h"

#include "console/console.h"
#include "quiz/announcements.h"

namespace debit_credit {

void show_instruction_box()
{
    set_window(10, 2, 70, 6);
    set_background(brown);
    clear_window();
    set_text_color(white);
    move_to(23, 2);
    write_text("ОПРЕДЕЛИТЕ!!!");
    move_to(12, 3);
    write_text("На дебет или кредит указанного счета");
    move_to(17, 4);
    write_text("повлияет данная операция?");
    announce_instruction();
}

} // namespace debit_credit
