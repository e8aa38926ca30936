// The command line: the drill, --help, --version and everything else.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/charset.h"
#include "tests/support/pty_session.h"
#include "tests/support/report_fixtures.h"
#include "tests/support/test_locales.h"

namespace debit_credit {

namespace {

struct Finished {
    int status;
    std::string out, err;
};

std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
    return text;
}

// Where standard output goes.
enum class Out { pipe, full_disk, closed };

// Runs the program with pipes for its output (unless told otherwise) and no terminal at all;
// `environment` ("NAME=value") is added to the test's own, whose locale is C.UTF-8.
Finished run(const std::vector<std::string>& arguments, Out where = Out::pipe,
             const std::vector<std::string>& environment = {})
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {-1, "", ""};
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (where == Out::full_disk) dup2(open("/dev/full", O_WRONLY), 1);
        if (where == Out::closed) close(1);
        // The locale is the case's alone, not the one the tests run in.
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE"}) unsetenv(variable);
        setenv("LANG", "C.UTF-8", 1);
        for (const std::string& variable : environment) putenv(strdup(variable.c_str()));
        std::string path = program_path();
        std::vector<char*> argv{path.data()};
        std::vector<std::string> copies = arguments;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Finished done{-1, read_all(out[0]), read_all(err[0])};
    int status = 0;
    waitpid(pid, &status, 0);
    done.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(out[0]);
    close(err[0]);
    return done;
}

// An empty results file (a device such as /dev/null is refused), removed when the tests end.
struct EmptyResults {
    std::string path;
    EmptyResults()
    {
        char name[] = "/tmp/empty-results-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
    }
    ~EmptyResults() { unlink(path.c_str()); }
};

const std::string& empty_results()
{
    static const EmptyResults file;
    return file.path;
}

// The whole text of --version.
const char* const version_text =
    "debit-credit 1.0.0\n"
    "Copyright (C) 2026 The debit-credit authors\n"
    "License: MIT (Expat) <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

