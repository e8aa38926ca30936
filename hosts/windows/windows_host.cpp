#include "hosts/system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <io.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "terminal/control_sequences.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_modes.h"
#include "terminal/terminal_traits.h"
#include "terminal/utf8.h"
#include "hosts/line_mode.h"
#include "hosts/locale_charset.h"
#include "hosts/lock_wait.h"
#include "hosts/windows/console_input.h"
#include "hosts/windows/console_session.h"

static_assert(enable_processed_input == ENABLE_PROCESSED_INPUT && enable_line_input == ENABLE_LINE_INPUT
              && enable_echo_input == ENABLE_ECHO_INPUT && enable_window_input == ENABLE_WINDOW_INPUT
              && enable_mouse_input == ENABLE_MOUSE_INPUT && enable_insert_mode == ENABLE_INSERT_MODE
              && enable_quick_edit_mode == ENABLE_QUICK_EDIT_MODE && enable_extended_flags == ENABLE_EXTENDED_FLAGS
              && enable_virtual_terminal_input == ENABLE_VIRTUAL_TERMINAL_INPUT);
static_assert(enable_processed_output == ENABLE_PROCESSED_OUTPUT
              && enable_wrap_at_eol_output == ENABLE_WRAP_AT_EOL_OUTPUT
              && enable_virtual_terminal_processing == ENABLE_VIRTUAL_TERMINAL_PROCESSING
              && disable_newline_auto_return == DISABLE_NEWLINE_AUTO_RETURN);
static_assert(right_alt_pressed == RIGHT_ALT_PRESSED && left_alt_pressed == LEFT_ALT_PRESSED
              && right_ctrl_pressed == RIGHT_CTRL_PRESSED && left_ctrl_pressed == LEFT_CTRL_PRESSED
              && shift_pressed == SHIFT_PRESSED && enhanced_key == ENHANCED_KEY);
static_assert(vk_left == VK_LEFT && vk_right == VK_RIGHT && vk_escape == VK_ESCAPE);

namespace {

HANDLE console_in = INVALID_HANDLE_VALUE;
HANDLE console_out = INVALID_HANDLE_VALUE;
DWORD saved_input_mode = 0;
DWORD saved_output_mode = 0;

// Set by the control handler, which runs on a thread of its own.
volatile LONG break_pending = 0;
volatile LONG closing = 0;  // the window is closed, or the session ends
HANDLE wake_event = nullptr;

// Frames and the restoring write of the close handler never interleave.
CRITICAL_SECTION output_lock;
volatile LONG taken_over = 0;  // 1 while the console is in the drill's modes

// A console process ended by a console event gets this status from the system.
constexpr UINT ended_by_console_event = 0xC000013A;

// False when the console is gone.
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

// The restoring bytes in the console's UTF-16, made before they are needed:
// after a fault the heap is not to be trusted.
std::u16string restore_wide;

// Whatever state the program is in, a fault included: gives the console back
// once. Only the console's own calls from here on.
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

ConsoleRecord plain_record(const INPUT_RECORD& record)
{
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) return {RecordKind::window_size, {}};
    if (record.EventType != KEY_EVENT) return {RecordKind::other, {}};
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    return {RecordKind::key,
            {key.bKeyDown != FALSE, key.wRepeatCount, key.wVirtualKeyCode,
             static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState}};
}

struct WindowsHost final : Host {
    TerminalSize cached_size{80, 24};
    LARGE_INTEGER ticks_per_second{};
    std::vector<ConsoleRecord> held;  // read from the console, not yet handed over
    long long hold_until_ms = 0;      // after an Esc, nothing more is handed over until then
    bool lines = false;               // the line mode: frames dropped, announcements written as lines
    debit_credit::SaidLines said;

