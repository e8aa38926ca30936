// The line mode in a pseudo-terminal, in real time: not one escape sequence,
// each announcement a line, the screen drill's keys and pauses, the same
// results line, and every way out giving the terminal back.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/charset.h"
#include "quiz/operation_bank.h"
#include "tests/support/answers.h"
#include "tests/support/pty_session.h"
#include "tests/support/read_file.h"
#include "tests/support/test_locales.h"

namespace debit_credit {
namespace {

using Clock = std::chrono::steady_clock;

const std::string right_arrow = "\x1b[C", left_arrow = "\x1b[D", enter = "\r";
// Each line is begun by the end of the one before: the cursor rests at the end of the newest.
const std::string title_line = "ОРВЕЛИНТАР «ЛИРВАДО», кафедра «Тревалонт». ГАЛМИРО. Лабораторная работа номер 2 (часть 1). "
                               "Авторы: Кирдомаль. Версия 2000 г.";
const std::string prompt_line = "\r\nНажмите клавишу «стрелка вправо».";
const std::string instruction_line = "\r\nОпределите! На дебет или кредит указанного счета повлияет данная операция?";

// A folder of its own, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        char name[] = "/tmp/line-mode-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// Waits until `bytes` stand in the output after `from`; their end, or npos on timeout.
std::size_t wait_for_bytes(PtySession& session, const std::string& bytes, std::size_t from, int timeout_ms)
{
    session.wait_for([&](const VtermView&) { return session.output.find(bytes, from) != std::string::npos; },
                     timeout_ms);
    const std::size_t at = session.output.find(bytes, from);
    return at == std::string::npos ? at : at + bytes.size();
}

// The operation whose text is a whole line.
OperationNumber operation_line(const std::string& line)
{
    for (OperationNumber n = 1; n <= operation_count; ++n)
        if (line == operation_text(n)) return n;
    return 0;
}

// Waits for the next line after `from` (where a line begins) that is an
// operation's text; the end of that line, or npos on timeout, and its
// operation in `n`. Each line comes in one write, so the newest is whole.
std::size_t wait_for_operation(PtySession& session, std::size_t from, OperationNumber& n, int timeout_ms)
{
    std::size_t found = std::string::npos;
    session.wait_for(
        [&](const VtermView&) {
            const std::string& out = session.output;
            for (std::size_t start = from; start <= out.size();) {
                const std::size_t end = std::min(out.find("\r\n", start), out.size());
                if (end > start && (n = operation_line(out.substr(start, end - start)))) {
                    found = end;
                    return true;
                }
                start = end + 2;
            }
            return false;
        },
        timeout_ms);
    return found;
}

// The system's entry for dumb, which has no cup; empty when there is none.
std::filesystem::path dumb_entry()
{
    for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
        if (std::filesystem::exists(std::filesystem::path(folder) / "d" / "dumb")) return std::filesystem::path(folder) / "d" / "dumb";
    return {};
}

TEST(LineMode, TheTitleAndEscWithoutOneEscapeSequence)
{
    const std::string& locales = test_locale_path();
    TempDir dir;
    // The same entry under a name of its own.
    if (!dumb_entry().empty()) {
        std::filesystem::create_directories(dir.path / "n");
        std::filesystem::copy_file(dumb_entry(), dir.path / "n" / "nocup-term");
    }
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* term;
        std::vector<std::string> environment;
        Charset charset;
    } cases[] = {
        {"--plain", {"--plain"}, "xterm-256color", {}, Charset::utf8},
        {"TERM=dumb", {}, "dumb", {}, Charset::utf8},
        {"a terminfo entry without cup", {}, "nocup-term", {"TERMINFO=" + dir.path.string()}, Charset::utf8},
        {"--plain in a KOI8-R locale", {"--plain"}, "xterm-256color", {"LOCPATH=" + locales, "LC_ALL=ru_RU.KOI8-R"},
         Charset::koi8_r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.charset != Charset::utf8 && locales.empty()) {
            ADD_FAILURE() << "localedef (Debian's locales) could not compile the test locales";
            continue;
        }
        if (std::string(c.term) == "nocup-term" && !std::filesystem::exists(dir.path / "n" / "nocup-term")) {
            ADD_FAILURE() << "no terminfo entry for dumb (ncurses-base) to copy";
            continue;
        }
        PtyLaunch launch;
        launch.environment = c.environment;
        PtySession session(c.arguments, 25, 80, c.term, launch);
        const std::string want = encode_text(c.charset, title_line + prompt_line);
        ASSERT_NE(wait_for_bytes(session, want, 0, 5000), std::string::npos) << session.output;
        EXPECT_EQ(session.output, want) << "the title and the prompt, nothing else";
        session.send("\x1b");
        ASSERT_TRUE(session.wait_exit(5000));
        EXPECT_EQ(status_text(session.status), status_text(0));
        EXPECT_EQ(session.output.substr(want.size()), "\r\n") << "the last line ended on the way out";
        EXPECT_EQ(session.output.find('\x1b'), std::string::npos) << session.output;
        EXPECT_TRUE(session.mode_restored());
    }
}

// The box for 8 s, with keys typed meanwhile dropped; the label's 2 s; a wrong
// answer, its choices echoed, its warning for 5 s; then Ctrl-C.
TEST(LineMode, ThePausesAndAWrongAnswerThenCtrlC)
{
    load_bank();
    PtySession session({"--plain"}, 25, 80, "dumb");
    std::size_t at = wait_for_bytes(session, prompt_line, 0, 5000);
    ASSERT_NE(at, std::string::npos) << session.output;
    session.send(right_arrow);
    at = wait_for_bytes(session, instruction_line, at, 5000);
    ASSERT_NE(at, std::string::npos) << session.output;
    const auto box_shown = Clock::now();
    session.send(left_arrow + enter);  // during the box: thrown away

    at = wait_for_bytes(session, "\r\nВопрос 1 из 54.", at, 12000);
    ASSERT_NE(at, std::string::npos) << session.output;
    const long long box_ms = ms_since(box_shown);
    EXPECT_GE(box_ms, 7500);
    EXPECT_LE(box_ms, 9500);
    const auto label_shown = Clock::now();
    session.send(right_arrow + enter);  // during the label: thrown away too
    OperationNumber n = 0;
    const std::size_t question_at = at;
    at = wait_for_operation(session, at, n, 4000);
    ASSERT_NE(at, std::string::npos) << session.output;
    const long long label_ms = ms_since(label_shown);
    EXPECT_GE(label_ms, 1500);
    EXPECT_LE(label_ms, 3000);
    // Only the hint line follows, nothing chosen by the keys typed before.
    const std::string hint = "\r\nС помощью клавиш-стрелок укажите нужный тип (стрелка влево — «Дебет», стрелка вправо — "
                             "«Кредит») и нажмите клавишу «Enter».";
    at = wait_for_bytes(session, hint, at, 1000);
    ASSERT_NE(at, std::string::npos) << session.output;
    session.pump(300);
    EXPECT_EQ(session.output.size(), at) << session.output.substr(question_at);

    // Wrong: the other side first, then the side that is wrong, Enter.
    const bool debit_right = operation_side(n) == Side::debit;
    session.send(debit_right ? left_arrow + right_arrow + enter : right_arrow + left_arrow + enter);
    const std::string chosen_lines = debit_right ? "\r\nДебет.\r\nКредит." : "\r\nКредит.\r\nДебет.";
    const std::string verdict = std::string("\r\nВнимание! Вы ответили неверно — это ") + (debit_right ? "«Дебет»." : "«Кредит».");
    at = wait_for_bytes(session, chosen_lines + verdict, at, 3000);
    ASSERT_NE(at, std::string::npos) << session.output.substr(question_at);
    const auto warned = Clock::now();
    at = wait_for_bytes(session, "\r\nЗаданных вопросов: 1, правильных ответов: 0.\r\nВопрос 2 из 54.", at, 8000);
    ASSERT_NE(at, std::string::npos) << session.output.substr(question_at);
    const long long warning_ms = ms_since(warned);
    EXPECT_GE(warning_ms, 4500);
    EXPECT_LE(warning_ms, 6500);

    session.send("\x03");
    ASSERT_TRUE(session.wait_exit(5000));
    EXPECT_EQ(status_text(session.status), status_text(255 << 8));
    EXPECT_TRUE(session.output.ends_with("\r\n^C\r\n")) << session.output.substr(at);
    EXPECT_EQ(session.output.find('\x1b'), std::string::npos) << session.output;
    EXPECT_TRUE(session.mode_restored());
}

// The line of the results file, as the screen drill writes it: one right
// answer, then Esc at the second question.
TEST(LineMode, EscLeavesTheResultsLine)
{
    load_bank();
    TempDir dir;
    const std::string results = (dir.path / "results.csv").string();
    PtySession session({"--plain", "--results", results});
    std::size_t at = wait_for_bytes(session, prompt_line, 0, 5000);
    ASSERT_NE(at, std::string::npos) << session.output;
    session.send(right_arrow);
    OperationNumber n = 0;
    at = wait_for_operation(session, at, n, 15000);
    ASSERT_NE(at, std::string::npos) << session.output;
    session.send(answer_keys(n, true));
    at = wait_for_bytes(session, "\r\nВерно.\r\nЗаданных вопросов: 1, правильных ответов: 1.\r\nВопрос 2 из 54.", at, 3000);
    ASSERT_NE(at, std::string::npos) << session.output;
    at = wait_for_operation(session, at, n, 4000);
    ASSERT_NE(at, std::string::npos) << session.output;
    session.send("\x1b");
    ASSERT_TRUE(session.wait_exit(5000));
    EXPECT_EQ(status_text(session.status), status_text(0));
    EXPECT_EQ(session.output.substr(at), "\r\n") << "nothing said after Esc, the last line ended";
    EXPECT_EQ(session.output.find('\x1b'), std::string::npos) << session.output;
    EXPECT_TRUE(session.mode_restored());
    const std::string text = read_file(results);
    EXPECT_TRUE(std::regex_search(text, std::regex(",quit,1,1,1\\.85,\\d+,\r\n$"))) << text;
}

// All 54 questions with the review and a results file: two wrong answers, the
// result, the review's page, the line in the file.
TEST(LineMode, AWholeDrillWithTheReview)
{
    load_bank();
    TempDir dir;
    const std::string results = (dir.path / "results.csv").string();
    PtySession session({"--plain", "--review", "--results", results});
    std::size_t at = wait_for_bytes(session, prompt_line, 0, 5000);
    ASSERT_NE(at, std::string::npos) << session.output;
    session.send(right_arrow);
    std::vector<OperationNumber> wrong;
    for (int question = 1; question <= operation_count; ++question) {
        SCOPED_TRACE(question);
        OperationNumber n = 0;
        at = wait_for_operation(session, at, n, 15000);
        ASSERT_NE(at, std::string::npos) << session.output;
        const bool right = question != 7 && question != 40;
        if (!right) wrong.push_back(n);
        session.send(answer_keys(n, right));
        const std::string counted = "\r\nЗаданных вопросов: " + std::to_string(question) + ", правильных ответов: "
                                  + std::to_string(question - int(wrong.size())) + ".";
        at = wait_for_bytes(session, counted, at, 8000);
        ASSERT_NE(at, std::string::npos) << session.output.substr(at == std::string::npos ? 0 : at);
    }
    at = wait_for_bytes(session, "\r\nВопросы исчерпаны. Процент правильных ответов: 96.30." + prompt_line, at, 5000);
    ASSERT_NE(at, std::string::npos) << session.output;
    const std::string text = read_file(results);
    EXPECT_TRUE(std::regex_search(text, std::regex(",finished,54,52,96\\.30,\\d+," + std::to_string(wrong[0]) + " "
                                                   + std::to_string(wrong[1]) + "\r\n$")))
        << text;

    session.send(right_arrow);
    std::string page = "\r\nРазбор ошибок. Неверных ответов: 2 из 54.";
    const int questions[] = {7, 40};
    for (int k = 0; k < 2; ++k) {
        const OperationNumber n = wrong[std::size_t(k)];
        page += " Вопрос " + std::to_string(questions[k]) + ", операция " + std::to_string(n) + ". Верно: "
              + (operation_side(n) == Side::debit ? "Дебет" : "Кредит") + ". ";
        // The text as a sentence: one blank where it has two, a full stop after it.
        page += std::regex_replace(operation_text(n), std::regex("  +"), " ") + ".";
    }
    at = wait_for_bytes(session, page + "\r\nНажмите клавишу «стрелка вправо» — выход.", at, 5000);
    ASSERT_NE(at, std::string::npos) << session.output.substr(session.output.rfind("Вопросы исчерпаны"));
    session.send(right_arrow);
    ASSERT_TRUE(session.wait_exit(5000));
    EXPECT_EQ(status_text(session.status), status_text(0));
    EXPECT_EQ(session.output.find('\x1b'), std::string::npos);
    EXPECT_TRUE(session.mode_restored());
    EXPECT_EQ(read_file(results), text) << "one line per drill";
}

} // namespace
} // namespace debit_credit
