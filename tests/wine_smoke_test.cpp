// The cross-built Windows program run under wine: its command line with
// output through pipes, and in a console (wine's, on a pseudo-terminal) the
// ways out at the title screen with their exit statuses. Wine's console
// re-renders whatever the program draws, so the picture is not judged here.
//
//   wine_smoke_tests WINE PROGRAM.exe   (WINEPREFIX and WINEDEBUG from the caller)

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/pty_session.h"
#include "tests/read_file.h"
#include "tests/report_fixtures.h"

namespace {

std::string wine;
std::string program;

// Generous: the first start of a fresh wine prefix takes many seconds.
constexpr int start_ms = 90000;

using Clock = std::chrono::steady_clock;

int exit_status(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

std::vector<char*> command(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

struct Finished {
    int status = -1;  // -1: did not end in time
    std::string out, err;
};

// Reads both pipes until they close or time runs out.
void drain(int out, int err, Finished& done, int timeout_ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* into[2] = {&done.out, &done.err};
    int open_pipes = 2;
    while (open_pipes > 0 && Clock::now() < until) {
        if (poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char bytes[4096];
            ssize_t got = read(fds[i].fd, bytes, sizeof bytes);
            if (got > 0) {
                into[i]->append(bytes, std::size_t(got));
            } else {
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
}

bool wait_exit(pid_t pid, int& status, int timeout_ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < until) {
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) == pid) {
            status = exit_status(s);
            return true;
        }
        usleep(20000);
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

// The program with pipes for its output and no console at all.
Finished run_redirected(const std::vector<std::string>& arguments)
{
    Finished done;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return done;
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        std::vector<std::string> words{wine, program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        execv(wine.c_str(), command(words).data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    drain(out[0], err[0], done, start_ms);
    close(out[0]);
    close(err[0]);
    wait_exit(pid, done.status, 5000);
    return done;
}

// The program in wine's console on a pseudo-terminal of 80x25.
struct ConsoleRun {
    pid_t pid = -1;
    int master = -1;
    std::string output;

    explicit ConsoleRun(const std::vector<std::string>& arguments)
    {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            std::vector<std::string> words{wine, program};
            words.insert(words.end(), arguments.begin(), arguments.end());
            execv(wine.c_str(), command(words).data());
            _exit(127);
        }
        if (master >= 0) fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }

    ~ConsoleRun()
    {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, WNOHANG);
        }
        if (master >= 0) close(master);
    }

    void pump(int ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, left > 0 ? int(left) : 0) > 0) {
                char bytes[8192];
                ssize_t got = read(master, bytes, sizeof bytes);
                if (got > 0) {
                    output.append(bytes, std::size_t(got));
                    continue;
                }
            }
            if (left <= 0) return;
        }
    }

    // Until `text` has been written (after the first `from` bytes) or time runs out.
    bool wait_for(const std::string& text, int timeout_ms, std::size_t from = 0)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (output.find(text, from) == std::string::npos) {
            if (Clock::now() >= until) return false;
            pump(50);
        }
        return true;
    }

    void send(const std::string& bytes)
    {
        ssize_t ignored = write(master, bytes.data(), bytes.size());
        (void)ignored;
    }

    // The exit status; -1 when it did not end in time.
    int finish(int timeout_ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < until) {
            int s = 0;
            if (waitpid(pid, &s, WNOHANG) == pid) {
                pid = -1;
                pump(100);
                return exit_status(s);
            }
            pump(20);
        }
        return -1;
    }
};