    long long now_ms() override
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return now.QuadPart / ticks_per_second.QuadPart * 1000
             + now.QuadPart % ticks_per_second.QuadPart * 1000 / ticks_per_second.QuadPart;
    }

    void read_size()
    {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (GetConsoleScreenBufferInfo(console_out, &info))
            cached_size = console_window_size(info.srWindow.Left, info.srWindow.Top, info.srWindow.Right,
                                              info.srWindow.Bottom, cached_size);
    }

    // Gives back what can be, runs the program's last step and ends with `status`.
    [[noreturn]] void finish(int status)
    {
        EnterCriticalSection(&output_lock);
        restore_console();
        write_console(console_out, debit_credit::end_of_lines(said));
        LeaveCriticalSection(&output_lock);
        Ending ending{status, 0};
        run_before_ending(ending);
        std::exit(ending.status);
    }

    [[noreturn]] void console_gone() { finish(1); }

    // Moves every record the console holds into `held`, without blocking.
    void read_records()
    {
        for (;;) {
            DWORD count = 0;
            if (!GetNumberOfConsoleInputEvents(console_in, &count)) console_gone();
            if (count == 0) return;
            INPUT_RECORD records[128];
            DWORD got = 0;
            if (!ReadConsoleInputW(console_in, records, count < 128 ? count : 128, &got)) console_gone();
            for (DWORD i = 0; i < got; ++i) held.push_back(plain_record(records[i]));
        }
    }

    bool wait(long long deadline_ms, std::string& input) override
    {
        bool repaint = false;
        for (;;) {
            if (closing) finish(static_cast<int>(ended_by_console_event));
            if (break_pending) return repaint;
            long long now = now_ms();
            const bool holding = now < hold_until_ms;
            if (!holding) {
                read_records();
                ConsoleInput taken = take_console_records(held);
                held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(taken.used));
                if (taken.resized) {
                    read_size();
                    repaint = true;
                }
                if (!taken.bytes.empty()) {
                    if (taken.bytes.back() == '\x1b') hold_until_ms = now + esc_timeout_ms;
                    input += taken.bytes;
                    return repaint;
                }
                if (repaint) return true;
            }
            if (deadline_ms >= 0 && now >= deadline_ms) return repaint;
            long long timeout = deadline_ms >= 0 ? deadline_ms - now : -1;
            if (holding && (timeout < 0 || hold_until_ms - now < timeout)) timeout = hold_until_ms - now;
            // While holding, the input handle stays signalled: only the break can wake the wait.
            HANDLE handles[2] = {wake_event, console_in};
            DWORD count = holding ? 1 : 2;
            DWORD ms = timeout < 0 ? INFINITE : timeout > 1000000 ? 1000000 : static_cast<DWORD>(timeout);
            if (WaitForMultipleObjects(count, handles, FALSE, ms) == WAIT_FAILED) console_gone();
        }
    }

    void discard_input() override
    {
        // Keys only: a window-size record still to come must still repaint.
        read_records();
        std::erase_if(held, [](const ConsoleRecord& record) { return record.kind == RecordKind::key; });
    }

    // The line mode draws nothing, so no size is too small for it.
    TerminalSize size() override { return lines ? TerminalSize{80, 25} : cached_size; }

    bool break_requested() override { return break_pending != 0; }

    void write_frame(std::string_view bytes) override
    {
        if (!lines) send(bytes);
    }

    void announce(const Announcement& a) override
    {
        if (lines) send(debit_credit::announcement_line(said, a, Charset::utf8));
    }

    void send(std::string_view bytes)
    {
        EnterCriticalSection(&output_lock);
        const bool written = write_console(console_out, bytes);
        LeaveCriticalSection(&output_lock);
        if (closing) finish(static_cast<int>(ended_by_console_event));
        if (!written) console_gone();
    }

    [[noreturn]] void end(int status, std::string_view farewell) override
    {
        EnterCriticalSection(&output_lock);
        restore_console();
        FlushConsoleInputBuffer(console_in);
        write_console(console_out, debit_credit::end_of_lines(said));
        if (!farewell.empty()) write_console(console_out, farewell);
        LeaveCriticalSection(&output_lock);
        Ending ending{status, 0};
        run_before_ending(ending);
        std::exit(ending.status);
    }
};

WindowsHost host;

bool is_console(HANDLE handle)
{
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

} // namespace

