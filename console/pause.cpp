#include "console/pause.h"

#include "console/console.h"
#include "console/host_link.h"

void pause_ms(int n)
{
    long long deadline = host_link.host->now_ms() + n;
    while (host_link.host->now_ms() < deadline && !host_link.host->break_requested()) {
        present_screen();
        take_input(deadline);
        clear_keys(host_link.keys);  // dropped as they come, so that a key flood cannot pile up
    }
}

long long clock_ms() { return host_link.host->now_ms(); }
