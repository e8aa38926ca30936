#pragma once

// The host's monotonic clock, in milliseconds.
long long clock_ms();

// Brings the terminal up to date with the console and waits n milliseconds;
// keys typed meanwhile stay pending (flush_keys drops them). A Ctrl-C cuts the
// wait short and is acted on by the next write or key read.
void pause_ms(int n);
