#include "hosts/windows/console_input.h"

#include <algorithm>

namespace debit_credit {

std::uint32_t drill_input_mode(std::uint32_t saved)
{
    constexpr std::uint32_t off = enable_line_input | enable_echo_input | enable_quick_edit_mode | enable_mouse_input
                                | enable_virtual_terminal_input;
    // Quick-edit is changed only together with the extended-flags bit.
    return (saved & ~off) | enable_processed_input | enable_window_input | enable_extended_flags;
}

std::uint32_t drill_output_mode(std::uint32_t saved)
{
    return saved | enable_processed_output | enable_virtual_terminal_processing | disable_newline_auto_return;
}

std::uint32_t negotiate_output_mode(std::uint32_t saved, const SetOutputMode& set)
{
    const std::uint32_t best = drill_output_mode(saved);
    for (std::uint32_t asked : {best, best & ~disable_newline_auto_return}) {
        std::uint32_t read_back = 0;
        // Success alone is not trusted: some consoles accept bits they then ignore.
        if (set(asked, read_back) && (read_back & asked) == asked) return read_back;
    }
    return 0;
}

std::string key_event_bytes(const ConsoleKeyEvent& key)
{
    if (!key.key_down) return "";
    const bool alt = key.control_keys & (left_alt_pressed | right_alt_pressed);
    const bool ctrl = key.control_keys & (left_ctrl_pressed | right_ctrl_pressed);
    // Right Alt arrives as Ctrl with Alt (AltGr) and makes characters of its own.
    if (alt && !ctrl) return "";
    const int times = std::max<int>(1, key.repeat_count);
    std::string_view once;
    std::string ascii;
    if (key.virtual_key == vk_left || key.virtual_key == vk_right) {
        if (alt || ctrl || (key.control_keys & shift_pressed)) return "";
        once = key.virtual_key == vk_left ? "\x1b[D" : "\x1b[C";
    } else if (key.character == 0x1b || key.virtual_key == vk_escape) {  // some consoles leave the character out
        return "\x1b";  // one is enough: it ends the program, or is dropped in a pause
    } else if (key.character > 0 && key.character < 0x80) {
        ascii = static_cast<char>(key.character);
        once = ascii;
    } else {
        return "";
    }
    std::string bytes;
    for (int i = 0; i < times; ++i) bytes += once;
    return bytes;
}

ConsoleInput take_console_records(const std::vector<ConsoleRecord>& records)
{
    ConsoleInput input;
    while (input.used < records.size()) {
        const ConsoleRecord& record = records[input.used++];
        if (record.kind == RecordKind::window_size) input.resized = true;
        if (record.kind != RecordKind::key) continue;
        std::string bytes = key_event_bytes(record.key);
        input.bytes += bytes;
        if (bytes == "\x1b") break;
    }
    return input;
}

TerminalSize console_window_size(int left, int top, int right, int bottom, TerminalSize before)
{
    if (right < left || bottom < top) return before;
    return {right - left + 1, bottom - top + 1};
}

} // namespace debit_credit
