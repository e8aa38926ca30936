// Holds a file open the way a spreadsheet holds an open CSV (others may read
// it, not write it) until a second file appears, for the wine smoke test.
//
//   hold_file.exe FILE LET-GO-FILE     prints "held" once it holds FILE

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) return 2;
    HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    std::puts("held");
    std::fflush(stdout);
    // Never for ever: the test may be gone.
    for (int waited_ms = 0; waited_ms < 120000 && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES;
         waited_ms += 20)
        Sleep(20);
    CloseHandle(held);
    std::puts("let go");
    return 0;
}
