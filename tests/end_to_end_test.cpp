// The real program as a student meets it, in a pseudo-terminal and in real time.

#include <sys/wait.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "quiz/operation_bank.h"
#include "tests/answers.h"
#include "tests/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waited for as the sign that the title screen is up and keys may be sent.
const std::string prompt_text = "Нажмите клавишу \"стрелка вправо\"";
const std::string right_arrow = "\x1b[C", left_arrow = "\x1b[D", enter = "\r";

long long ms_since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The operation whose text stands on row 11 (terminal row 10 at 80x25), or 0.
OperationNumber operation_shown(const VtermView& view) { return operation_in(view.row(10)); }

// Four signs together mean a question awaits its answer: an operation's text, a marker cell whose
// background is not -1, the Кредит label, and the spaced-out title gone. With fewer, a half-drawn
// screen could pass, and the answer keys would be sent too soon.
bool question_ready(const VtermView& view)
{
    return operation_shown(view) != 0 && view.cell(36, 17).bg != -1 && view.row(17).find("Кредит") != std::string::npos
        && !view.contains("О П Е Р А Ц И Я");
}

TEST(EndToEnd, TheTitleScreenInBothColourModes)
{
    const struct {
        const char* term;
        int blue, brown;
    } modes[] = {{"xterm-256color", 19, 130}, {"xterm", 4, 3}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.term);
        PtySession session({}, 25, 80, mode.term);
        ASSERT_TRUE(session.wait_for_text(prompt_text, 5000)) << session.view.dump();
        const VtermView& v = session.view;
        // Positions here are bytes: twelve are skipped, and ten Cyrillic letters of two bytes each
        // make the 20.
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
        // Escape on the title screen is a normal way out, with status 0.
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
    // Both moments are when the test sees the text, not when the program draws it, so the eight
    // seconds get slack: half a second below, one and a half above.
    EXPECT_GE(box_ms, 7500);
    EXPECT_LE(box_ms, 9500);
    EXPECT_TRUE(session.view.cell(30, 9).blink);

    ASSERT_TRUE(session.wait_for(question_ready, 4000)) << session.view.dump();
    OperationNumber n = operation_shown(session.view);
    EXPECT_EQ(session.view.cell(36, 17).bg, 124) << "the red marker: nothing was chosen during the box";
    EXPECT_EQ(session.view.row(7).find("Заданных"), std::string::npos);

    session.send(answer_keys(n, false));
    // After a wrong answer the message names the operation's true side, not the one chosen.
    const std::string label = operation_side(n) == Side::credit ? "\" Кредит \"" : "\" Дебет \"";
    ASSERT_TRUE(session.wait_for_text("Вы ответили неверно - это   " + label, 3000)) << session.view.dump();
    EXPECT_NE(session.view.row(20).find("В Н И М А Н И Е !!!"), std::string::npos);
    // The blank after the number is part of the match: without it, 1 would also match 10 to 19.
    ASSERT_TRUE(session.wait_for_text("Заданных вопросов = 1 ", 7000)) << session.view.dump();
    EXPECT_TRUE(session.view.contains("Правильных ответов = 0 "));

    // Ctrl-C as a terminal sends it; unlike Escape on the title, it ends with 255 and a visible
    // ^C.
    session.send("\x03");
    ASSERT_TRUE(session.wait_exit(5000));
    EXPECT_EQ(WEXITSTATUS(session.status), 255);
    EXPECT_TRUE(session.view.contains("^C"));
    EXPECT_TRUE(session.mode_restored());
}

TEST(EndToEnd, AllFiftyFourQuestions)
{
    load_bank();
    PtySession session({});
    ASSERT_TRUE(session.wait_for_text(prompt_text, 5000));
    session.send(right_arrow);
    // Indexed by operation number from 1; question_ready rules out 0, so slot 0 stays unused.
    std::vector<int> asked(operation_count + 1);
    for (int question = 1; question <= operation_count; ++question) {
        SCOPED_TRACE(question);
        // Long enough for the first question, which comes after the eight-second box.
        ASSERT_TRUE(session.wait_for(question_ready, 15000)) << session.view.dump();
        OperationNumber n = operation_shown(session.view);
        ++asked[n];
        // Questions 7 and 40 are answered wrongly, leaving 52 right: 52 * 100 / 54 is 96.296,
        // shown as 96.30.
        session.send(answer_keys(n, question != 7 && question != 40));
        const std::string counted = "Заданных вопросов = " + std::to_string(question) + " ";
        // Waiting for the new count keeps the loop in step: until it shows, the screen may still
        // hold the question just answered.
        ASSERT_TRUE(session.wait_for_text(counted, 8000)) << session.view.dump();
    }
    ASSERT_TRUE(session.wait_for_text("Вопросы исчерпаны.", 5000)) << session.view.dump();
    EXPECT_NE(session.view.row(17).find("Процент правильных ответов =  96.30  "), std::string::npos) << session.view.dump();
    EXPECT_TRUE(session.view.contains("Правильных ответов = 52 "));
    // The order of the questions is left open; what is checked is that none is repeated or
    // skipped.
    for (int n = 1; n <= operation_count; ++n) EXPECT_EQ(asked[n], 1) << "operation " << n;
    session.send(enter);
    session.send(right_arrow);
    ASSERT_TRUE(session.wait_exit(5000));
    // WEXITSTATUS means something only after a normal exit, so a death by signal stops the test
    // here.
    ASSERT_TRUE(WIFEXITED(session.status));
    EXPECT_EQ(WEXITSTATUS(session.status), 0);
    EXPECT_TRUE(session.mode_restored());
}

} // namespace