TEST(CommandLine, Arguments)
{
    const char* const help = "Использование: debit-credit";
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* out_has;  // nullptr: nothing on standard output
        const char* err_has;  // nullptr: nothing on standard error; else one line with this
        Out where = Out::pipe;
    } cases[] = {
        {{"--help"}, 0, help, nullptr},
        {{"--version"}, 0, version_text, nullptr},
        {{"--help"}, 1, nullptr, "не удалось вывести справку: No space left on device", Out::full_disk},
        {{"--version"}, 1, nullptr, "не удалось вывести версию: Bad file descriptor", Out::closed},
        // An argument is echoed with its control characters escaped, never raw.
        {{"\x1b[2J\x1b]0;x\a"}, 2, nullptr, "«\\e[2J\\e]0;x\\x07»"},
        {{"\xc2\x9b" "2J"}, 2, nullptr, "«\\xc2\\x9b2J»"},
        {{"жё\\\x7f\xff"}, 2, nullptr, "«жё\\\\\\x7f\\xff»"},
        {{"--bogus"}, 2, nullptr, "неизвестный аргумент «--bogus»"},
        {{"-h"}, 2, nullptr, "неизвестный аргумент «-h»"},
        {{"quiz"}, 2, nullptr, "лишний аргумент «quiz»"},
        // --help and --version win wherever they stand, the first of them given.
        {{"--help", "--version"}, 0, help, nullptr},
        {{"--version", "--help"}, 0, version_text, nullptr},
        {{"--version", "x"}, 0, version_text, nullptr},
        {{"--bogus", "--review=1", "--help"}, 0, help, nullptr},
        {{"--results", "/no such dir/a.csv", "--version"}, 0, version_text, nullptr},
        {{"--help=1"}, 2, nullptr, "--help не принимает значения"},
        {{"--review=yes"}, 2, nullptr, "--review не принимает значения"},
        // "--" ends the options; the program takes no operands.
        {{"--"}, 1, nullptr, "нужен терминал"},
        {{"--review", "--"}, 1, nullptr, "нужен терминал"},
        {{"--", "--help"}, 2, nullptr, "лишний аргумент «--help»"},
        {{"--", "--"}, 2, nullptr, "лишний аргумент «--»"},
        {{}, 1, nullptr, "нужен терминал"},  // the drill itself, with no terminal: nothing drawn
        {{"--review"}, 1, nullptr, "нужен терминал"},
        {{"--review", "--review"}, 1, nullptr, "нужен терминал"},
        {{"--results"}, 2, nullptr, "после --results нужно имя файла"},
        {{"--results="}, 2, nullptr, "после --results нужно имя файла"},
        {{"--results", ""}, 2, nullptr, "после --results нужно имя файла"},
        {{"--results=/tmp/a.csv", "--results", "/tmp/b.csv"}, 2, nullptr, "--results задан дважды"},
        // The results file is opened before anything else, terminal or not.
        {{"--results", "/no such dir/итоги \"1\", группа.csv"}, 1, nullptr,
         "файл результатов «/no such dir/итоги \"1\", группа.csv»: нет такого каталога"},
        {{"--review", "--results=/tmp"}, 1, nullptr, "файл результатов «/tmp»: это каталог"},
        {{"--results", "/no/\x1b[2J"}, 1, nullptr, "«/no/\\e[2J»: нет такого каталога"},
        // The report: a file that cannot be read is one line and status 1; its options only go with it.
        {{"--report"}, 2, nullptr, "после --report нужно имя файла"},
        {{"--report", "/no such file.csv"}, 1, nullptr, "файл результатов «/no such file.csv»: нет такого файла"},
        {{"--report=/tmp"}, 1, nullptr, "файл результатов «/tmp»: это каталог"},
        {{"--report", empty_results()}, 0, "\nПроходов нет.\n", nullptr},
        {{"--report", "/dev/null"}, 1, nullptr, "файл результатов «/dev/null»: это не обычный файл"},
        {{"--report", empty_results()}, 1, nullptr, "не удалось вывести отчёт: No space left on device", Out::full_disk},
        {{"--report", empty_results(), "--html", "-"}, 1, nullptr, "страница отчёта «-»: нет места на диске", Out::full_disk},
        {{"--report", empty_results(), "--since", "22.12.2026"}, 2, nullptr, "после --since нужна дата вида 2026-12-22"},
        {{"--report", empty_results(), "--until=2026-02-30"}, 2, nullptr, "«2026-02-30»; см. debit-credit --help"},
        {{"--report", empty_results(), "--login"}, 2, nullptr, "после --login нужно имя пользователя"},
        {{"--report", empty_results(), "--html", "/no such dir/r.html"}, 1, nullptr,
         "страница отчёта «/no such dir/r.html»: нет такого каталога"},
        {{"--report", empty_results(), "--review"}, 2, nullptr, "--report не сочетается с --review и --results"},
        {{"--report", empty_results(), "--report", empty_results()}, 2, nullptr, "--report задан дважды"},
        {{"--since", "2026-12-22"}, 2, nullptr, "только вместе с --report"},
        {{"--html=r.html", "--review"}, 2, nullptr, "только вместе с --report"},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& a : c.arguments) name += a + " ";
        SCOPED_TRACE(name);
        Finished done = run(c.arguments, c.where);
        EXPECT_EQ(done.status, c.status);
        if (c.out_has)
            EXPECT_NE(done.out.find(c.out_has), std::string::npos) << done.out;
        else
            EXPECT_EQ(done.out, "");
        if (c.err_has) {
            EXPECT_NE(done.err.find(c.err_has), std::string::npos) << done.err;
            EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << done.err;
            for (char byte : done.err.substr(0, done.err.size() - 1))
                EXPECT_FALSE((byte >= 0 && byte < 0x20) || byte == 0x7f) << "a raw control character in " << done.err;
        } else {
            EXPECT_EQ(done.err, "");
        }
        EXPECT_EQ(done.out.find('\x1b'), std::string::npos) << "no terminal codes";
    }
}

