#pragma once
// The host the console is open on, and what the console keeps about it
// between calls: the keys decoded from the bytes it sent and what its screen
// shows. Everything that waits or ends the program goes through here.

#include "terminal/key_decoder.h"
#include "terminal/renderer.h"
#include "console/host.h"

namespace debit_credit {

struct HostLink {
    Host* host = nullptr;
    KeyDecoder keys;
    ShownTerminal shown;
    TerminalSize told_small{0, 0};  // the size the too-small notice was last said for; 0x0 once it fits
};

// The program's one link, set up by open_console.
extern HostLink terminal_link;

// Waits on the host until `deadline_ms` (as Host::wait) and takes in what it
// brings: key bytes go to the decoder, a repaint marks the shown screen stale.
// Keys that arrive while the terminal is too small for the screen are dropped,
// all but Esc. True when the wait brought anything: key bytes or a repaint
// (a host that reports a repaint reads nothing in that call).
bool take_input(long long deadline_ms);

} // namespace debit_credit