TEST(WindowsProgram, CommandLineRedirected)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string out, err;  // err: a part of it
    };
    const std::vector<Case> cases = {
        {"--version",
         {"--version"},
         0,
         "debit-credit " DEBIT_CREDIT_VERSION "\r\nCopyright (C) 2026 The debit-credit authors\r\n"
         "License: MIT (Expat) <https://opensource.org/license/mit>.\r\n"
         "This is free software: you are free to change and redistribute it.\r\n"
         "There is NO WARRANTY, to the extent permitted by law.\r\n",
         ""},
        {"an unknown argument keeps its Russian letters", {"--справка"}, 2, "",
         "неизвестный аргумент «--справка»"},
        {"no console: the drill cannot start", {}, 1, "", "нужен терминал"},
    };
    for (const Case& c : cases) {
        Finished done = run_redirected(c.arguments);
        EXPECT_EQ(done.status, c.status) << c.name;
        EXPECT_EQ(done.out, c.out) << c.name;
        EXPECT_NE(done.err.find(c.err), std::string::npos) << c.name << ": " << done.err;
    }
    Finished help = run_redirected({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Использование: debit-credit ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Ctrl-C — прервать.\r\n"), std::string::npos) << help.out;
    // In a file or a pipe, the line ends of every Windows console program.
    for (std::size_t at = help.out.find('\n'); at != std::string::npos; at = help.out.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && help.out[at - 1] == '\r') << "a bare line feed at byte " << at;
}

TEST(WindowsProgram, VersionOnTheConsole)
{
    ConsoleRun run({"--version"});
    EXPECT_EQ(run.finish(start_ms), 0);
    EXPECT_NE(run.output.find("debit-credit " DEBIT_CREDIT_VERSION), std::string::npos) << run.output;
}

// The continue prompt of the title screen: the program waits for a key.
const std::string title_prompt = "Нажмите клавишу";

TEST(WindowsProgram, EscAtTheTitleEndsWithStatusZero)
{
    ConsoleRun run({});
    ASSERT_TRUE(run.wait_for(title_prompt, start_ms)) << run.output;
    // Wine's console passes a lone Esc on only when the next key comes.
    run.send("\x1b");
    run.pump(200);
    run.send("x");
    EXPECT_EQ(run.finish(20000), 0);
}

TEST(WindowsProgram, CtrlCAtTheTitleEndsWithStatus255)
{
    ConsoleRun run({});
    ASSERT_TRUE(run.wait_for(title_prompt, start_ms)) << run.output;
    const std::size_t before = run.output.size();
    run.send("\x03");
    EXPECT_EQ(run.finish(20000), 255);
    EXPECT_NE(run.output.find("^C", before), std::string::npos) << run.output.substr(before);
}

TEST(WindowsProgram, NoCpuWhileWaitingForAKey)
{
    ConsoleRun run({});
    ASSERT_TRUE(run.wait_for(title_prompt, start_ms)) << run.output;
    run.pump(500);
    const long before = cpu_ticks_of(run.pid);
    run.pump(3000);
    EXPECT_LE(cpu_ticks_of(run.pid) - before, 5) << "clock ticks spent in 3 s at the title";
}

TEST(WindowsProgram, ArrowsAndEnterAnswerThenEscEndsAndTheResultsLineIsWritten)
{
    char folder[] = "/tmp/wine-results-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string results = std::string(folder) + "/результаты.csv";
    // Wine shows the Linux root as drive Z:.
    std::string windows_path = "Z:" + results;
    for (char& c : windows_path)
        if (c == '/') c = '\\';
    ConsoleRun run({"--results", windows_path});
    ASSERT_TRUE(run.wait_for(title_prompt, start_ms)) << run.output;
    run.send("\x1b[C");
    // The instruction box for eight seconds, then the first question's hint.
    ASSERT_TRUE(run.wait_for("Enter", 30000)) << run.output;
    run.send("\x1b[D");
    run.pump(500);
    run.send("\r");
    // Counted after the answer, once any warning's five seconds are over.
    ASSERT_TRUE(run.wait_for("Заданных вопросов", 20000)) << run.output;
    // Keys during the next question's label are dropped: Esc once its hint is up.
    ASSERT_TRUE(run.wait_for("Enter", 10000, run.output.find("Заданных вопросов"))) << run.output;
    run.send("\x1b");
    run.pump(200);
    run.send("x");
    EXPECT_EQ(run.finish(30000), 0);
    const std::string lines = read_file(results);
    EXPECT_EQ(lines.rfind("end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n", 0), 0u) << lines;
    EXPECT_NE(lines.find(",quit,1,"), std::string::npos) << lines;
    std::filesystem::remove_all(folder);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: %s WINE PROGRAM.exe\n", argv[0]);
        return 2;
    }
    wine = argv[1];
    program = argv[2];
    return RUN_ALL_TESTS();
}

// The report in the .exe: a file and a page with Cyrillic names, read and written through Windows' own calls.
TEST(WindowsProgram, TheReport)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("wine-report-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string results = (dir / "итоги.csv").string(), page = (dir / "отчёт.html").string();
    if (std::FILE* f = std::fopen(results.c_str(), "wb")) {
        std::fwrite(morning.data(), 1, morning.size(), f);
        std::fclose(f);
    }
    // Wine shows the whole Unix file system as drive Z:.
    auto windows_path = [](std::string path) {
        for (char& c : path)
            if (c == '/') c = '\\';
        return "Z:" + path;
    };
    Finished done = run_redirected({"--report", windows_path(results), "--login", "petrov"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("\r\nСтудентов: 1\r\n"), std::string::npos) << done.out;
    EXPECT_NE(done.out.find("\r\nПроходов: 2 (закончено 2, выход по Esc 0, прервано 0)\r\n"), std::string::npos) << done.out;
    done = run_redirected({"--report", windows_path(results), "--html", windows_path(page)});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_TRUE(std::filesystem::exists(page));
    EXPECT_GT(std::filesystem::file_size(page), 1000u);
    done = run_redirected({"--report", windows_path((dir / "нет.csv").string())});
    EXPECT_EQ(done.status, 1);
    EXPECT_NE(done.err.find("нет такого файла"), std::string::npos) << done.err;
    std::filesystem::remove_all(dir);
}
