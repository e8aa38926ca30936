/*
 * Passes endings, and the hook run before them, to the linked host, which must be set before any
 * of these calls, since none checks for null.
 */
#include "console/program_end.h"

#include <cstdlib>

#include "console/host_link.h"

namespace debit_credit {

void end_program(int status, std::string_view farewell)
{
    terminal_link.host->end(status, farewell);
    std::abort();  // a host never comes back from end()
}

void set_before_ending(void (*hook)(Ending& ending)) { terminal_link.host->before_ending = hook; }

void end_on_break()
{
    if (!terminal_link.host->break_requested()) return;
    clear_keys(terminal_link.keys);
    end_program(255, "^C\n");
}

} // namespace debit_credit
