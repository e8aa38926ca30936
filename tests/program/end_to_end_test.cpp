// The real program as a student meets it, in a pseudo-terminal and in real time.

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/charset.h"
#include "terminal/colors.h"
#include "quiz/operation_bank.h"
#include "tests/support/answers.h"
#include "tests/support/pty_session.h"
#include "tests/support/read_file.h"
#include "tests/support/test_locales.h"

namespace debit_credit {

namespace {

using Clock = std::chrono::steady_clock;

const std::string right_arrow = "\x1b[C", left_arrow = "\x1b[D", enter = "\r";
// The first line of a results file.
const std::string csv_header = "end_time,login,host,ending,asked,right,percent,duration_s,wrong\r\n";

// A number as the review writes it, right-aligned in two columns.
std::string two_columns(int n) { return (n < 10 ? " " : "") + std::to_string(n); }

// The operation whose text stands on row 11 (terminal row 10 at 80x25), or 0.
OperationNumber operation_shown(const VtermView& view) { return operation_in(view.row(10)); }

bool question_ready(const VtermView& view)
{
    return operation_shown(view) != 0 && view.cell(36, 17).bg != -1 && view.row(17).find("Кредит") != std::string::npos
        && !view.contains("О П Е Р А Ц И Я");
}

// A folder of its own for a results file, removed afterwards.
struct TempDir {
    std::string path;
    TempDir()
    {
        char name[] = "/tmp/end-to-end-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// The results line as this machine and user must write it, with the fields
// that change from run to run (end time, duration) as groups 1 and 2.
std::regex results_line_for(const std::string& tail_after_host, const std::string& wrong)
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const passwd* user = getpwuid(getuid());
    return std::regex("(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d)," + std::string(user->pw_name) + ","
                      + host + "," + tail_after_host + ",(\\d+)," + wrong + "\r\n");
}

// Seconds between an ISO 8601 time with its offset and now.
long long seconds_ago(const std::string& iso)
{
    std::tm t{};
    int offset_h = 0, offset_m = 0;
    char sign = '+';
    std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d%c%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                &t.tm_sec, &sign, &offset_h, &offset_m);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    long long offset = (offset_h * 3600LL + offset_m * 60) * (sign == '-' ? -1 : 1);
    return std::time(nullptr) - (timegm(&t) - offset);
}

// The program's standard output for `arguments`, with no terminal; its exit status in `status`.
std::string program_output(const std::string& arguments, int& status)
{
    std::string out;
    if (std::FILE* pipe = popen((program_path() + " " + arguments + " </dev/null 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
        status = pclose(pipe);
    }
    return out;
}

TEST(EndToEnd, TheTitleScreenInEveryColourMode)
{
    const struct {
        const char* term;
        std::vector<std::string> environment;
        int blue, brown;
    } modes[] = {
        {"xterm-256color", {}, 19, 130},
        {"xterm", {}, 19, 130},
        {"linux", {}, 4, 3},
        {"xterm", {"COLORTERM=truecolor"}, rgb_color(0, 0, 170), rgb_color(170, 85, 0)},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(std::string(mode.term) + (mode.environment.empty() ? "" : ", " + mode.environment[0]));
        PtyLaunch launch;
        launch.environment = mode.environment;
        PtySession session({}, 25, 80, mode.term, launch);
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000)) << session.view.dump();
        const VtermView& v = session.view;
        EXPECT_EQ(v.row(1).substr(12, 20), "ОРВЕЛИНТАР");
        EXPECT_NE(v.row(2).find("\"ЛИРВАДО\""), std::string::npos);
        EXPECT_NE(v.row(4).find("Кафедра \"Тревалонт\""), std::string::npos);
        EXPECT_NE(v.row(18).find("Лабораторная работа номер 2 ( часть 1 )"), std::string::npos);
        EXPECT_EQ(v.cell(44, 24).ch, U'Н');
        // The banner's first glyph, Г: its top bar from column 11, its stem below.
        for (int x = 10; x < 17; ++x) EXPECT_EQ(v.cell(x, 7).bg, mode.brown) << x;
        EXPECT_EQ(v.cell(12, 10).bg, mode.blue);
        EXPECT_EQ(v.cell(10, 15).bg, mode.brown);
        EXPECT_EQ(v.cell(0, 0).bg, mode.blue);
        session.send("\x1b");
        ASSERT_TRUE(session.wait_exit(5000));
        EXPECT_EQ(WEXITSTATUS(session.status), 0);
        EXPECT_TRUE(session.mode_restored());
    }
}

TEST(EndToEnd, TheBoxForEightSecondsThenAQuestionAndAWrongAnswer)
{
    load_bank();
    PtySession session({});
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
    session.send(right_arrow);
    ASSERT_TRUE(session.wait_for_text("ОПРЕДЕЛИТЕ!!!", 5000)) << session.view.dump();
    auto box_shown = Clock::now();
    EXPECT_EQ(session.view.cell(9, 1).bg, 130);
    EXPECT_EQ(session.view.cell(8, 1).bg, 34) << "green around the box";
    // Keys typed during the box are thrown away.
    session.send(left_arrow + enter);

    ASSERT_TRUE(session.wait_for_text("О П Е Р А Ц И Я", 12000)) << session.view.dump();
    long long box_ms = ms_since(box_shown);
    EXPECT_GE(box_ms, 7500);
    EXPECT_LE(box_ms, 9500);
    EXPECT_TRUE(session.view.cell(30, 9).blink);

    ASSERT_TRUE(session.wait_for(question_ready, 4000)) << session.view.dump();
    OperationNumber n = operation_shown(session.view);
    EXPECT_EQ(session.view.cell(36, 17).bg, 124) << "the red marker: nothing was chosen during the box";
    EXPECT_EQ(session.view.row(7).find("Заданных"), std::string::npos);

    session.send(answer_keys(n, false));
    const std::string label = operation_side(n) == Side::credit ? "\" Кредит \"" : "\" Дебет \"";
    ASSERT_TRUE(session.wait_for_text("Вы ответили неверно - это   " + label, 3000)) << session.view.dump();
    EXPECT_NE(session.view.row(20).find("В Н И М А Н И Е !!!"), std::string::npos);
    ASSERT_TRUE(session.wait_for_text("Заданных вопросов = 1 ", 7000)) << session.view.dump();
    EXPECT_TRUE(session.view.contains("Правильных ответов = 0 "));

    session.send("\x03");
    ASSERT_TRUE(session.wait_exit(5000));
    EXPECT_EQ(WEXITSTATUS(session.status), 255);
    EXPECT_TRUE(session.view.contains("^C"));
    EXPECT_TRUE(session.mode_restored());
}

// The whole drill with the review and a results file whose name has blanks
// and quotes: two wrong answers, the review shows exactly those two, the file
// holds the line.
TEST(EndToEnd, AllFiftyFourQuestions)
{
    load_bank();
    TempDir dir;
    const std::string results = dir.path + "/итоги группы \"3\".csv";
    PtySession session({"--review", "--results", results});
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
    session.send(right_arrow);
    std::vector<int> asked(operation_count + 1);
    std::vector<OperationNumber> wrong;
    for (int question = 1; question <= operation_count; ++question) {
        SCOPED_TRACE(question);
        ASSERT_TRUE(session.wait_for(question_ready, 15000)) << session.view.dump();
        OperationNumber n = operation_shown(session.view);
        ++asked[n];
        const bool right = question != 7 && question != 40;
        if (!right) wrong.push_back(n);
        session.send(answer_keys(n, right));
        const std::string counted = "Заданных вопросов = " + std::to_string(question) + " ";
        ASSERT_TRUE(session.wait_for_text(counted, 8000)) << session.view.dump();
    }
    ASSERT_TRUE(session.wait_for_text("Вопросы исчерпаны.", 5000)) << session.view.dump();
    EXPECT_NE(session.view.row(17).find("Процент правильных ответов =  96.30  "), std::string::npos) << session.view.dump();
    EXPECT_TRUE(session.view.contains("Правильных ответов = 52 "));
    for (int n = 1; n <= operation_count; ++n) EXPECT_EQ(asked[n], 1) << "operation " << n;

    // The line is in the file as the final screen shows.
    const std::string text = read_file(results);
    ASSERT_EQ(text.substr(0, csv_header.size()), csv_header) << text;
    std::smatch line;
    const std::string after_header = text.substr(csv_header.size());
    ASSERT_TRUE(std::regex_match(after_header, line,
                                 results_line_for("finished,54,52,96\\.30",
                                                  std::to_string(wrong[0]) + " " + std::to_string(wrong[1]))))
        << after_header;
    EXPECT_LE(std::abs(seconds_ago(line[1])), 5) << line[1];
    const int duration = std::stoi(line[2]);
    EXPECT_GE(duration, 8 + 54 * 2 + 2 * 5) << "the box, 54 labels, two warnings";
    EXPECT_LE(duration, 300);

    session.send(enter);
    session.send(right_arrow);
    ASSERT_TRUE(session.wait_for_text("РАЗБОР ОШИБОК", 5000)) << session.view.dump();
    const VtermView& v = session.view;
    EXPECT_TRUE(v.contains("Неверных ответов: 2 из 54")) << v.dump();
    const std::pair<int, int> shown[] = {{7, 5}, {40, 8}};  // question, terminal row of its entry
    for (int k = 0; k < 2; ++k) {
        const auto [question, row] = shown[k];
        const OperationNumber n = wrong[std::size_t(k)];
        const std::string side = operation_side(n) == Side::debit ? "   Дебет   " : "   Кредит  ";
        EXPECT_EQ(v.row(row).substr(0, v.row(row).find_last_not_of(' ') + 1),
                  "  Вопрос " + two_columns(question) + ", операция " + two_columns(n) + ". Верно: " + side.substr(0, side.find_last_not_of(' ') + 1))
            << v.dump();
        EXPECT_EQ(operation_in(v.row(row + 1)), n) << v.dump();
    }
    for (int row = 10; row <= 22; ++row) EXPECT_EQ(v.row(row).find("Вопрос"), std::string::npos) << "only two: " << v.dump();
    EXPECT_NE(v.row(24).find("\"стрелка вправо\" — выход"), std::string::npos) << v.dump();

    session.send(right_arrow);
    ASSERT_TRUE(session.wait_exit(5000));
    ASSERT_TRUE(WIFEXITED(session.status));
    EXPECT_EQ(WEXITSTATUS(session.status), 0);
    EXPECT_TRUE(session.mode_restored());
    EXPECT_EQ(read_file(results), text) << "one line per drill";

    // The report on the file: one finished drill, its two wrong operations the hardest.
    int status = -1;
    const std::string quoted = "'" + results + "'";
    const std::string report = program_output("--report " + quoted, status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("\nПроходов: 1 (закончено 1, выход по Esc 0, прервано 0)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("         1         1   96.30     96.30  "), std::string::npos) << report;
    const std::size_t table = report.find(" №  Сторона  Операция");
    ASSERT_NE(table, std::string::npos) << report;
    std::size_t row = report.find('\n', table) + 1;
    for (int k = 0; k < 2; ++k) {
        const std::size_t end = report.find('\n', row);
        const std::string line = report.substr(row, end - row);
        row = end + 1;
        const int n = std::stoi(line.substr(0, 2));
        EXPECT_TRUE(n == wrong[0] || n == wrong[1]) << line;
        EXPECT_NE(line.find("       1        0 %"), std::string::npos) << line;
    }
}

// A drill that is ended from outside after one answer still leaves its line.
TEST(EndToEnd, ABrokenOffDrillLeavesItsLine)
{
    load_bank();
    const struct {
        const char* name;
        bool hang_up;  // close the terminal; otherwise SIGTERM
    } cases[] = {{"SIGTERM", false}, {"the terminal closed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string results = dir.path + "/results.csv";
        PtySession session({"--results=" + results});
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
        session.send(right_arrow);
        ASSERT_TRUE(session.wait_for(question_ready, 15000)) << session.view.dump();
        session.send(answer_keys(operation_shown(session.view), true));
        ASSERT_TRUE(session.wait_for_text("Заданных вопросов = 1 ", 3000)) << session.view.dump();
        EXPECT_EQ(read_file(results), "") << "nothing before the end";
        if (c.hang_up) {
            session.close_master();
        } else {
            kill(session.pid, SIGTERM);
        }
        ASSERT_TRUE(session.wait_exit(5000));
        if (c.hang_up) {
            // Whichever the program notices first: the hang-up signal or the terminal gone (status 1).
            EXPECT_TRUE((WIFSIGNALED(session.status) && WTERMSIG(session.status) == SIGHUP)
                        || (WIFEXITED(session.status) && WEXITSTATUS(session.status) == 1))
                << session.status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(session.status) && WTERMSIG(session.status) == SIGTERM) << session.status;
            EXPECT_TRUE(session.mode_restored());
        }
        const std::string text = read_file(results);
        ASSERT_EQ(text.substr(0, std::min(text.size(), csv_header.size())), csv_header) << text;
        EXPECT_TRUE(std::regex_match(text.substr(csv_header.size()), results_line_for("broken off,1,1,1\\.85", "")))
            << text;
    }
}

// A hang-up or SIGTERM while a wrong answer's warning is shown: the answer
// counted at its Enter, so the line holds it and its operation, whether it was
// the first answer or the second (after a right one). One case a test, each
// about 12 s of real time (the box, one or two labels), so they run side by side.
struct EndingInAWarning {
    const char* name;
    int answer;    // 1: the first answer is the wrong one; 2: the first is right, the second wrong
    bool hang_up;  // close the terminal; otherwise SIGTERM
};

// Named in the test list by its name alone.
void PrintTo(const EndingInAWarning& c, std::ostream* out) { *out << c.name; }

struct EndToEndWarning : testing::TestWithParam<EndingInAWarning> {};

TEST_P(EndToEndWarning, TheLineHoldsTheWrongAnswer)
{
    const EndingInAWarning& c = GetParam();
    load_bank();
    TempDir dir;
    const std::string results = dir.path + "/results.csv";
    PtySession session({"--results=" + results});
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
    session.send(right_arrow);
    OperationNumber wrong = 0;
    for (int answer = 1; answer <= c.answer; ++answer) {
        ASSERT_TRUE(session.wait_for(question_ready, 15000)) << session.view.dump();
        const OperationNumber shown = operation_shown(session.view);
        const bool right = answer < c.answer;
        session.send(answer_keys(shown, right));
        if (right) {
            ASSERT_TRUE(session.wait_for_text("Заданных вопросов = 1 ", 3000)) << session.view.dump();
        } else {
            wrong = shown;
        }
    }
    ASSERT_TRUE(session.wait_for_text("В Н И М А Н И Е", 3000)) << session.view.dump();
    if (c.hang_up) {
        session.close_master();
    } else {
        kill(session.pid, SIGTERM);
    }
    ASSERT_TRUE(session.wait_exit(3000)) << "ended during the warning, not after it";
    if (c.hang_up) {
        EXPECT_TRUE((WIFSIGNALED(session.status) && WTERMSIG(session.status) == SIGHUP)
                    || (WIFEXITED(session.status) && WEXITSTATUS(session.status) == 1))
            << status_text(session.status);
    } else {
        EXPECT_TRUE(WIFSIGNALED(session.status) && WTERMSIG(session.status) == SIGTERM) << status_text(session.status);
        EXPECT_TRUE(session.mode_restored());
    }
    const std::string text = read_file(results);
    ASSERT_EQ(text.substr(0, std::min(text.size(), csv_header.size())), csv_header) << text;
    const std::string counts = c.answer == 1 ? "broken off,1,0,0\\.00" : "broken off,2,1,1\\.85";
    EXPECT_TRUE(std::regex_match(text.substr(csv_header.size()), results_line_for(counts, std::to_string(wrong))))
        << text;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndWarning,
                         testing::Values(EndingInAWarning{"HangUpInTheFirstWarning", 1, true},
                                         EndingInAWarning{"SigtermInTheFirstWarning", 1, false},
                                         EndingInAWarning{"HangUpInTheSecondWarning", 2, true},
                                         EndingInAWarning{"SigtermInTheSecondWarning", 2, false}),
                         [](const testing::TestParamInfo<EndingInAWarning>& info) { return std::string(info.param.name); });

// In a KOI8-R locale, the line that says the results were not saved is in
// KOI8-R too, like every other text. The file may not grow at all.
TEST(EndToEnd, TheResultsFailureLineInTheLocalesCharacterSet)
{
    const std::string& locales = test_locale_path();
    ASSERT_NE(locales, "") << "localedef (Debian's locales) could not compile the test locales";
    TempDir dir;
    PtyLaunch launch;
    launch.command = {"/usr/bin/prlimit", "--fsize=0:unlimited", program_path(), "--results", dir.path + "/results.csv"};
    launch.environment = {"LOCPATH=" + locales, "LC_ALL=ru_RU.KOI8-R"};
    PtySession session({}, 25, 80, "xterm-256color", launch);
    // Written since the output had `from` bytes.
    auto written = [&session](const char* utf8, std::size_t from = 0) {
        const std::string bytes = encode_text(Charset::koi8_r, utf8);
        return [&session, bytes, from](const VtermView&) { return session.output.find(bytes, from) != std::string::npos; };
    };
    ASSERT_TRUE(session.wait_for(written("Нажмите клавишу"), 5000)) << session.output;
    session.send(right_arrow);
    ASSERT_TRUE(session.wait_for(written("Кредит"), 15000)) << session.output;
    session.send(left_arrow + enter);
    ASSERT_TRUE(session.wait_for(written("Заданных вопросов"), 8000)) << session.output;
    // Esc at the second question, once its label has gone.
    ASSERT_TRUE(session.wait_for(written("Кредит", session.output.size()), 5000)) << session.output;
    session.send("\x1b");
    ASSERT_TRUE(session.wait_exit(5000));
    EXPECT_EQ(status_text(session.status), status_text(3 << 8));
    const std::string after = session.output.substr(session.output.rfind("\x1b[?1049l"));
    EXPECT_NE(after.find(encode_text(Charset::koi8_r, "debit-credit: Результат не записан в файл: файл слишком велик\r\n")),
              std::string::npos)
        << after;
    EXPECT_EQ(after.find("Результат"), std::string::npos) << "UTF-8 on a KOI8-R terminal";
}

} // namespace

// Three drills at once in three terminals, one results file; the report on it says what they did.
TEST(EndToEnd, ThreeDrillsThenTheirReport)
{
    load_bank();
    TempDir dir;
    const std::string results = dir.path + "/lab.csv";
    struct Drill {
        std::vector<bool> answers;  // right or wrong, in turn
        bool broken_off;            // SIGTERM after the answers; otherwise Esc
    } drills[] = {{{true, false}, false}, {{true, true}, false}, {{true}, true}};
    std::vector<std::unique_ptr<PtySession>> sessions;
    for (int i = 0; i < 3; ++i) sessions.push_back(std::make_unique<PtySession>(std::vector<std::string>{"--results", results}));
    for (auto& s : sessions) {
        ASSERT_TRUE(s->wait_for_text(prompt_text, 5000));
        s->send(right_arrow);
    }
    // The three boxes and questions run side by side: each terminal is served in turn.
    std::vector<OperationNumber> wrong;
    for (std::size_t answer = 0; answer < 2; ++answer) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (answer >= drills[i].answers.size()) continue;
            PtySession& s = *sessions[i];
            ASSERT_TRUE(s.wait_for(question_ready, 15000)) << s.view.dump();
            const OperationNumber n = operation_shown(s.view);
            if (!drills[i].answers[answer]) wrong.push_back(n);
            s.send(answer_keys(n, drills[i].answers[answer]));
        }
        for (std::size_t i = 0; i < 3; ++i) {
            if (answer >= drills[i].answers.size()) continue;
            ASSERT_TRUE(sessions[i]->wait_for_text("Заданных вопросов = " + std::to_string(answer + 1) + " ", 8000))
                << sessions[i]->view.dump();
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Keys count only once the next question is up.
        ASSERT_TRUE(sessions[i]->wait_for(question_ready, 15000)) << sessions[i]->view.dump();
        if (drills[i].broken_off)
            kill(sessions[i]->pid, SIGTERM);
        else
            sessions[i]->send("\x1b");
        ASSERT_TRUE(sessions[i]->wait_exit(8000));
    }
    ASSERT_EQ(wrong.size(), 1u);

    int status = -1;
    const std::string report = program_output("--report " + results, status);
    EXPECT_EQ(status, 0) << report;
    const passwd* user = getpwuid(getuid());
    const std::string login = user->pw_name;
    for (const std::string& line : {std::string("\nСтудентов: 1\n"), std::string("\nПроходов: 3 (закончено 0, выход по Esc 2, прервано 1)\n"),
                                    "\n" + login + std::string(login.size() < 14 ? 14 - login.size() : 0, ' ')
                                        + "        3         0       —         —  —                      —\n",
                                    std::string("\nЗаконченных проходов нет: статистики по операциям нет.\n")})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    EXPECT_EQ(report.find("Пропущено"), std::string::npos) << report;
    // The file's own lines agree: the one wrong answer is in the drill that gave it.
    const std::string text = read_file(results);
    EXPECT_NE(text.find(",quit,2,1,1.85,"), std::string::npos) << text;
    EXPECT_NE(text.find(",quit,2,2,3.70,"), std::string::npos) << text;
    EXPECT_NE(text.find(",broken off,1,1,1.85,"), std::string::npos) << text;
    EXPECT_NE(text.find("," + std::to_string(wrong[0]) + "\r\n"), std::string::npos) << text;
}

} // namespace debit_credit
