#include "console/host_link.h"

#include <deque>
#include <string>
#include <utility>

HostLink host_link;

namespace {

// Keys that came while the terminal is too small to show the screen are not
// acted on, except Esc: nobody can see what they would answer.
void drop_unseen_keys(std::size_t from)
{
    std::deque<std::uint8_t>& keys = host_link.keys.keys;
    std::size_t kept = from;
    for (std::size_t i = from; i < keys.size(); ++i) {
        if (keys[i] == key_extended) ++i;  // and its scan code
        else if (keys[i] == key_esc) keys[kept++] = key_esc;
    }
    keys.resize(kept);
}

} // namespace

bool take_input(long long deadline_ms)
{
    std::string input;
    bool repaint = host_link.host->wait(deadline_ms, input);
    if (!input.empty()) {
        std::size_t before = host_link.keys.keys.size();
        feed_key_bytes(host_link.keys, input, host_link.host->now_ms());
        if (!view_of(host_link.host->size()).fits) drop_unseen_keys(before);
    }
    for (char control : std::exchange(host_link.keys.controls, {})) host_link.host->control_key(control);
    if (repaint) host_link.shown.valid = false;
    return repaint || !input.empty();
}
