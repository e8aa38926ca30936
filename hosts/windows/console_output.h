#pragma once
// Text to the console in its UTF-16.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string_view>

namespace debit_credit {

// Whether `handle` is a console (and not a file or a pipe).
bool is_console(HANDLE handle);

// Writes UTF-8 text to the console as UTF-16; false when the console is gone.
bool write_console(HANDLE handle, std::string_view utf8);

} // namespace debit_credit