TEST(CommandLine, HelpOnATerminalLeavesItAlone)
{
    PtySession session({"--help"}, 50);  // the whole text, which is longer than 25 rows
    ASSERT_TRUE(session.wait_exit(5000));
    EXPECT_EQ(WEXITSTATUS(session.status), 0);
    EXPECT_TRUE(session.view.contains("Стрелка влево") || session.view.contains("стрелка влево")) << session.view.dump();
    EXPECT_EQ(session.output.find('\x1b'), std::string::npos);
    EXPECT_TRUE(session.mode_restored());
}

// The usage text says what the manual page and the README say, and ends with
// where to report faults.
TEST(CommandLine, HelpText)
{
    Finished done = run({"--help"});
    ASSERT_EQ(done.status, 0);
    EXPECT_NE(done.out.find("в конце каждого прохода хотя бы с одним ответом,\n"), std::string::npos) << done.out;
    EXPECT_TRUE(done.out.ends_with("\n\nОб ошибках сообщайте: <https://debit-credit.example.org/issues>.\n"))
        << done.out;
}

// Every text in the locale's character set; a set without Cyrillic gets one
// line and status 1 before anything else.
TEST(CommandLine, TextsInTheLocalesCharacterSet)
{
    const std::string& locales = test_locale_path();
    ASSERT_NE(locales, "") << "localedef (Debian's locales) could not compile the test locales";
    const std::string generated = "LOCPATH=" + locales, missing = "LOCPATH=/nonexistent";
    const char* const no_cyrillic = "the locale's character set has no Cyrillic letters";
    const bool russian_reasons = access("/usr/share/locale/ru/LC_MESSAGES/libc.mo", R_OK) == 0;
    const char* const full_disk = russian_reasons ? ": На устройстве не осталось свободного места"
                                                  : ": No space left on device";
    const struct {
        std::vector<std::string> arguments, environment;
        int status;
        Charset charset;
        const char* out_has;  // in UTF-8, looked for in `charset`; nullptr: nothing on standard output
        const char* err_has;
        Out where = Out::pipe;
    } cases[] = {
        {{"--help"}, {generated, "LC_ALL=ru_RU.KOI8-R"}, 0, Charset::koi8_r, "Использование: debit-credit", nullptr},
        // The system's reason in the locale's language where it has one (Debian's libc-l10n), in its set.
        {{"--help"}, {generated, "LC_ALL=ru_RU.KOI8-R"}, 1, Charset::koi8_r, nullptr, full_disk, Out::full_disk},
        {{"--version"}, {generated, "LC_ALL=ru_RU.CP1251"}, 1, Charset::cp1251, nullptr, full_disk, Out::full_disk},
        {{"--help"}, {generated, "LC_ALL=ru_RU.CP1251"}, 0, Charset::cp1251, "«Кредит»", nullptr},
        {{"--bogus"}, {generated, "LC_ALL=ru_RU.KOI8-R"}, 2, Charset::koi8_r, nullptr, "неизвестный аргумент"},
        {{"--report", empty_results()}, {generated, "LC_ALL=ru_RU.KOI8-R"}, 0, Charset::koi8_r, "ОТЧЁТ ПО РЕЗУЛЬТАТАМ", nullptr},
        {{"--report", "/no/file"}, {generated, "LC_ALL=ru_RU.CP866"}, 1, Charset::cp866, nullptr, "нет такого файла"},
        {{"--report", empty_results()}, {generated, "LC_ALL=ru_RU.KOI8-R"}, 1, Charset::koi8_r, nullptr, full_disk, Out::full_disk},
        {{}, {generated, "LC_ALL=ru_RU.KOI8-R"}, 1, Charset::koi8_r, nullptr, "нужен терминал"},
        // Not installed: the set the name spells, refused as an installed one is when it has no Cyrillic;
        // a name with none, UTF-8.
        {{"--help"}, {missing, "LC_ALL=ru_RU.KOI8-R"}, 0, Charset::koi8_r, "Использование: debit-credit", nullptr},
        {{"--help"}, {missing, "LANG=ru_RU.utf8@x"}, 0, Charset::utf8, "Использование: debit-credit", nullptr},
        {{"--help"}, {missing, "LANG=xx_YY"}, 0, Charset::utf8, "Использование: debit-credit", nullptr},
        {{"--help"}, {missing, "LANG=en_US.ISO-8859-1"}, 1, Charset::utf8, nullptr, no_cyrillic},
        {{}, {missing, "LC_CTYPE=de_DE.ISO-8859-15@euro"}, 1, Charset::utf8, nullptr, no_cyrillic},
        {{"--help"}, {"LC_ALL=C"}, 0, Charset::utf8, "Использование: debit-credit", nullptr},
        {{"--help"}, {"LC_ALL=POSIX"}, 0, Charset::utf8, "Использование: debit-credit", nullptr},
        {{}, {generated, "LC_ALL=en_US.ISO-8859-1"}, 1, Charset::utf8, nullptr, no_cyrillic},
        {{"--help"}, {generated, "LC_ALL=en_US.ISO-8859-1"}, 1, Charset::utf8, nullptr, no_cyrillic},
        {{"--bogus"}, {generated, "LC_ALL=en_US.ISO-8859-1"}, 1, Charset::utf8, nullptr, no_cyrillic},
        {{"--version"}, {generated, "LC_ALL=en_US.ISO-8859-1"}, 0, Charset::utf8, "debit-credit 1.0.0\n", nullptr},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& a : c.arguments) name += a + " ";
        for (const std::string& e : c.environment) name += e + " ";
        SCOPED_TRACE(name);
        Finished done = run(c.arguments, c.where, c.environment);
        EXPECT_EQ(done.status, c.status);
        if (c.out_has) {
            EXPECT_NE(done.out.find(encode_text(c.charset, c.out_has)), std::string::npos) << done.out;
        } else {
            EXPECT_EQ(done.out, "");
        }
        if (c.err_has) {
            EXPECT_NE(done.err.find(encode_text(c.charset, c.err_has)), std::string::npos) << done.err;
            EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << done.err;
        } else {
            EXPECT_EQ(done.err, "");
        }
        if (c.charset != Charset::utf8) {
            EXPECT_EQ(done.out.find("Использование"), std::string::npos) << "no UTF-8 left";
            EXPECT_EQ(done.err.find("аргумент"), std::string::npos) << "no UTF-8 left";
        }
    }
}

} // namespace

