/*
 * Hands out decoded key bytes from host_link, settling timed-out sequences first and presenting
 * the screen before it blocks on the host.
 */
#include "screen/keys.h"

#include "screen/console.h"
#include "screen/host_link.h"
#include "screen/program_end.h"

bool key_waiting()
{
    take_input(host_link.host->now_ms());
    settle_keys(host_link.keys, host_link.host->now_ms());
    return !host_link.keys.keys.empty();
}

std::uint8_t read_key()
{
    end_on_break();
    for (;;) {
        settle_keys(host_link.keys, host_link.host->now_ms());
        if (!host_link.keys.keys.empty()) {
            std::uint8_t key = host_link.keys.keys.front();
            host_link.keys.keys.pop_front();
            return key;
        }
        present_screen();
        take_input(key_deadline(host_link.keys));
        end_on_break();
    }
}

KeyPress read_key_press()
{
    std::uint8_t key = read_key();
    // The decoder queues both bytes of an arrow together, so the second read finds its scan code
    // already there.
    return {key, key == key_extended ? read_key() : std::uint8_t(0)};
}

void flush_keys()
{
    // Collects bytes that have arrived but are still unread, so that they are dropped too.
    key_waiting();
    clear_keys(host_link.keys);
}
