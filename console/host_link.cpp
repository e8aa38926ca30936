#include "console/host_link.h"

#include <deque>
#include <string>
#include <utility>

namespace debit_credit {

// Global for the console's sake: console.cpp, keys.cpp and pause.cpp all
// reach the one host the console is open on through it.
HostLink terminal_link;

namespace {

// Keys that came while the terminal is too small to show the screen are not
// acted on, except Esc: nobody can see what they would answer.
void drop_unseen_keys(std::size_t from)
{
    std::deque<std::uint8_t>& keys = terminal_link.keys.keys;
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
    bool repaint = terminal_link.host->wait(deadline_ms, input);
    if (!input.empty()) {
        std::size_t before = terminal_link.keys.keys.size();
        feed_key_bytes(terminal_link.keys, input, terminal_link.host->now_ms());
        if (terminal_link.host->hands_whole_key_presses()) end_key_press(terminal_link.keys);
        if (!view_of(terminal_link.host->size()).fits) drop_unseen_keys(before);
    }
    for (char control : std::exchange(terminal_link.keys.controls, {})) terminal_link.host->control_key(control);
    if (repaint) terminal_link.shown.valid = false;
    return repaint || !input.empty();
}

} // namespace debit_credit
