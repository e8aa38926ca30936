#pragma once

namespace debit_credit {

// The whole program: with no arguments the drill on this terminal, --help
// and --version on standard output. Returns the exit status where it returns.
int run_command_line(int argc, char** argv);

} // namespace debit_credit
