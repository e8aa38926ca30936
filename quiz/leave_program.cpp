#include "quiz/leave_program.h"

#include "screen/console.h"
#include "screen/program_end.h"

void leave_program()
{
    set_background(black);
    set_text_color(white);
    clear_window();
    present_screen();
    end_program(0);
}
