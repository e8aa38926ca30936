#include "console/pause.h"

#include "console/console.h"
#include "console/host_link.h"

namespace debit_credit {

void pause_ms(int n)
{
    long long deadline = terminal_link.host->now_ms() + n;
    while (terminal_link.host->now_ms() < deadline && !terminal_link.host->break_requested()) {
        present_screen();
        take_input(deadline);
        clear_keys(terminal_link.keys);  // dropped as they come, so that a key flood cannot pile up
    }
}

long long clock_ms() { return terminal_link.host->now_ms(); }

} // namespace debit_credit
