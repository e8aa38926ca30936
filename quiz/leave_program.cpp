#include "quiz/leave_program.h"

#include <cstdlib>

#include "screen/console.h"
#include "screen/keys.h"

void leave_program()
{
    set_background(black);
    set_text_color(white);
    clear_window();
    present_screen();
    console.host->end(0, "");
    std::abort();  // a host never comes back from end()
}
