#pragma once

// The program as the student meets it: title screen, instruction box, the
// drill in a fresh order. Runs on the console already opened; never returns.
[[noreturn]] void start_program();
