#pragma once
// The bytes read_key hands out for the keys the drill knows. An extended key
// (an arrow) comes as key_extended followed by its scan code.

#include <cstdint>

namespace debit_credit {

constexpr std::uint8_t key_extended = 0;
constexpr std::uint8_t key_enter = 13;
constexpr std::uint8_t key_esc = 27;

constexpr std::uint8_t scan_left_arrow = 75;
constexpr std::uint8_t scan_right_arrow = 77;

} // namespace debit_credit
