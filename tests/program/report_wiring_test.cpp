// The instructor's report end to end: what each of its options does to the real program's output,
// and the files it meets that are not what they seem (a FIFO, a device, a folder, a planted link).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"
#include "tests/support/read_file.h"
#include "tests/support/report_fixtures.h"

namespace debit_credit {
namespace {

struct Finished {
    int status;  // -1: killed after the time allowed
    std::string out, err;
    long long ms;
};

// Runs the program in `folder` with pipes for standard output and error and no terminal; one that has
// not ended after `limit_ms` is killed, so that a wait on a FIFO or a device fails the test instead of
// hanging it.
Finished run_program(const std::string& folder, std::vector<std::string> arguments, int limit_ms = 5000)
{
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {-1, "", "", 0};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("LANG", "C.UTF-8", 1);
        setenv("TZ", "UTC0", 1);
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE"}) unsetenv(variable);
        std::string path = program_path();
        std::vector<char*> argv{path.data()};
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Finished done{-1, "", "", 0};
    pollfd fds[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[] = {&done.out, &done.err};
    bool killed = false;
    for (int open_ends = 2; open_ends > 0;) {
        const long long left = limit_ms - ms_since(start);
        if (left <= 0 && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        if (poll(fds, 2, left > 0 ? int(left) : 100) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, std::size_t(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_ends;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    done.ms = ms_since(start);
    done.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return done;
}

void write_file(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

struct Folder {
    std::string path;
    Folder()
    {
        char name[] = "/tmp/report-wiring-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

// A finished drill of `login` ending at `when` (UTC, +00:00) with `right` answers (the first 54 - right wrong).
std::string drill(const std::string& when, const std::string& login, int right)
{
    std::string wrong;
    for (int n = 1; n <= 54 - right; ++n) wrong += (wrong.empty() ? "" : " ") + std::to_string(n);
    return when + "+00:00," + login + ",lab-1,finished,54," + std::to_string(right) + "," + percentage_text(right)
         + ",300," + wrong + "\r\n";
}

// Three days of drills: the day before, the day itself to its last minute, the day after; and ivanov's last
// two drills ending at the same second, the later line with 40 right.
const std::string three_days = header + drill("2026-12-21T23:59:59", "sidorov", 27)
                             + drill("2026-12-22T00:00:00", "petrov", 30) + drill("2026-12-22T09:30:59", "petrov", 31)
                             + drill("2026-12-22T12:00:00", "ivanov", 50) + drill("2026-12-22T12:00:00", "ivanov", 40)
                             + drill("2026-12-22T23:59:59", "sidorov", 53) + drill("2026-12-23T00:00:00", "petrov", 54);

TEST(ReportWiring, WhatEachOptionDoes)
{
    Folder folder;
    ASSERT_NE(folder.path, "");
    const std::string results = folder.path + "/итоги.csv", page = folder.path + "/отчёт.html";
    write_file(results, three_days);
    const std::string help_ending = "; см. debit-credit --help\n";
    const struct {
        const char* name;
        std::vector<std::string> options;  // after --report FILE
        int status;
        std::vector<std::string> out_has, out_lacks;
        const char* err_has;  // nullptr: nothing on standard error
    } cases[] = {
        {"everything", {}, 0, {"Проходов: 7 (закончено 7", "Период: 2026-12-21 23:59 — 2026-12-23 00:00"}, {}, nullptr},
        {"--since a day takes it from its first second", {"--since", "2026-12-22"}, 0,
         {"Проходов: 6 ", "Период: 2026-12-22 00:00 — 2026-12-23 00:00"}, {}, nullptr},
        {"--until a day takes it to its last second", {"--until", "2026-12-22"}, 0,
         {"Проходов: 6 ", "Период: 2026-12-21 23:59 — 2026-12-22 23:59"}, {}, nullptr},
        {"--since and --until the same day", {"--since=2026-12-22", "--until=2026-12-22"}, 0, {"Проходов: 5 "}, {}, nullptr},
        {"--until a minute takes the whole minute", {"--until", "2026-12-22T09:30"}, 0, {"Проходов: 3 "}, {}, nullptr},
        {"--until to the second", {"--until", "2026-12-22T09:30:58"}, 0, {"Проходов: 2 "}, {}, nullptr},
        {"--since a minute", {"--since", "2026-12-22 09:31"}, 0, {"Проходов: 4 "}, {}, nullptr},
        {"--login", {"--login", "petrov"}, 0, {"Проходов: 3 ", "Студентов: 1\n", "Отбор: студент petrov\n"}, {"ivanov"}, nullptr},
        {"--login nobody", {"--login", "nobody"}, 0, {"Проходов нет.\n"}, {}, nullptr},
        {"a tie for the last drill goes to the later line", {"--login", "ivanov"}, 0,
         {"92.59     74.07  2026-12-22 12:00"}, {}, nullptr},
        {"--since later than --until", {"--since", "2026-12-23", "--until", "2026-12-22"}, 2, {}, {},
         "--since «2026-12-23» позже --until «2026-12-22»"},
        {"--since a minute past --until's", {"--since", "2026-12-22T09:31", "--until", "2026-12-22T09:30"}, 2, {}, {}, "позже"},
        {"--since a date that is none", {"--since", "2026-04-31"}, 2, {}, {},
         "после --since нужна дата вида 2026-12-22 или 2026-12-22T09:00, а не «2026-04-31»"},
        {"--until hour 24", {"--until", "2026-12-22T24:00"}, 2, {}, {}, "после --until нужна дата"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--report", results};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Finished done = run_program(folder.path, arguments);
        EXPECT_EQ(done.status, c.status) << done.err;
        for (const std::string& text : c.out_has) EXPECT_NE(done.out.find(text), std::string::npos) << text << "\n" << done.out;
        for (const std::string& text : c.out_lacks) EXPECT_EQ(done.out.find(text), std::string::npos) << text;
        if (!c.err_has) {
            EXPECT_EQ(done.err, "");
            continue;
        }
        EXPECT_EQ(done.out, "");
        EXPECT_NE(done.err.find(c.err_has), std::string::npos) << done.err;
        EXPECT_TRUE(done.err.starts_with("debit-credit: ")) << done.err;
        EXPECT_TRUE(done.err.ends_with(help_ending)) << done.err;
        EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << "one line";
    }
}

// The page to a file, to standard output, and over a link planted where it goes.
TEST(ReportWiring, ThePageWhereverItGoes)
{
    Folder folder;
    const std::string results = folder.path + "/итоги.csv", page = folder.path + "/отчёт.html";
    write_file(results, three_days);

    Finished done = run_program(folder.path, {"--report", results, "--html", page, "--login", "petrov"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "");
    const std::string written = read_file(page);
    EXPECT_TRUE(written.starts_with("<!DOCTYPE html>")) << written.substr(0, 100);
    EXPECT_NE(written.find("<p>Проходов: 3 (закончено 3"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(page.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the mode of a new file";
    // Written again: the old page replaced whole, no file left beside it.
    ASSERT_EQ(chmod(page.c_str(), 0640), 0);
    done = run_program(folder.path, {"--report", results, "--html", page});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(read_file(page).find("<p>Проходов: 7 (закончено 7"), std::string::npos);
    ASSERT_EQ(stat(page.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a page written again keeps its mode";
    const auto entries = std::distance(std::filesystem::directory_iterator(folder.path), std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 2) << "no temporary file left";

    // "-": the page on standard output, nothing written to a file named "-".
    done = run_program(folder.path, {"--report", results, "--html", "-"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_TRUE(done.out.starts_with("<!DOCTYPE html>")) << done.out.substr(0, 100);
    EXPECT_TRUE(done.out.ends_with("</html>\n"));
    EXPECT_EQ(done.out, read_file(page)) << "the same page as to a file";
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/-"));

    // A link planted at the page's name is replaced by the page; what it pointed at is left alone.
    const std::string target = folder.path + "/не трогать.txt", planted = folder.path + "/planted.html";
    write_file(target, "keep\n");
    ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
    done = run_program(folder.path, {"--report", results, "--html", planted});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(read_file(target), "keep\n");
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself replaced";
    EXPECT_TRUE(read_file(planted).starts_with("<!DOCTYPE html>"));
    // A link to the results file is that file: refused, as the file itself is.
    const std::string to_results = folder.path + "/link.html";
    ASSERT_EQ(symlink(results.c_str(), to_results.c_str()), 0);
    done = run_program(folder.path, {"--report", results, "--html", to_results});
    EXPECT_EQ(done.status, 2);
    EXPECT_NE(done.err.find("это сам файл результатов; см. debit-credit --help\n"), std::string::npos) << done.err;
    EXPECT_EQ(read_file(results), three_days);
}

// What is no regular file: one line and status 1 at once, never a wait, never a write through it.
TEST(ReportWiring, FilesThatAreNoFiles)
{
    Folder folder;
    const std::string results = folder.path + "/итоги.csv", fifo = folder.path + "/fifo", dir = folder.path + "/папка";
    write_file(results, three_days);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string link_to_fifo = folder.path + "/link-to-fifo";
    ASSERT_EQ(symlink(fifo.c_str(), link_to_fifo.c_str()), 0);
    // A device of the test's own for the page (one of the system's could be replaced by a faulty build);
    // where the test may not make one, a FIFO stands in.
    const std::string device = folder.path + "/null";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
    }
    const struct {
        std::vector<std::string> arguments;
        const char* err_has;
    } cases[] = {
        {{"--report", fifo}, "файл результатов «" },
        {{"--report", link_to_fifo}, "»: это не обычный файл\n"},
        {{"--report", "/dev/zero"}, "файл результатов «/dev/zero»: это не обычный файл\n"},
        {{"--report", "/dev/null"}, "файл результатов «/dev/null»: это не обычный файл\n"},
        {{"--report", dir}, "»: это каталог\n"},
        {{"--report", results, "--html", fifo}, "страница отчёта «"},
        {{"--report", results, "--html", device}, "/null»: это не обычный файл\n"},
        {{"--report", results, "--html", dir}, "»: это каталог\n"},
        {{"--report", results, "--html", folder.path + "/нет/r.html"}, "»: нет такого каталога\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const Finished done = run_program(folder.path, c.arguments, 3000);
        EXPECT_EQ(done.status, 1) << "killed after 3 s: it waited";
        EXPECT_LT(done.ms, 1500);
        EXPECT_EQ(done.out, "");
        EXPECT_NE(done.err.find(c.err_has), std::string::npos) << done.err;
        EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << done.err;
    }
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO left where it was";
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "the device left where it was";
}

// The results file's name in the report's heading, with its control characters escaped.
TEST(ReportWiring, TheFileNameInTheHeading)
{
    Folder folder;
    const std::string results = folder.path + "/\x1b[2J\tитоги\x7f.csv";
    write_file(results, three_days);
    Finished done = run_program(folder.path, {"--report", results});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_TRUE(done.out.starts_with("ОТЧЁТ ПО РЕЗУЛЬТАТАМ: " + folder.path + "/\\e[2J\\x09итоги\\x7f.csv\n"))
        << done.out.substr(0, 200);
    for (char byte : done.out) EXPECT_FALSE((byte >= 0 && byte < 0x20 && byte != '\n') || byte == 0x7f);
    done = run_program(folder.path, {"--report", results, "--html", "-"});
    EXPECT_NE(done.out.find("<p>Файл: " + folder.path + "/\\e[2J\\x09итоги\\x7f.csv</p>"), std::string::npos);
    EXPECT_EQ(done.out.find('\x1b'), std::string::npos);
}

// A file read in many pieces: every line counted, the one cut across pieces included.
TEST(ReportWiring, ALargeFileReadWhole)
{
    Folder folder;
    const std::string results = folder.path + "/итоги.csv";
    std::string text = header;
    for (int i = 0; i < 3000; ++i) text += drill("2026-12-22T09:00:00", "s" + std::to_string(i % 30), 54 - i % 10);
    ASSERT_GT(text.size(), 3u << 16);
    write_file(results, text);
    const Finished done = run_program(folder.path, {"--report", results});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("Проходов: 3000 (закончено 3000"), std::string::npos) << done.out.substr(0, 400);
    EXPECT_EQ(done.out.find("Пропущено"), std::string::npos);
}

} // namespace
} // namespace debit_credit
