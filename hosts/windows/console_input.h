#pragma once
// What the Windows console host decides without calling Windows: the console
// modes it asks for, the bytes each input record stands for, the window size
// it draws in. Plain data in and out, so it is tested on any system.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"

namespace debit_credit {

// Console mode bits, with the values the console API gives them.
constexpr std::uint32_t enable_processed_input = 0x0001;
constexpr std::uint32_t enable_line_input = 0x0002;
constexpr std::uint32_t enable_echo_input = 0x0004;
constexpr std::uint32_t enable_window_input = 0x0008;
constexpr std::uint32_t enable_mouse_input = 0x0010;
constexpr std::uint32_t enable_insert_mode = 0x0020;
constexpr std::uint32_t enable_quick_edit_mode = 0x0040;
constexpr std::uint32_t enable_extended_flags = 0x0080;
constexpr std::uint32_t enable_virtual_terminal_input = 0x0200;

constexpr std::uint32_t enable_processed_output = 0x0001;
constexpr std::uint32_t enable_wrap_at_eol_output = 0x0002;
constexpr std::uint32_t enable_virtual_terminal_processing = 0x0004;
constexpr std::uint32_t disable_newline_auto_return = 0x0008;

// Control key state bits of a key event.
constexpr std::uint32_t right_alt_pressed = 0x0001;
constexpr std::uint32_t left_alt_pressed = 0x0002;
constexpr std::uint32_t right_ctrl_pressed = 0x0004;
constexpr std::uint32_t left_ctrl_pressed = 0x0008;
constexpr std::uint32_t shift_pressed = 0x0010;
constexpr std::uint32_t enhanced_key = 0x0100;

// Virtual key codes the host tells apart.
constexpr std::uint16_t vk_left = 0x25;
constexpr std::uint16_t vk_right = 0x27;
constexpr std::uint16_t vk_escape = 0x1B;

// Keys one by one, without echo, no mouse selection eating clicks, window
// size changes reported; Ctrl-C stays with the system, which calls the
// control handler. Other bits are kept as the user had them.
std::uint32_t drill_input_mode(std::uint32_t saved);

// Escape sequences understood, and a line feed that only moves down, so the
// renderer's bytes mean on the console what they mean on a terminal.
std::uint32_t drill_output_mode(std::uint32_t saved);

// Asks for an output mode (SetConsoleMode); false when the console refuses
// it, otherwise `read_back` is the mode it reports after (GetConsoleMode).
using SetOutputMode = std::function<bool(std::uint32_t asked, std::uint32_t& read_back)>;

// The drill's output mode, and where the console refuses it or reports it
// did not take it, the same without the line feed that only moves down (the
// renderer positions every line itself, so escape sequences are all it
// needs). Returns the mode in force, or 0 when the console takes no escape
// sequences at all; the caller then sets `saved` again.
std::uint32_t negotiate_output_mode(std::uint32_t saved, const SetOutputMode& set);

struct ConsoleKeyEvent {
    bool key_down;
    std::uint16_t repeat_count;
    std::uint16_t virtual_key;
    char16_t character;  // 0 when the key makes none
    std::uint32_t control_keys;
};

enum class RecordKind { key, window_size, other };  // other: mouse, focus, menu

struct ConsoleRecord {
    RecordKind kind;
    ConsoleKeyEvent key;  // for RecordKind::key
};

// The bytes a terminal sends for the keys the key decoder hands out (arrows,
// Enter, Esc and the other ASCII keys); nothing for any other key, a key
// going up, or a key held with Alt or, for the arrows, with any modifier.
std::string key_event_bytes(const ConsoleKeyEvent& key);

struct ConsoleInput {
    std::string bytes;     // for the key decoder
    bool resized = false;  // a window-size record was among them
    std::size_t used = 0;  // records taken from the front
};

// Takes records from the front, up to and including the first one that gives
// an Esc: what follows an Esc is handed over only once the decoder's Esc
// timeout has passed, so that it can never be mistaken for Alt with a key.
ConsoleInput take_console_records(const std::vector<ConsoleRecord>& records);

// The size of the visible window from its inclusive corners; `before` when
// the rectangle is empty.
TerminalSize console_window_size(int left, int top, int right, int bottom, TerminalSize before);

} // namespace debit_credit
