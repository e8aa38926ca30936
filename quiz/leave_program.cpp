/*
 * Blanks the screen, then ends with status 0, which save_on_ending reads as a quit if nothing is
 * saved yet.
 */
#include "quiz/leave_program.h"

#include "console/console.h"
#include "console/program_end.h"

namespace debit_credit {

void leave_program()
{
    set_background(black);
    set_text_color(white);
    clear_window();
    present_leaving_screen();
    end_program(0);
}

} // namespace debit_credit
