#pragma once
// What the Windows file calls of the results file and the report share:
// a name in UTF-8 as Windows takes it, and a Windows error as an errno value.

#include <string>
#include <windows.h>

namespace debit_credit {

// The wide name of a path given in UTF-8.
std::wstring wide_path(const std::string& path);

// The errno value whose reason fits a Windows error best.
int errno_of(DWORD error);

} // namespace debit_credit
