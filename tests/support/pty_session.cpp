/*
 * Runs a program on the slave side of a pseudo-terminal while the test holds the master side. What
 * the program writes goes through pump, which adds the bytes to the raw output and feeds them to
 * the emulated view; the waiting methods call pump in short slices and test the view or the
 * process in between. The wait status stays -1 until wait_exit collects the process, and the
 * destructor relies on that to know whether to kill it. The remaining functions read /proc, the
 * terminal's mode or the collected output.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace debit_credit {

std::string program_path() { return DEBIT_CREDIT_PROGRAM; }

long long ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

PtySession::PtySession(const std::vector<std::string>& arguments, int rows, int columns, const std::string& term,
                       const PtyLaunch& launch)
    : view(rows, columns)
{
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // On failure pid and both descriptors keep their -1, so pump only sleeps and the destructor
    // has nothing to kill or close.
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
    // Taken before the fork, so the program cannot have changed the mode yet; mode_restored
    // compares against it.
    tcgetattr(slave, &mode_before);
    pid = fork();
    if (pid == 0) {
        rlimit no_core{0, 0};  // the fatal-signal tests need no core files
        setrlimit(RLIMIT_CORE, &no_core);
        // Whatever the test runner ignored or blocked is not passed on.
        sigset_t none;
        // The signal mask and ignored signals survive execve, so both are reset here.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        // After the loop above, which would otherwise set these back to the default.
        for (int sig : launch.ignored_signals) signal(sig, SIG_IGN);
        // Only a session leader without a controlling terminal can acquire one with TIOCSCTTY, so
        // setsid comes first.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        // The flag belongs to the open file, which the three duplicates below share.
        if (launch.nonblocking) fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        // With a copy left open here, close_master in the parent would not hang up the terminal.
        close(master);
        close(slave);
        std::vector<std::string> words = launch.command;
        if (words.empty()) {
            words.push_back(program_path());
            words.insert(words.end(), arguments.begin(), arguments.end());
        }
        std::vector<char*> argv;
        // argv points into the strings of words, which must not change from here until execve.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables = {"TERM=" + term, "LANG=C.UTF-8"};
        variables.insert(variables.end(), launch.environment.begin(), launch.environment.end());
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        // No PATH search is made, so the first word must be a path; the environment is only what
        // was put together above.
        execve(argv[0], argv.data(), envp.data());
        // Leaves without running the exit handlers or flushing the buffers copied from the test
        // runner.
        _exit(127);
    }
    // Lets send_all get control back when the terminal is full, instead of blocking in write.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession()
{
    // Once wait_exit has collected the process its pid may belong to another one, so it is not
    // signalled again.
    if (pid > 0 && status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
}

void PtySession::pump(int ms)
{
    // After close_master the time still passes, so the loops that call pump do not spin.
    if (master < 0) {
        usleep(static_cast<useconds_t>(ms) * 1000);
        return;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, left > 0 ? int(left) : 0) > 0) {
            char bytes[8192];
            ssize_t got = read(master, bytes, sizeof bytes);
            if (got > 0) {
                output.append(bytes, std::size_t(got));
                view.feed(std::string_view(bytes, std::size_t(got)));
                // Skips the deadline check: output that is ready is read even after the time is
                // up, which is how pump(0) drains the terminal.
                continue;
            }
        }
        if (left <= 0) return;
    }
}

bool PtySession::wait_for(const std::function<bool(const VtermView&)>& ready, int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The condition is tested before the clock, so what the last pump read still counts, and a
    // zero timeout tests once.
    while (!ready(view)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        pump(20);
    }
    return true;
}

bool PtySession::wait_for_text(const std::string& utf8, int timeout_ms)
{
    return wait_for([&utf8](const VtermView& v) { return v.contains(utf8); }, timeout_ms);
}

void PtySession::send(const std::string& bytes)
{
    // A single attempt; send_all is the one that retries when the terminal takes only part.
    ssize_t ignored = write(master, bytes.data(), bytes.size());
    (void)ignored;
}

std::size_t PtySession::send_all(const std::string& bytes, int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::size_t sent = 0;
    while (sent < bytes.size() && std::chrono::steady_clock::now() < until) {
        ssize_t wrote = write(master, bytes.data() + sent, bytes.size() - sent);
        if (wrote > 0) {
            sent += std::size_t(wrote);
            continue;
        }
        pollfd fd{master, POLLOUT, 0};
        poll(&fd, 1, 10);
        // A program blocked on writing its own output would not get round to reading its input, so
        // the output is drained between attempts.
        pump(0);
    }
    return sent;
}

void PtySession::resize(int rows, int columns)
{
    // Output meant for the old size has to reach the view before the view changes.
    pump(0);
    resize_unread(rows, columns);
}

void PtySession::resize_unread(int rows, int columns)
{
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // Before the ioctl, so that the repaint it causes meets a view of the new size.
    view.resize(rows, columns);
    ioctl(master, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

bool PtySession::wait_exit(int timeout_ms, bool reading)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // A status already collected ends the loop at once, so repeated calls are harmless.
    while (status == -1) {
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) == pid) {
            status = s;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        if (reading)
            pump(10);
        else
            usleep(10000);
    }
    // Collects what the program wrote just before it ended.
    if (reading) pump(50);
    return true;
}

void PtySession::close_master()
{
    close(master);
    master = -1;
}

int PtySession::input_left() const
{
    int count = 0;
    ioctl(slave, FIONREAD, &count);
    return count;
}

namespace {

// One count from the process's /proc/PID/io; -1 when it cannot be read.
long long io_count(pid_t pid, const std::string& name)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    // The name must start the line: "wchar: 4096" leaves " 4096", whose blank stoll skips.
    for (std::string line; std::getline(io, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stoll(line.substr(name.size() + 1));
    return -1;
}

} // namespace

long long PtySession::bytes_written() const { return io_count(pid, "wchar"); }

long long PtySession::write_calls() const { return io_count(pid, "syscw"); }

void PtySession::stop()
{
    kill(pid, SIGSTOP);
    // The signal takes effect asynchronously; the polling gives up after 500 sleeps of 2 ms, about
    // a second.
    for (int tries = 0; tries < 500 && process_state(pid) != 'T'; ++tries) usleep(2000);
}

char process_state(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name may itself hold parentheses, so the last one counts: in "12 (a) b) S 1" the
    // state is two places after it. An unreadable file leaves the line empty and gives '?'.
    std::size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

long PtySession::resident_kb() const
{
    // This local hides the member status. A process without a VmRSS line, such as a zombie, gives
    // -1.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

bool PtySession::mode_restored() const
{
    termios now{};
    tcgetattr(slave, &now);
    // Compares flags and control characters only; line speeds are left out.
    return now.c_iflag == mode_before.c_iflag && now.c_oflag == mode_before.c_oflag
        && now.c_lflag == mode_before.c_lflag && now.c_cflag == mode_before.c_cflag
        && std::memcmp(now.c_cc, mode_before.c_cc, sizeof now.c_cc) == 0;
}

long PtySession::cpu_ticks() const { return cpu_ticks_of(pid); }

long cpu_ticks_of(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name in parentheses; utime and stime are fields 14 and 15.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Counting starts at 3 because the state, the first field after the name, is field 3.
    for (int index = 3; rest >> field; ++index) {
        if (index == 14) utime = std::stol(field);
        if (index == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

std::map<int, bool> private_modes(const std::string& output)
{
    std::map<int, bool> modes;
    for (std::size_t at = output.find("\x1b[?"); at != std::string::npos; at = output.find("\x1b[?", at + 1)) {
        std::size_t end = output.find_first_not_of("0123456789;", at + 3);
        // A sequence that is cut off or ends in another letter sets no mode.
        if (end == std::string::npos || (output[end] != 'h' && output[end] != 'l')) continue;
        std::string numbers = output.substr(at + 3, end - at - 3);
        // One sequence may carry several modes: "1049;25" gives 1049 from 0 to 4, then 25 from 5
        // to 7, and from = 8 ends the loop. Empty numbers are passed over, and later sequences
        // overwrite earlier ones.
        for (std::size_t from = 0; from <= numbers.size();) {
            std::size_t to = numbers.find(';', from);
            if (to == std::string::npos) to = numbers.size();
            if (to > from) modes[std::stoi(numbers.substr(from, to - from))] = output[end] == 'h';
            from = to + 1;
        }
    }
    return modes;
}

std::string status_text(int status)
{
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    // Also reached with the -1 of a session not yet collected, giving "status -1".
    return "status " + std::to_string(status);
}

} // namespace debit_credit
