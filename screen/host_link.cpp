/*
 * Waits on the host, feeds arrived bytes to the key decoder and invalidates the shown screen when
 * a repaint is needed.
 */
#include "screen/host_link.h"

#include <string>

HostLink host_link;

void take_input(long long deadline_ms)
{
    std::string input;
    bool repaint = host_link.host->wait(deadline_ms, input);
    if (!input.empty()) feed_key_bytes(host_link.keys, input, host_link.host->now_ms());
    if (repaint) host_link.shown.valid = false;
}