// The report of a real file: a morning's drills, the last line still being written.
TEST(CommandLine, TheReportOfAFile)
{
    char folder[] = "/tmp/report-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string dir = folder, results = dir + "/итоги.csv", page = dir + "/отчёт.html";
    const std::string text = morning + "2026-12-22T10:05:00+03:00,petrov,lab-1,fini";
    {
        std::FILE* f = std::fopen(results.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    Finished done = run({"--report", results});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, "");
    for (const char* line : {"\nСтудентов: 3\n", "\nПроходов: 6 (закончено 4, выход по Esc 1, прервано 1)\n",
                             "\nПоследняя строка файла не дописана до конца строки и не прочитана (файл, видимо, ещё пишется).\n"})
        EXPECT_NE(done.out.find(line), std::string::npos) << line << done.out;

    done = run({"--report", results, "--login", "petrov", "--since", "2026-12-22T09:30", "--html", page});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "") << "the page instead of the text";
    EXPECT_EQ(done.err, "");
    std::string html;
    if (std::FILE* f = std::fopen(page.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) html.append(buffer, got);
        std::fclose(f);
    }
    EXPECT_EQ(html.substr(0, 15), "<!DOCTYPE html>");
    EXPECT_NE(html.find("<p>Проходов: 1 (закончено 1, выход по Esc 0, прервано 0)</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>Отбор: с 2026-12-22T09:30, студент petrov</p>"), std::string::npos) << html;

    // A page that would be written over the results file itself is refused, the file left as it was.
    done = run({"--report", results, "--html", dir + "/./итоги.csv"});
    EXPECT_EQ(done.status, 2);
    EXPECT_NE(done.err.find("«" + dir + "/./итоги.csv» — это сам файл результатов"), std::string::npos) << done.err;
    std::string after;
    if (std::FILE* f = std::fopen(results.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) after.append(buffer, got);
        std::fclose(f);
    }
    EXPECT_EQ(after, text);
    std::filesystem::remove_all(dir);
}

} // namespace debit_credit
