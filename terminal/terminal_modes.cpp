/*
 * Builds a table of terminal modes, each entry pairing the bytes that enter a mode with those that
 * undo it. The add functions append entries, entering_bytes joins the first halves in table order,
 * and restoring_bytes joins the second halves backwards. Nothing here writes to the terminal. The
 * order of the add calls therefore fixes both sequences.
 */
#include "terminal/terminal_modes.h"

#include <atomic>
#include <cstring>

#include "terminal/control_sequences.h"

namespace debit_credit {

namespace {

void copy_into(char* to, std::uint8_t& size, std::size_t room, const std::string& bytes)
{
    size = static_cast<std::uint8_t>(bytes.size() < room ? bytes.size() : room);
    std::memcpy(to, bytes.data(), size);
}

void add_mode(EnteredModes& modes, const std::string& enter, const std::string& restore)
{
    // With the table full the mode is dropped whole, so it is neither entered nor restored.
    if (modes.count >= most_entered_modes) return;
    EnteredMode& mode = modes.mode[modes.count];
    copy_into(mode.enter, mode.enter_size, sizeof mode.enter, enter);
    copy_into(mode.restore, mode.restore_size, sizeof mode.restore, restore);
    // The entry's bytes are stored before the count that shows it to a
    // handler: a volatile store alone does not keep them in front of it.
    std::atomic_signal_fence(std::memory_order_release);
    modes.count = modes.count + 1;
}

// A mode entered by one private mode set, given back by its reset.
void add_private_mode(EnteredModes& modes, int number, std::string restore_first = {})
{
    std::string enter, restore = std::move(restore_first);
    Emitter entering{enter}, restoring{restore};
    set_private_mode(entering, number);
    reset_private_mode(restoring, number);
    add_mode(modes, enter, restore);
}

} // namespace

void add_screen_modes(EnteredModes& modes)
{
    std::string clear;
    Emitter out{clear};
    select_graphic_rendition(out, {});
    cursor_home(out);
    erase_display(out);
    // The clearing bytes go in front of the mode's reset, so they act on the alternate screen
    // before it is left.
    add_private_mode(modes, alternate_screen_mode, clear);
    add_private_mode(modes, bracketed_paste_mode);
}

void add_cursor_mode(EnteredModes& modes, const CursorRule& rule)
{
    std::string enter, restore;
    Emitter entering{enter}, restoring{restore};
    if (rule.hidden)
        reset_private_mode(entering, cursor_visible_mode);
    else
        set_private_mode(entering, cursor_visible_mode);
    if (rule.underline) {
        cursor_shape(entering, cursor_blinking_underline);
        cursor_shape(restoring, rule.own_shape);
    }
    // Restoring shows the cursor under either rule, whether or not it was hidden.
    set_private_mode(restoring, cursor_visible_mode);
    add_mode(modes, enter, restore);
}

// Enters nothing: the entry exists for its restore half, which ends an update still open when the
// program stops between the marks.
void add_synchronized_output(EnteredModes& modes)
{
    std::string restore;
    Emitter restoring{restore};
    reset_private_mode(restoring, synchronized_update_mode);
    add_mode(modes, {}, restore);
}

void add_keyboard_disambiguation(EnteredModes& modes)
{
    std::string enter, restore;
    Emitter entering{enter}, restoring{restore};
    push_keyboard_disambiguation(entering);
    pop_keyboard_flags(restoring);
    add_mode(modes, enter, restore);
}

std::string entering_bytes(const EnteredModes& modes)
{
    std::string bytes;
    for (int k = 0; k < modes.count; ++k) bytes += modes.mode[k].entering();
    return bytes;
}

std::string restoring_bytes(const EnteredModes& modes)
{
    std::string bytes;
    // Last entered, first undone: with a count of 3, k takes 2, 1, 0; an empty table gives an
    // empty string.
    for (int k = modes.count; k-- > 0;) bytes += modes.mode[k].restoring();
    return bytes;
}

} // namespace debit_credit
