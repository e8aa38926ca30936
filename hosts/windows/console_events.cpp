#include "hosts/windows/console_events.h"

#include <csignal>
#include <string>

#include "terminal/utf8.h"
#include "hosts/lock_wait.h"
#include "hosts/windows/console_session.h"

namespace debit_credit {

HANDLE console_in = INVALID_HANDLE_VALUE;
HANDLE console_out = INVALID_HANDLE_VALUE;
DWORD saved_input_mode = 0;
DWORD saved_output_mode = 0;

volatile LONG break_pending = 0;
volatile LONG closing = 0;
HANDLE wake_event = nullptr;

CRITICAL_SECTION output_lock;

namespace {

volatile LONG taken_over = 0;  // 1 while the console is in the drill's modes

// The restoring bytes in the console's UTF-16, made before they are needed:
// after a fault the heap is not to be trusted.
std::u16string restore_wide;

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        InterlockedExchange(&break_pending, 1);
        SetEvent(wake_event);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
        // The window or the session goes away, and the system ends the process
        // a few seconds from now. The program's own thread gives the console
        // back, saves the results line and ends it, at its next wait or at
        // once if it is waiting; a wait for the results file already under
        // way is cut short too, so that the line goes in before the end.
        const ULONGLONG since = GetTickCount64();
        cut_lock_waits(close_lock_wait_ms(0));
        InterlockedExchange(&closing, 1);
        SetEvent(wake_event);
        Sleep(DWORD(close_handler_wait_ms(static_cast<long long>(GetTickCount64() - since))));
        return FALSE;
    }
    default:
        return FALSE;
    }
}

LONG WINAPI on_fault(EXCEPTION_POINTERS*)
{
    restore_console();
    return EXCEPTION_CONTINUE_SEARCH;  // the system reports the fault as usual
}

void on_abort(int) { restore_console(); }

} // namespace

void restore_console()
{
    if (InterlockedExchange(&taken_over, 0) == 0) return;
    const wchar_t* rest = reinterpret_cast<const wchar_t*>(restore_wide.data());
    DWORD left = static_cast<DWORD>(restore_wide.size());
    for (DWORD written = 0; left > 0 && WriteConsoleW(console_out, rest, left, &written, nullptr) && written > 0;) {
        rest += written;
        left -= written;
    }
    SetConsoleMode(console_out, saved_output_mode);
    SetConsoleMode(console_in, saved_input_mode);
}

void handle_console_events(const EnteredModes& modes)
{
    wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    InitializeCriticalSection(&output_lock);
    restore_wide = utf16_of(restoring_bytes(modes));
    InterlockedExchange(&taken_over, 1);

    // A stack overflow still leaves the fault filter room to run.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    SetUnhandledExceptionFilter(on_fault);
    std::signal(SIGABRT, on_abort);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

} // namespace debit_credit
