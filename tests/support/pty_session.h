#pragma once
// The real program in a pseudo-terminal, its output read through libvterm.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/vterm_view.h"

namespace debit_credit {

// How the program is started, where a test needs it otherwise.
struct PtyLaunch {
    std::vector<std::string> command;   // empty: the program, with the session's arguments
    std::vector<std::string> environment;  // added to TERM and LANG
    std::vector<int> ignored_signals;   // ignored from the start, as nohup does
    bool nonblocking = false;           // the terminal's open file has O_NONBLOCK set
};

struct PtySession {
    pid_t pid = -1;
    int master = -1;
    int slave = -1;          // kept open to read the terminal's mode
    termios mode_before{};
    VtermView view;
    std::string output;      // every byte the program wrote
    int status = -1;         // wait status once it ended

    // Starts the program with `arguments` in a terminal of the given size.
    PtySession(const std::vector<std::string>& arguments, int rows = 25, int columns = 80,
               const std::string& term = "xterm-256color", const PtyLaunch& launch = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Reads what the program wrote for up to `ms` milliseconds.
    void pump(int ms);
    // Pumps until `ready` holds or `timeout_ms` pass; false on timeout.
    bool wait_for(const std::function<bool(const VtermView&)>& ready, int timeout_ms);
    bool wait_for_text(const std::string& utf8, int timeout_ms);
    void send(const std::string& bytes);
    // Sends all of `bytes`, waiting while the terminal takes no more, for up
    // to `timeout_ms`; what the program writes meanwhile is read. Returns
    // the bytes sent.
    std::size_t send_all(const std::string& bytes, int timeout_ms);
    void resize(int rows, int columns);
    // Changes the size without reading what the program wrote meanwhile.
    void resize_unread(int rows, int columns);
    // Waits for the program to end; false on timeout. Unless `reading`, what
    // it writes meanwhile is left unread.
    bool wait_exit(int timeout_ms, bool reading = true);
    // The terminal goes away: its other side is closed.
    void close_master();
    // Bytes written to the terminal that nobody has read yet.
    int input_left() const;
    // Bytes the program has written so far, to any file.
    long long bytes_written() const;
    // Write calls the program has made so far, to any file.
    long long write_calls() const;
    // Stops the program with SIGSTOP and waits until it is stopped.
    void stop();
    // The program's resident size in kB.
    long resident_kb() const;
    bool mode_restored() const;
    // CPU time the program has used, in clock ticks.
    long cpu_ticks() const;
};

// The built program.
std::string program_path();

// Lines of the title screen the terminal tests wait for.
inline const std::string title_text = "Лабораторная работа номер 2 ( часть 1 )";
inline const std::string prompt_text = "Нажмите клавишу \"стрелка вправо\"";

// Milliseconds of real time since `start`.
long long ms_since(std::chrono::steady_clock::time_point start);

// A process's state letter in /proc (R, S, T, Z ...); '?' when it is gone.
char process_state(pid_t pid);

// The last state each DEC private mode was set to in `output` (true: set).
std::map<int, bool> private_modes(const std::string& output);

// A wait status in words, for comparing and for failure messages.
std::string status_text(int status);

// CPU time a process has used, in clock ticks.
long cpu_ticks_of(pid_t pid);

} // namespace debit_credit