// The console is spoken to in UTF-16 and redirected output is UTF-8, so the
// program's own UTF-8 is the character set everywhere; the console's code
// pages are never needed, and left as they are.
std::optional<Charset> locale_charset() { return Charset::utf8; }

const char* const charset_unusable_line = "debit-credit: the console cannot show Cyrillic letters\n";

namespace {

// Set once a line went to standard error on a console of this process alone.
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

TerminalTraits host_terminal_traits()
{
    // The classic console and Windows Terminal both draw the 256-colour
    // palette; true colour where it is announced. Erased cells take the
    // current background there.
    const char* colorterm_variable = std::getenv("COLORTERM");
    const std::string_view colorterm = colorterm_variable ? colorterm_variable : "";
    TerminalTraits traits;
    traits.colors = colorterm == "truecolor" || colorterm == "24bit" ? ColorMode::true_color
                                                                                             : ColorMode::indexed_256;
    traits.background_erase = true;
    traits.charset = Charset::utf8;
    // The console is asked nothing: large frames keep their synchronized-update
    // marks, which Windows Terminal holds the screen for and the classic console passes over.
    traits.synchronized_output = true;
    return traits;
}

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

// The build number of the running Windows, as the system itself reports it
// (GetVersionEx answers what the program's manifest claims); 0 if unknown.
static std::uint32_t windows_build()
{
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    FARPROC found = ntdll ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    if (!found) return 0;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (reinterpret_cast<GetVersion>(reinterpret_cast<void*>(found))(&version) != 0) return 0;
    return version.dwBuildNumber;
}

namespace {

// The screen takes the console's escape sequences; the line mode needs none,
// and leaves the output mode as it is.
Host* open_console_host(bool lines)
{
    console_in = GetStdHandle(STD_INPUT_HANDLE);
    console_out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!is_console(console_in) || !is_console(console_out) || !GetConsoleMode(console_in, &saved_input_mode)
        || !GetConsoleMode(console_out, &saved_output_mode)) {
        put_text(stderr, "debit-credit: нужен терминал: стандартный ввод и вывод должны быть терминалом\n");
        return nullptr;
    }
    const auto set_output_mode = [](std::uint32_t asked, std::uint32_t& back) {
        DWORD read_back = 0;
        if (!SetConsoleMode(console_out, asked) || !GetConsoleMode(console_out, &read_back)) return false;
        back = read_back;
        return true;
    };
    if (!lines && negotiate_output_mode(saved_output_mode, set_output_mode) == 0) {
        SetConsoleMode(console_out, saved_output_mode);
        put_text(stderr, "debit-credit: эта консоль не понимает управляющих последовательностей "
                         "(нужна Windows 10 версии 1703 или новее, без устаревшей консоли)\n");
        return nullptr;
    }
    const bool shaped = console_takes_cursor_shape(windows_build(), std::getenv("WT_SESSION") != nullptr);
    wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    InitializeCriticalSection(&output_lock);
    QueryPerformanceFrequency(&host.ticks_per_second);
    // The blinking underline only where the console gives its own shape back for DECSCUSR 0.
    static EnteredModes modes;
    if (!lines) {
        add_screen_modes(modes);
        CursorRule cursor;
        cursor.underline = shaped;
        add_cursor_mode(modes, cursor);
    }
    host.lines = lines;
    restore_wide = utf16_of(restoring_bytes(modes));
    InterlockedExchange(&taken_over, 1);

    // A stack overflow still leaves the fault filter room to run.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    SetUnhandledExceptionFilter(on_fault);
    std::signal(SIGABRT, on_abort);
    SetConsoleCtrlHandler(on_console_event, TRUE);

    SetConsoleMode(console_in, drill_input_mode(saved_input_mode));
    if (!lines) write_console(console_out, entering_bytes(modes));
    host.read_size();
    return &host;
}

} // namespace

Host* open_terminal_host() { return open_console_host(false); }

namespace debit_credit {

Host* open_line_host() { return open_console_host(true); }

// The console places its cursor wherever it takes escape sequences; where it
// takes none the screen says so and ends.
bool terminal_places_cursor() { return true; }

} // namespace debit_credit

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
