// The Windows console's Host: console input records in, frames out in
// UTF-16, the console's modes entered and given back, its traits.

#include "hosts/system.h"

#include <cstdlib>
#include <vector>

#include "terminal/control_sequences.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_modes.h"
#include "terminal/terminal_traits.h"
#include "terminal/utf8.h"
#include "hosts/line_mode.h"
#include "hosts/locale_charset.h"
#include "hosts/windows/console_events.h"
#include "hosts/windows/console_input.h"
#include "hosts/windows/console_output.h"
#include "hosts/windows/console_session.h"

namespace debit_credit {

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
        if (lines) send(announcement_line(said, a, Charset::utf8));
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

// The process's one host: open_terminal_host hands it out and it lives until the process ends.
WindowsHost console_host;

} // namespace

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
    QueryPerformanceFrequency(&console_host.ticks_per_second);
    // The blinking underline only where the console gives its own shape back for DECSCUSR 0.
    static EnteredModes modes;
    if (!lines) {
        add_screen_modes(modes);
        CursorRule cursor;
        cursor.underline = shaped;
        add_cursor_mode(modes, cursor);
    }
    console_host.lines = lines;
    handle_console_events(modes);

    SetConsoleMode(console_in, drill_input_mode(saved_input_mode));
    if (!lines) write_console(console_out, entering_bytes(modes));
    console_host.read_size();
    return &console_host;
}

} // namespace

Host* open_terminal_host() { return open_console_host(false); }

Host* open_line_host() { return open_console_host(true); }

// The console places its cursor wherever it takes escape sequences; where it
// takes none the screen says so and ends.
bool terminal_places_cursor() { return true; }

} // namespace debit_credit
