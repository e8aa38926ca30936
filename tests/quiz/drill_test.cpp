// The whole drill loop on the virtual clock: counters, result, final prompt.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "quiz/drill_loop.h"
#include "quiz/drill_record.h"
#include "quiz/operation_bank.h"
#include "tests/support/answers.h"
#include "tests/support/scripted_host.h"

namespace debit_credit {

namespace {

QuestionOrder in_number_order()
{
    QuestionOrder order;
    for (int n = 1; n <= operation_count; ++n) order.push_back(n);
    return order;
}

// Scripts answers for the order, the first `right` of them right.
void answer_all(ScriptedHost& host, const QuestionOrder& order, int right)
{
    for (int k = 0; k < int(order.size()); ++k) host.type(answer_keys(order[k], k < right));
}

int drill(ScriptedHost& host, const QuestionOrder& order)
{
    drill_record = DrillRecord{};  // the counters are the record's: a drill of its own
    load_bank();
    return run_on(host, [&] {
        set_background(green);
        clear_window();
        run_drill(order);
    });
}

Painter final_screen(const std::string& percentage, int correct)
{
    Painter p;
    p.fill(green);
    p.text(8, 8, "  Заданных вопросов = 54 ", dark_grey, light_grey);
    p.text(48, 8, "  Правильных ответов = " + std::to_string(correct) + " ", dark_grey, light_grey);
    p.text(25, 16, "   Вопросы исчерпаны.  ", white, light_grey);
    p.text(19, 18, "   Процент правильных ответов = " + percentage + "  ", white, light_grey);
    p.text(45, 25, "Нажмите клавишу \"стрелка вправо\"", white, light_grey);
    return p;
}

TEST(Drill, TheFinalScreenShowsThePercentageOfRightAnswers)
{
    const struct {
        int right;
        const char* percentage;
    } cases[] = {{0, "  0.00"}, {1, "  1.85"}, {26, " 48.15"}, {27, " 50.00"}, {54, "100.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        ScriptedHost host;
        QuestionOrder order = in_number_order();
        answer_all(host, order, c.right);
        ASSERT_EQ(drill(host, order), -1) << "the final prompt should wait";
        EXPECT_EQ(screen_differences(final_screen(c.percentage, c.right).screen, console_model.screen), "");
        // Every question shows its label for 2 s, every wrong answer its warning for 5 s.
        EXPECT_EQ(host.clock, 54 * 2000 + (54 - c.right) * 5000);
    }
}

TEST(Drill, TheCountersAppearAfterTheFirstAnswerAndGrowOneDigit)
{
    ScriptedHost host;
    QuestionOrder order = in_number_order();
    answer_all(host, order, 10);
    drill(host, order);
    // Row 8 is empty while the first question is asked.
    EXPECT_EQ(row_text(host.screen_at(0), 8), std::string(80, ' '));
    // Question k's label starts at (k - 1) * 2000 when every answer so far was right.
    const Screen& after_9 = host.screen_at(9 * 2000);
    const Screen& after_10 = host.screen_at(10 * 2000);
    EXPECT_EQ(row_text(after_9, 8, 8, 31), "  Заданных вопросов = 9 ");
    EXPECT_EQ(row_text(after_9, 8, 32, 32), " ");
    EXPECT_EQ(row_text(after_10, 8, 8, 32), "  Заданных вопросов = 10 ");
    EXPECT_EQ(row_text(after_9, 8, 48, 72), "  Правильных ответов = 9 ");
    EXPECT_EQ(row_text(after_10, 8, 48, 73), "  Правильных ответов = 10 ");
    EXPECT_EQ(after_10.at(8, 8).fg, dark_grey);
    EXPECT_EQ(after_10.at(8, 8).bg, light_grey);
}

TEST(Drill, TheFinalPrompt)
{
    // With the last answer wrong, its warning runs from 108 s to 113 s.
    constexpr long long during_last_warning = 54 * 2000 + 2500;
    const struct {
        const char* name;
        int right;  // answers right, from the first; the others are wrong
        std::vector<Arrival> keys;
        int status;
        const char* percentage;
    } cases[] = {
        {"Enter does nothing", 54, {{when_waiting, enter}}, -1, "100.00"},
        {"left arrow does nothing", 54, {{when_waiting, left_arrow}}, -1, "100.00"},
        {"right arrow ends the program", 54, {{when_waiting, enter + right_arrow}}, 0, ""},
        {"Esc ends the program as the right arrow does", 54, {{when_waiting, esc}}, 0, ""},
        {"a right arrow typed during the last warning does not pass the final screen", 53,
         {{during_last_warning, right_arrow}}, -1, " 98.15"},
        {"nor does Esc", 53, {{during_last_warning, esc}}, -1, " 98.15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        QuestionOrder order = in_number_order();
        answer_all(host, order, c.right);
        host.script.insert(host.script.end(), c.keys.begin(), c.keys.end());
        EXPECT_EQ(drill(host, order), c.status);
        if (c.status == 0) {
            Painter cleared;
            cleared.fill(black);
            EXPECT_EQ(screen_differences(cleared.screen, console_model.screen), "");
        } else {
            EXPECT_EQ(screen_differences(final_screen(c.percentage, c.right).screen, console_model.screen), "");
        }
    }
}

TEST(Drill, EscInTheMiddleEndsWithoutAnotherCount)
{
    ScriptedHost host;
    QuestionOrder order = in_number_order();
    host.type(answer_keys(1, true));
    host.type(esc);
    EXPECT_EQ(drill(host, order), 0);
    // The question 2 screen, last waited on, still showed one question asked.
    EXPECT_EQ(row_text(host.waits.back().screen, 8, 8, 31), "  Заданных вопросов = 1 ");
}

} // namespace

} // namespace debit_credit
