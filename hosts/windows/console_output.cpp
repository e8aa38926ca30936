// Text to the console, and the error lines of a program started by a
// double-click, kept on the screen until a key is pressed.

#include "hosts/windows/console_output.h"

#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "terminal/utf8.h"
#include "hosts/locale_charset.h"
#include "hosts/windows/console_events.h"
#include "hosts/windows/console_session.h"

namespace debit_credit {

bool is_console(HANDLE handle)
{
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

bool write_console(HANDLE handle, std::string_view utf8)
{
    const std::u16string wide = utf16_of(utf8);
    const wchar_t* rest = reinterpret_cast<const wchar_t*>(wide.data());
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(handle, rest, left, &written, nullptr) || written == 0) return false;
        rest += written;
        left -= written;
    }
    return true;
}

namespace {

// Set once a line went to standard error on a console of this process alone:
// global because the error lines are written long before the program ends.
bool error_shown_on_own_console = false;

bool console_of_this_process_alone()
{
    DWORD ids[4];
    const DWORD count = GetConsoleProcessList(ids, 4);
    std::vector<std::uint32_t> attached(ids, ids + (count <= 4 ? count : 0));
    if (count > 4) attached.assign(count, 0);  // more than fit: certainly not alone
    return console_is_own(attached, GetCurrentProcessId());
}

// Started by a double-click, the program's console window closes with the
// process: an error line is left there until a key is pressed.
void keep_the_window_for_the_error()
{
    if (closing) return;  // the window is already going away
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (!is_console(out) || !GetConsoleMode(in, &mode)) return;
    // Ctrl-C comes as a key too, and ends the wait like any other.
    SetConsoleMode(in, mode & ~DWORD(ENABLE_PROCESSED_INPUT));
    write_console(out, "Нажмите любую клавишу…");
    FlushConsoleInputBuffer(in);
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(in, &record, 1, &got) || got == 0) break;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    SetConsoleMode(in, mode);
    write_console(out, "\n");
}

} // namespace

void put_text(std::FILE* to, std::string_view utf8)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(to)));
    if (is_console(handle)) {
        std::fflush(to);
        write_console(handle, utf8);
        if (to == stderr && !error_shown_on_own_console && console_of_this_process_alone()) {
            error_shown_on_own_console = true;
            std::atexit(keep_the_window_for_the_error);
        }
        return;
    }
    // Redirected: the UTF-8 bytes themselves, whatever the code page.
    std::fwrite(utf8.data(), 1, utf8.size(), to);
}

} // namespace debit_credit
