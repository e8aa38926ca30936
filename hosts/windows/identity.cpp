// The system's identity on Windows: the arguments in UTF-8 from the wide
// command line, the login name and the computer's name.

#include "hosts/system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "terminal/utf8.h"

namespace debit_credit {

// The C runtime's own split of the wide command line, as a wmain would get
// it. CommandLineToArgvW would do the same but is in SHELL32, which brings
// user32 and gdi32 into the process, and the system then no longer calls the
// control handler of a console program for a logoff or a shutdown.
struct RuntimeStartupInfo {
    int new_mode;
};
extern "C" __declspec(dllimport) int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                                                            int expand_wildcards, RuntimeStartupInfo* info);

std::vector<std::string> program_arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    RuntimeStartupInfo info{0};
    if (__wgetmainargs(&count, &wide, &environment, 0, &info) < 0 || !wide)
        return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf8_of(reinterpret_cast<const char16_t*>(wide[i])));
    return arguments;
}

std::string login_name()
{
    wchar_t name[257];  // the longest user name and its end
    DWORD size = 257;
    if (!GetUserNameW(name, &size) || size == 0) return "";
    return utf8_of(std::u16string_view(reinterpret_cast<const char16_t*>(name), size - 1));
}

std::string computer_name()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) return "";
    return utf8_of(std::u16string_view(reinterpret_cast<const char16_t*>(name), size));
}

} // namespace debit_credit
