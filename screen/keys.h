#pragma once
// Reading keys and pausing. Each wait first brings the terminal up to date
// with the console, then blocks on the host until a key, a repaint, a break
// or the deadline comes.

#include <cstdint>

// True when a key byte, or the scan code owed after a 0, is pending.
bool key_waiting();

// Waits for a key; an arrow gives 0 and, on the next call, its scan code.
std::uint8_t read_key();

// Drops every pending key, including one whose bytes are still arriving.
void flush_keys();

// Waits n milliseconds; keys typed meanwhile stay pending. A break cuts it short.
void pause_ms(int n);

// Sends the terminal whatever changed on the console since the last frame.
void present_screen();

// Acts on a pending Ctrl-C: drops keys, writes "^C" and a line end, exit status 255.
void end_on_break();
