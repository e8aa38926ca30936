// The title screen, the instruction box and the start-up on the virtual clock.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "quiz/instruction_box.h"
#include "quiz/operation_bank.h"
#include "quiz/question_order.h"
#include "quiz/start_program.h"
#include "quiz/title_screen.h"
#include "tests/support/answers.h"
#include "tests/support/scripted_host.h"

namespace debit_credit {

namespace {

// The clock value handed to start_program: milliseconds since midnight, 43200000 at noon.
constexpr long long noon_ms = 12 * 3600 * 1000LL;

void start_at_noon() { start_program({}, noon_ms); }

// Paints the expected screen by itself, without the program's drawing code; only the banner's bits
// are shared with it.
Painter title_screen()
{
    Painter p;
    p.fill(blue);
    p.text(13, 2, "ОРВЕЛИНТАР", white, blue);
    p.text(35, 3, "\"ЛИРВАДО\"", white, blue);
    p.text(22, 5, "Кафедра \"Тревалонт\"", light_cyan, blue);
    // Seven glyphs of nine bytes, one byte a row, with the highest bit at the left. Row r of glyph
    // g is byte 9 * (g - 1) + r - 1, and it lands on screen row 7 + r, that is 8 to 16.
    for (int g = 1; g <= 7; ++g)
        for (int r = 1; r <= 9; ++r)
            for (int b = 1; b <= 8; ++b)
                if (banner[9 * (g - 1) + r - 1] & (128 >> (b - 1))) {
                    // Glyphs stand nine columns apart, at 11, 20 and so on to 56; the seventh
                    // would come at 65 but stands at 64.
                    int start = g == 7 ? 64 : 11 + 9 * (g - 1);
                    p.fill_box(start + b - 1, 7 + r, start + b - 1, 7 + r, brown);
                }
    p.text(21, 19, "Лабораторная работа номер 2 ( часть 1 )", light_green, blue);
    p.text(25, 21, "Авторы: Кирдомаль", light_magenta, blue);
    p.text(32, 22, "( Версия 2000г. )", light_magenta, blue);
    p.text(45, 25, "Нажмите клавишу \"стрелка вправо\"", white, blue);
    return p;
}

TEST(TitleScreen, CellByCell)
{
    ScriptedHost host;
    // -1 means that the script ran out while the screen still waited for a key, so the picture
    // compared next is the one left standing.
    ASSERT_EQ(run_on(host, [] { show_title_screen(11, 8); }), -1);
    EXPECT_EQ(screen_differences(title_screen().screen, console_model.screen), "");
    // The banner keeps to rows 8-16 and columns 11-71.
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            if (console_model.screen.at(column, row).bg == brown) {
                // The last glyph starts at column 64 and is eight wide, which gives 71 as the
                // right edge.
                EXPECT_TRUE(row >= 8 && row <= 16 && column >= 11 && column <= 71) << column << ", " << row;
            }
}

TEST(TitleScreen, TheBannerLettersStandApart)
{
    for (int g = 1; g <= 7; ++g) {
        int columns_used = 0;
        // The nine rows joined by OR: a bit is set if that column is used in some row of the
        // glyph.
        for (int r = 0; r < 9; ++r) columns_used |= banner[9 * (g - 1) + r];
        EXPECT_NE(columns_used, 0) << "glyph " << g << " is empty";
        // The last glyph stands a column closer, so each glyph leaves its right column free.
        EXPECT_EQ(columns_used & 1, 0) << "glyph " << g << " touches its neighbour";
        // Bit 128 is the leftmost column. A glyph without it would look shifted to the right and
        // widen the gap before it.
        EXPECT_NE(columns_used & 128, 0) << "glyph " << g << " does not start at its first column";
    }
}

TEST(TitleScreen, OnlyTheRightArrowLeavesIt)
{
    // -1 is still waiting, -2 is that the function returned and the program goes on, and 0 is that
    // the program ended. The first case includes the up arrow, whose sequence begins with the Esc
    // byte and yet must not count as Esc.
    const struct {
        const char* name;
        std::string keys;
        int status;
    } cases[] = {
        {"Enter, other keys and the left arrow are ignored", enter + "x " + left_arrow + "\x1b[A", -1},
        {"the right arrow leaves", enter + right_arrow, -2},
        {"Esc ends the program", "q" + esc, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        host.type(c.keys);
        EXPECT_EQ(run_on(host, [] { show_title_screen(11, 8); }), c.status);
    }
}

Painter box_screen()
{
    Painter p;
    p.fill(green);
    p.fill_box(10, 2, 70, 6, brown);
    p.text(32, 3, "ОПРЕДЕЛИТЕ!!!", white, brown);
    p.text(21, 4, "На дебет или кредит указанного счета", white, brown);
    p.text(26, 5, "повлияет данная операция?", white, brown);
    return p;
}

TEST(StartUp, TheInstructionBoxStaysEightSecondsOnGreen)
{
    ScriptedHost host;
    host.type(right_arrow);
    ASSERT_EQ(run_on(host, start_at_noon), -1);
    // The wait that follows the title screen is the instruction box's pause.
    const Wait* box = nullptr;
    // Found by its length, since the title's wait and the label's have other deadlines.
    for (const Wait& w : host.waits)
        if (w.deadline == w.from + 8000) box = &w;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(screen_differences(box_screen().screen, box->screen), "");
    // The virtual clock does not move while the title's key is taken, so the box starts at 0 and
    // the first question can be answered at 8000 + 2000.
    EXPECT_EQ(box->from, 0);
    // The first question's label comes after it.
    EXPECT_EQ(host.waits.back().from, 8000 + 2000);
}

TEST(StartUp, ARightArrowTypedWhileTheTitleIsDrawnPassesItAtOnce)
{
    ScriptedHost host;
    host.type_at(0, right_arrow);
    ASSERT_EQ(run_on(host, start_at_noon), -1);
    // The title's one wait took the key at once; the box's pause followed at time 0.
    ASSERT_GE(host.waits.size(), 2u);
    EXPECT_EQ(host.waits[1].from, 0);
    EXPECT_EQ(host.waits[1].deadline, 8000);
}

TEST(StartUp, EscAtTheTitleEndsBeforeTheBox)
{
    ScriptedHost host;
    host.type(esc);
    EXPECT_EQ(run_on(host, start_at_noon), 0);
    // Column 10, row 2 is the upper left corner of the box, so brown there on any screen waited on
    // would mean that the box was drawn.
    for (const Wait& w : host.waits) EXPECT_NE(w.screen.at(10, 2).bg, brown);
    EXPECT_EQ(console_model.screen.at(40, 12), (Cell{U' ', white, black, false}));
}

TEST(StartUp, KeysTypedDuringTheBoxDoNotAnswerTheFirstQuestion)
{
    ScriptedHost host;
    host.type(right_arrow);
    // Either batch would answer the question if it were kept, and the Esc in the second, sent 10
    // ms before the box closes, would end the program.
    host.type_at(1000, left_arrow + enter);
    host.type_at(7990, right_arrow + enter + esc);
    ASSERT_EQ(run_on(host, start_at_noon), -1);
    // Still at the first question, the marker red, no counters.
    EXPECT_EQ(console_model.screen.at(37, 18).bg, red);
    EXPECT_EQ(row_text(console_model.screen, 8), std::string(80, ' '));
    // Rows 2-6 keep the box through the question.
    for (int column = 10; column <= 70; ++column) EXPECT_EQ(console_model.screen.at(column, 4).bg, brown);
    // Nothing typed during the box is left when the first question's label starts blinking.
    const Wait* label = nullptr;
    // Takes the first wait that spans the label's 2 s, from 8000 to 10000; its keys_pending tells
    // whether typed keys outlived the box.
    for (const Wait& w : host.waits)
        if (!label && w.from == 8000 && w.deadline == 10000) label = &w;
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->keys_pending);
}

// The operations of the first `count` questions of a run started at
// `clock_ms`, each answered right; then Esc.
QuestionOrder first_questions(long long clock_ms, const RandomBelow& draw, int count)
{
    ScriptedHost host;
    QuestionOrder asked;
    // Plays the student by reading the screen: the operation is recognised from row 11, so the
    // list holds what was really shown and not what the program meant to ask.
    host.respond = [&](const Screen& screen) -> std::string {
        if (screen.at(1, 1).bg == blue) return right_arrow;  // the title screen
        const OperationNumber n = operation_in(row_text(screen, 11));
        // Esc comes on the question after the last one wanted, or when row 11 shows no known
        // operation, so the run ends instead of going round without progress.
        if (n == 0 || int(asked.size()) == count) return esc;
        asked.push_back(n);
        return answer_keys(n, true);
    };
    EXPECT_EQ(run_on(host, [&] { start_program({}, clock_ms, draw); }), 0);
    return asked;
}

TEST(StartUp, TheOrderFollowsTheStartTime)
{
    // The start time counts in hundredths of a second: noon and noon + 9 ms fall into the same one
    // and give the same order, noon + 10 ms falls into the next.
    const struct {
        const char* name;
        long long first_ms, second_ms;
        bool same;
    } cases[] = {
        {"started in the same hundredth of a second", noon_ms, noon_ms + 9, true},
        {"started a hundredth of a second later", noon_ms, noon_ms + 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QuestionOrder first = first_questions(c.first_ms, random_below, 5);
        const QuestionOrder second = first_questions(c.second_ms, random_below, 5);
        // Two empty lists would also compare equal, so the length is checked first.
        ASSERT_EQ(first.size(), 5u);
        EXPECT_EQ(first == second, c.same) << "first operations " << testing::PrintToString(first) << " and "
                                           << testing::PrintToString(second);
    }
}

TEST(StartUp, TheOrderIsDrawnFromTheSourceItIsGiven)
{
    // The source is called with the number of operations left and returns a position below it. 0
    // takes the first of those left, giving 1, 2, 3; r - 1 takes the last, giving 54, 53, 52.
    EXPECT_EQ(first_questions(noon_ms, [](int) { return 0; }, 5), (QuestionOrder{1, 2, 3, 4, 5}));
    EXPECT_EQ(first_questions(noon_ms, [](int r) { return r - 1; }, 3), (QuestionOrder{54, 53, 52}));
}

TEST(StartUp, TheWholeProgramAsksEveryOperationOnceAndScoresIt)
{
    load_bank();
    ScriptedHost host;
    // 55 places, so that an operation's number is its index; place 0 stays unused.
    std::vector<int> asked(55);
    int wrong_left = 2;
    bool final_seen = false;
    host.respond = [&](const Screen& screen) -> std::string {
        if (screen.at(1, 1).bg == blue) return right_arrow;  // the title screen
        if (row_text(screen, 16).find("Вопросы исчерпаны.") != std::string::npos) {
            final_seen = true;
            // The first two answers are wrong, and 52 of 54 is 96.30.
            EXPECT_EQ(row_text(screen, 18, 51, 58), " 96.30  ");
            return right_arrow;
        }
        const OperationNumber n = operation_in(row_text(screen, 11));
        if (n == 0) {
            // An unreadable row is reported and the run is ended with Esc, so the test fails with
            // the row's text.
            ADD_FAILURE() << "no operation on row 11: " << row_text(screen, 11);
            return esc;
        }
        ++asked[n];
        // Wrong while wrong_left lasts: 2 and 1 each give a wrong answer and count down. At 0 the
        // first test stops the expression, so the counter does not go below zero.
        return answer_keys(n, !(wrong_left > 0 && wrong_left-- > 0));
    };
    EXPECT_EQ(run_on(host, start_at_noon), 0);
    EXPECT_TRUE(final_seen);
    for (int n = 1; n <= 54; ++n) EXPECT_EQ(asked[n], 1) << "operation " << n;
    // 8 s for the box, 108 s for the labels and 10 s for two warnings, 126000 ms in all. The
    // answers themselves take no time on this clock.
    EXPECT_EQ(host.clock, 8000 + 54 * 2000 + 2 * 5000);
}

} // namespace

} // namespace debit_credit
