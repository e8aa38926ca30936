// The cross-built Windows program run under wine: its command line with
// output through pipes, and in a console (wine's, on a pseudo-terminal) the
// ways out at the title screen with their exit statuses. Wine's console
// re-renders whatever the program draws, so the picture is not judged here.
//
//   wine_smoke_tests WINE PROGRAM.exe HOLD_FILE.exe START.cmd   (WINEPREFIX and WINEDEBUG from the caller)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"
#include "tests/support/read_file.h"
#include "tests/support/report_fixtures.h"

namespace debit_credit {

namespace {

std::string wine;
std::string program;
std::string hold_file;  // the helper that holds a file as a spreadsheet does
std::string start_file;  // the instructor's .cmd from the ZIP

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

// What wine needs from the caller's environment; the session adds TERM and LANG.
std::vector<std::string> wine_environment()
{
    std::vector<std::string> variables;
    for (const char* name : {"WINEPREFIX", "WINEDEBUG", "HOME", "PATH", "USER", "LOGNAME"})
        if (const char* value = std::getenv(name)) variables.push_back(std::string(name) + "=" + value);
    return variables;
}

// The program in wine's console on a pseudo-terminal of 80x25. Wine's console
// re-renders the screen in its own way, so the tests look at the bytes.
struct ConsoleRun : PtySession {
    // The program with `arguments`, or under wine the Windows `command` given.
    explicit ConsoleRun(const std::vector<std::string>& arguments, const std::vector<std::string>& command = {})
        : PtySession(arguments, 25, 80, "xterm-256color", launch(arguments, command))
    {
    }

    static PtyLaunch launch(const std::vector<std::string>& arguments, const std::vector<std::string>& command)
    {
        PtyLaunch how;
        how.command = {wine};
        if (command.empty()) how.command.push_back(program);
        how.command.insert(how.command.end(), command.begin(), command.end());
        how.command.insert(how.command.end(), arguments.begin(), arguments.end());
        how.environment = wine_environment();
        return how;
    }

