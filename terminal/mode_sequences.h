#pragma once
// The bytes every host sends on taking the terminal over and on giving it back.

// Alternate screen, bracketed paste (so a paste cannot answer), visible cursor.
constexpr char enter_sequence[] = "\x1b[?1049h\x1b[?2004h\x1b[?25h";
// Undoes everything the program may have left set, a half-sent frame included.
constexpr char restore_sequence[] = "\x1b[?2026l\x1b[m\x1b[?2004l\x1b[?25h\x1b[?1049l";
