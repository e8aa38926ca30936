#include "screen/keys.h"

#include <string>

#include "screen/console.h"

namespace {

void take_input(long long deadline)
{
    std::string input;
    bool repaint = console.host->wait(deadline, input);
    if (!input.empty()) feed_key_bytes(console.keys, input, console.host->now_ms());
    if (repaint) console.shown.valid = false;
}

} // namespace

void present_screen()
{
    std::string frame = render_frame(console.shown, console.screen, console.touched_rows, console.cursor_x,
                                     console.cursor_y, console.host->size());
    if (!frame.empty()) console.host->write_frame(frame);
    console.touched_rows = 0;
}

void end_on_break()
{
    if (!console.host->break_requested()) return;
    clear_keys(console.keys);
    console.host->end(255, "^C\n");
}

bool key_waiting()
{
    take_input(console.host->now_ms());
    settle_keys(console.keys, console.host->now_ms());
    return !console.keys.keys.empty();
}

std::uint8_t read_key()
{
    end_on_break();
    for (;;) {
        settle_keys(console.keys, console.host->now_ms());
        if (!console.keys.keys.empty()) {
            std::uint8_t key = console.keys.keys.front();
            console.keys.keys.pop_front();
            return key;
        }
        present_screen();
        take_input(key_deadline(console.keys));
        end_on_break();
    }
}

void flush_keys()
{
    key_waiting();
    clear_keys(console.keys);
}

void pause_ms(int n)
{
    long long deadline = console.host->now_ms() + n;
    while (console.host->now_ms() < deadline && !console.host->break_requested()) {
        present_screen();
        take_input(deadline);
    }
}