    // Wine's console and its other processes go with the program.
    ~ConsoleRun()
    {
        if (pid > 0 && status == -1) kill(-pid, SIGKILL);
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

    // The exit status; -1 when it did not end in time.
    int finish(int timeout_ms) { return wait_exit(timeout_ms) ? exit_status(status) : -1; }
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

// The line mode: the drill's sentences as lines (the banner's word is on no
// screen as text), a choice echoed, the answer counted, then Ctrl-C.
TEST(WindowsProgram, PlainSaysTheDrillInLines)
{
    ConsoleRun run({"--plain"});
    ASSERT_TRUE(run.wait_for("ГАЛМИРО", start_ms)) << run.output;
    ASSERT_TRUE(run.wait_for("«стрелка вправо».", 5000)) << run.output;
    run.send("\x1b[C");
    ASSERT_TRUE(run.wait_for("Вопрос 1 из 54.", 30000)) << run.output;
    ASSERT_TRUE(run.wait_for("«Enter».", 10000)) << run.output;
    const std::size_t hint_end = run.output.find("«Enter».");
    run.send("\x1b[D");
    ASSERT_TRUE(run.wait_for("Дебет.", 5000, hint_end)) << run.output.substr(hint_end);
    run.send("\r");
    ASSERT_TRUE(run.wait_for("Заданных вопросов: 1, правильных ответов: ", 20000, hint_end)) << run.output.substr(hint_end);
    run.send("\x03");
    EXPECT_EQ(run.finish(20000), 255);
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

// A folder of its own, and its paths as Linux and as wine's drive Z: name them.
struct Folder {
    std::string path;
    Folder()
    {
        char name[] = "/tmp/wine-results-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~Folder()
    {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
    std::string at(const std::string& name) const { return path + "/" + name; }
    static std::string on_z(const std::string& linux_path)
    {
        std::string windows_path = "Z:" + linux_path;
        for (char& c : windows_path)
            if (c == '/') c = '\\';
        return windows_path;
    }
};

const std::string results_header = "end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n";

// From the title to the first answer (left arrow, Enter), then Esc; the exit status.
// `while_ending` runs once the Esc is sent, while the program saves its line.
int answer_one_then_quit(ConsoleRun& run, const std::function<void()>& while_ending = [] {})
{
    if (!run.wait_for(title_prompt, start_ms)) return -2;
    run.send("\x1b[C");
    // The instruction box for eight seconds, then the first question's hint.
    if (!run.wait_for("Enter", 30000)) return -3;
    run.send("\x1b[D");
    run.pump(500);
    run.send("\r");
    // Counted after the answer, once any warning's five seconds are over.
    if (!run.wait_for("Заданных вопросов", 20000)) return -4;
    // Keys during the next question's label are dropped: Esc once its hint is up.
    if (!run.wait_for("Enter", 10000, run.output.find("Заданных вопросов"))) return -5;
    run.send("\x1b");
    run.pump(200);
    run.send("x");
    while_ending();
    return run.finish(30000);
}

TEST(WindowsProgram, ArrowsAndEnterAnswerThenEscEndsAndTheResultsLineIsWritten)
{
    Folder folder;
    const std::string results = folder.at("результаты.csv");
    ConsoleRun run({"--results", Folder::on_z(results)});
    EXPECT_EQ(answer_one_then_quit(run), 0) << run.output;
    const std::string lines = read_file(results);
    EXPECT_EQ(lines.rfind(results_header, 0), 0u) << lines;
    EXPECT_NE(lines.find(",quit,1,"), std::string::npos) << lines;
}

// Another program holding the results file without write sharing, as a
// spreadsheet does with the class's open CSV, until told to let go.
struct HeldFile {
    pid_t pid = -1;
    std::string let_go;
    bool holding = false;  // it said so

    HeldFile(const std::string& file, const std::string& let_go_file) : let_go(let_go_file)
    {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            std::vector<std::string> words{wine, hold_file, Folder::on_z(file), Folder::on_z(let_go_file)};
            execv(wine.c_str(), command(words).data());
            _exit(127);
        }
        close(out[1]);
        // Until it says it holds the file.
        std::string said;
        const auto until = Clock::now() + std::chrono::milliseconds(start_ms);
        char byte;
        while (said.find("held") == std::string::npos && Clock::now() < until && read(out[0], &byte, 1) == 1)
            said += byte;
        holding = said.find("held") != std::string::npos;
        close(out[0]);
    }

    void let_go_now() { write_text(let_go, ""); }

    ~HeldFile()
    {
        let_go_now();
        int status = 0;
        if (pid > 0) wait_exit(pid, status, 20000);
    }

    static void write_text(const std::string& path, const std::string& text)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
};

// A results file from earlier drills, held by another program while the
// drill runs with it.
struct HeldResults : testing::Test {
    Folder folder;
    std::string results = folder.at("группа.csv");
    std::unique_ptr<HeldFile> other;

    void SetUp() override
    {
        HeldFile::write_text(results, results_header);
        other = std::make_unique<HeldFile>(results, folder.at("let-go"));
        ASSERT_TRUE(other->holding);
    }
};

TEST_F(HeldResults, TheDrillStartsAndTheLineIsWrittenOnceTheOtherProgramLetsGo)
{
    ConsoleRun run({"--results", Folder::on_z(results)});
    // The line waits at the end; let go within the wait.
    EXPECT_EQ(answer_one_then_quit(run, [&] {
                  run.pump(1500);
                  other->let_go_now();
              }),
              0)
        << run.output;
    const std::string lines = read_file(results);
    EXPECT_EQ(lines.rfind(results_header, 0), 0u) << lines;
    EXPECT_EQ(lines.find(results_header, 1), std::string::npos) << lines;
    EXPECT_NE(lines.find(",quit,1,"), std::string::npos) << lines;
}

TEST_F(HeldResults, HeldPastTheWaitTheReasonIsShownAndTheStatusIs3)
{
    ConsoleRun run({"--results", Folder::on_z(results)});
    // The reason stays on the program's own console until a key is pressed.
    EXPECT_EQ(answer_one_then_quit(run, [&] {
                  if (run.wait_for("Нажмите любую клавишу", 20000, run.output.find("Заданных вопросов")))
                      run.send("q");
              }),
              3)
        << run.output;
    // Wine's console breaks the line where it likes: its two halves.
    const std::size_t said = run.output.find("Результат не записан в файл");
    EXPECT_NE(said, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("файл занят другой программой", said), std::string::npos) << run.output;
    other->let_go_now();
    EXPECT_EQ(read_file(results), results_header);
}

TEST(WindowsProgram, AStartUpErrorOnAConsoleOfItsOwnWaitsForAKey)
{
    // Wine gives a program started in a terminal a console of its own, as a double-click does.
    ConsoleRun run({"--results", "Z:\\nowhere-at-all\\r.csv"});
    ASSERT_TRUE(run.wait_for("Нажмите любую клавишу", start_ms)) << run.output;
    EXPECT_NE(run.output.find("нет такого каталога"), std::string::npos) << run.output;
    EXPECT_EQ(run.finish(1000), -1) << "ended without waiting for the key";
    run.send("q");
    EXPECT_EQ(run.finish(20000), 1);
}

TEST(WindowsProgram, TheInstructorsStartFileStartsTheDrillWithTheResultsFileBesideIt)
{
    // The program and the start file side by side, as the ZIP unpacks them.
    Folder folder;
    std::filesystem::copy_file(program, folder.at("debit-credit.exe"));
    std::filesystem::copy_file(start_file, folder.at("для-преподавателя.cmd"));
    ConsoleRun run({}, {"cmd", "/c", Folder::on_z(folder.at("для-преподавателя.cmd"))});
    ASSERT_TRUE(run.wait_for(title_prompt, start_ms)) << run.output;
    // --results was given its path: the file is opened, so made, at start-up.
    EXPECT_TRUE(std::filesystem::exists(folder.at("results.csv")));
    run.send("\x1b");
    run.pump(200);
    run.send("x");
    EXPECT_EQ(run.finish(20000), 0);
}

} // namespace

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
    // The page written again replaces the old one whole, leaving nothing beside it; "-" is standard output;
    // a folder and a device are refused.
    std::filesystem::resize_file(page, 10);
    done = run_redirected({"--report", windows_path(results), "--html", windows_path(page)});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_GT(std::filesystem::file_size(page), 1000u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
    done = run_redirected({"--report", windows_path(results), "--html", "-"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_TRUE(done.out.starts_with("<!DOCTYPE html>")) << done.out.substr(0, 100);
    done = run_redirected({"--report", windows_path(dir.string())});
    EXPECT_EQ(done.status, 1);
    EXPECT_NE(done.err.find("это каталог"), std::string::npos) << done.err;
    // Wine refuses even to look at the device (no right to write); Windows gives its type.
    done = run_redirected({"--report", windows_path(results), "--html", "NUL"});
    EXPECT_EQ(done.status, 1);
    EXPECT_NE(done.err.find("страница отчёта «NUL»: "), std::string::npos) << done.err;
    std::filesystem::remove_all(dir);
}

} // namespace debit_credit

int main(int argc, char** argv)
{
    using namespace debit_credit;
    testing::InitGoogleTest(&argc, argv);
    if (argc != 5) {
        fprintf(stderr, "usage: %s WINE PROGRAM.exe HOLD_FILE.exe START.cmd\n", argv[0]);
        return 2;
    }
    wine = argv[1];
    program = argv[2];
    hold_file = argv[3];
    start_file = argv[4];
    return RUN_ALL_TESTS();
}
