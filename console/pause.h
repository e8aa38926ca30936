#pragma once

namespace debit_credit {

// Time as the drill sees it: the host's clock, and pauses that drop the keys
// typed meanwhile.

// The host's monotonic clock, in milliseconds.
long long clock_ms();

// Brings the terminal up to date with the console and waits n milliseconds;
// keys typed meanwhile are dropped as they come (a sequence still arriving
// at its end is finished by flush_keys without yielding a key). A Ctrl-C cuts the
// wait short and is acted on by the next write or key read.
void pause_ms(int n);

} // namespace debit_credit
