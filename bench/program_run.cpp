/*
 * Runs a program in an 80x25 pseudo-terminal and plays the part of the terminal: it collects the
 * output, answers the program's query and types keys. Output gathers in one Run, and a step is
 * whatever arrives until the program falls quiet, so steps must be read in the order the program
 * produces them. One entry point plays a short scripted drill and notes bytes and write calls per
 * step; the other runs the program under callgrind up to its title and reads the instruction count
 * from the dump. Both end by killing and reaping the child.
 */
#include "bench/program_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace debit_credit {

namespace {

using Clock = std::chrono::steady_clock;

// Output quiet this long ends a step: every frame of the drill goes out at once.
constexpr int quiet_ms = 150;

// The kernel's figure is a running total for the process, so callers subtract the previous one.
// Gives -1 when the file or the line cannot be read.
long long write_calls(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);)
        if (line.rfind("syscw:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

struct Run {
    pid_t pid;
    int master;
    std::string output;

    // Reads until the output has been quiet for quiet_ms after something came, or `longest_ms` pass.
    std::size_t read_step(int longest_ms, bool answer_query, const std::string& answer)
    {
        const std::size_t before = output.size();
        const auto until = Clock::now() + std::chrono::milliseconds(longest_ms);
        auto last = Clock::now();
        // Without a query to answer, this starts true and the search below is skipped.
        bool answered = !answer_query;
        while (Clock::now() < until) {
            pollfd fd{master, POLLIN, 0};
            // The short timeout lets the loop check both time limits while no output comes.
            if (poll(&fd, 1, 10) > 0) {
                char chunk[8192];
                const ssize_t got = read(master, chunk, sizeof chunk);
                if (got <= 0) break;
                output.append(chunk, static_cast<std::size_t>(got));
                last = Clock::now();
                // Searches all output so far, since the query may be split between two reads.
                if (!answered && output.find("\x1b[c") != std::string::npos) {
                    if (!answer.empty() && write(master, answer.data(), answer.size()) < 0) break;
                    answered = true;
                }
                continue;
            }
            // Silence before the first byte does not end the step, so a frame that comes only
            // after seconds is still waited for, up to the limit.
            if (output.size() > before && Clock::now() - last >= std::chrono::milliseconds(quiet_ms)) break;
        }
        return output.size() - before;
    }
};

} // namespace

namespace {

pid_t start_in_pty(const std::vector<std::string>& command, const std::string& term, int& master)
{
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    // The parent, or a failed fork with -1, leaves here; the rest runs in the child.
    if (pid != 0) return pid;
    const std::string term_variable = "TERM=" + term;
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const char* path = std::getenv("PATH");
    const std::string path_variable = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
    // The child gets these three variables and nothing else from the caller's environment, which
    // could otherwise change what is measured.
    char* const envp[] = {const_cast<char*>(term_variable.c_str()), const_cast<char*>("LANG=C.UTF-8"),
                          const_cast<char*>(path_variable.c_str()), nullptr};
    execvpe(argv[0], argv.data(), envp);
    // Unlike exit(), this does not flush the stdio buffers copied from the parent, whose text
    // would then appear twice.
    _exit(127);
}

} // namespace

long long instructions_to_title(const std::string& program, const std::string& answer)
{
    char folder_template[] = "/tmp/first-frame-XXXXXX";
    const char* folder = mkdtemp(folder_template);
    if (!folder) return -1;
    const std::string out = std::string(folder) + "/callgrind.out";
    Run run{-1, -1, {}};
    run.pid = start_in_pty({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program}, "xterm-256color",
                           run.master);
    if (run.pid < 0) return -1;
    // Under callgrind the title takes a while; it is complete once the prompt under it has come and all is quiet.
    const std::string prompt = "\xd0\x9d\xd0\xb0\xd0\xb6\xd0\xbc\xd0\xb8\xd1\x82\xd0\xb5";  // "Нажмите"
    run.read_step(60000, true, answer);
    // The first read may end at a pause before the prompt, so up to 100 further reads of at most a
    // second follow.
    for (int k = 0; k < 100 && run.output.find(prompt) == std::string::npos; ++k) run.read_step(1000, false, "");
    long long instructions = -1;
    if (run.output.find(prompt) != std::string::npos
        && std::system(("callgrind_control -d " + std::to_string(run.pid) + " >/dev/null 2>&1").c_str()) == 0) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream dump(entry.path());
            for (std::string line; std::getline(dump, line);)
                if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
                    instructions = std::max(instructions, std::stoll(line.substr(line.find(':') + 1)));
        }
    }
    kill(run.pid, SIGKILL);
    waitpid(run.pid, nullptr, 0);
    close(run.master);
    std::filesystem::remove_all(folder);
    return instructions;
}

std::vector<ProgramStep> run_program_in_pty(const std::string& program, const std::string& term,
                                            const std::string& answer)
{
    Run run{-1, -1, {}};
    run.pid = start_in_pty({program}, term, run.master);
    if (run.pid < 0) return {};
    std::vector<ProgramStep> steps;
    long long writes = 0;
    // Totals of 2 and then 3 write calls are stored as 2 for the first step and 1 for the second.
    const auto step = [&](const std::string& name, std::size_t bytes) {
        const long long now = write_calls(run.pid);
        steps.push_back({name, bytes, now - writes});
        writes = now;
    };
    step("start to a complete title", run.read_step(3000, true, answer));
    const struct {
        const char* name;
        const char* key;
        int longest_ms;
    } script[] = {
        {"right arrow: the instruction box", "\x1b[C", 3000},
        {"the box over: the question label", "", 12000},
        {"the question after the label", "", 3000},
        {"left arrow: debit", "\x1b[D", 3000},
        {"right arrow: credit", "\x1b[C", 3000},
        {"left arrow: debit", "\x1b[D", 3000},
        {"Enter: the answer", "\r", 3000},
    };
    // An empty key types nothing: those steps wait for frames the program shows by its own clock.
    for (const auto& s : script) {
        const std::string key = s.key;
        if (!key.empty() && write(run.master, key.data(), key.size()) < 0) break;
        // The read is an argument and so completes before step() looks at the write count, which
        // then includes this step's writes.
        step(s.name, run.read_step(s.longest_ms, false, ""));
    }
    kill(run.pid, SIGTERM);
    waitpid(run.pid, nullptr, 0);
    close(run.master);
    return steps;
}

} // namespace debit_credit
