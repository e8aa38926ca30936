#pragma once
// Standard input, output and error, before the program opens any file.

namespace debit_credit {

// Makes sure no file the program opens later becomes standard input, output
// or error: a closed one is held by a placeholder that reads and writes
// nothing, so that a message meant for standard error can never land in the
// results file. Called before anything else is done.
void hold_standard_streams();

} // namespace debit_credit
