#include "console/keys.h"

#include "console/console.h"
#include "console/host_link.h"
#include "console/program_end.h"

namespace debit_credit {

std::uint8_t read_key()
{
    end_on_break();
    for (;;) {
        settle_keys(terminal_link.keys, terminal_link.host->now_ms());
        if (!terminal_link.keys.keys.empty()) {
            std::uint8_t key = terminal_link.keys.keys.front();
            terminal_link.keys.keys.pop_front();
            return key;
        }
        present_screen();
        take_input(key_deadline(terminal_link.keys));
        end_on_break();
    }
}

KeyPress read_key_press()
{
    std::uint8_t key = read_key();
    return {key, key == key_extended ? read_key() : std::uint8_t(0)};
}

namespace {

// Reads at most this many chunks when dropping what the terminal holds, so
// that a key flood cannot keep flush_keys from returning.
constexpr int most_flushed_reads = 256;

} // namespace

void flush_keys()
{
    // Everything the terminal holds is read (so that a paste or a control
    // string in it is still known as one) and dropped, then whatever is still
    // on its way. A look that only brought a repaint read nothing yet, so the
    // reading goes on after it.
    for (int read = 0; read < most_flushed_reads && take_input(terminal_link.host->now_ms()); ++read)
        clear_keys(terminal_link.keys);
    terminal_link.host->discard_input();
    clear_keys(terminal_link.keys);
}

} // namespace debit_credit
