#pragma once
// The real program in a pseudo-terminal, its output read through libvterm.

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/vterm_view.h"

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
               const std::string& term = "xterm-256color");
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Reads what the program wrote for up to `ms` milliseconds.
    void pump(int ms);
    // Pumps until `ready` holds or `timeout_ms` pass; false on timeout.
    bool wait_for(const std::function<bool(const VtermView&)>& ready, int timeout_ms);
    bool wait_for_text(const std::string& utf8, int timeout_ms);
    void send(const std::string& bytes);
    void resize(int rows, int columns);
    // Waits for the program to end; false on timeout.
    bool wait_exit(int timeout_ms);
    bool mode_restored() const;
    // CPU time the program has used, in clock ticks.
    long cpu_ticks() const;
};

// The built program.
std::string program_path();
