// The review of the mistakes after the final screen, on the virtual clock.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quiz/review.h"
#include "tests/support/recorded_drill.h"

namespace debit_credit {

namespace {

// The mistakes one review page shows, read back from the screen: question, operation, side.
struct Shown {
    int question;
    OperationNumber operation;
    std::string side;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> mistakes_on(const Screen& s)
{
    std::vector<Shown> shown;
    for (int row = 6; row <= 23; row += 3) {
        int question = 0, operation = 0;
        const std::string label = row_text(s, row);
        if (std::sscanf(label.c_str(), "  Вопрос %d, операция %d. Верно: ", &question, &operation) != 2) continue;
        const std::size_t box = label.find("Верно: ") + std::string("Верно: ").size();
        // Every box of a page in one column, whatever the numbers' digits.
        EXPECT_EQ(s.at(34, row).bg, blue) << label;
        EXPECT_EQ(s.at(33, row).bg, green) << label;
        std::string side = label.substr(box, label.find("  ", box + 3) - box);
        side.erase(0, side.find_first_not_of(' '));
        shown.push_back({question, operation, side});
        // The text on the row below, red on light grey as it was asked.
        EXPECT_EQ(operation_in(row_text(s, row + 1)), operation) << row_text(s, row + 1);
        EXPECT_EQ(s.at(4, row + 1).fg, red);
        EXPECT_EQ(s.at(4, row + 1).bg, light_grey);
    }
    return shown;
}

// What the review must show: every wrong question in the order asked.
std::vector<Shown> expected(const QuestionOrder& order, const std::set<int>& wrong)
{
    std::vector<Shown> all;
    for (int q : wrong) all.push_back({q, order[q - 1], operation_side(order[q - 1]) == Side::debit ? "Дебет" : "Кредит"});
    return all;
}

std::set<int> questions(int first, int last)
{
    std::set<int> q;
    for (int k = first; k <= last; ++k) q.insert(k);
    return q;
}

struct Review : testing::Test {
    FreshRecord fresh;
    ScriptedHost host;
    QuestionOrder order = reversed_order();

    DrillOptions with_review{true, std::nullopt};

    // The drill with these questions answered wrongly, into the review by the final screen's right arrow.
    int into_review(const std::set<int>& wrong, const std::string& then = "")
    {
        answer_questions(host, order, wrong);
        host.type(right_arrow);
        if (!then.empty()) host.type(then);
        return run_recorded_drill(host, order, with_review);
    }
};

TEST_F(Review, OneMistakeCellByCell)
{
    ASSERT_EQ(into_review({5}), -1);
    Painter p;
    p.fill(green);
    p.fill_box(10, 2, 70, 4, brown);
    p.text(34, 2, "РАЗБОР ОШИБОК", white, brown);
    p.text(28, 3, "Неверных ответов: 1 из 54", white, brown);
    p.text(3, 6, "Вопрос  5, операция 50. Верно: ", white, green);
    p.text(34, 6, "   Кредит  ", white, blue);
    p.text(3, 7, " " + operation_text(50) + " ", red, light_grey);
    p.text(21, 25, "Нажмите клавишу \"стрелка вправо\" — выход", white, green);
    EXPECT_EQ(screen_differences(p.screen, console_model.screen), "");
}

TEST_F(Review, NoMistakesOneLineSaysSo)
{
    ASSERT_EQ(into_review({}), -1);
    EXPECT_EQ(row_text(console_model.screen, 13, 23, 57), "   Ошибок нет: все ответы верны.   ");
    EXPECT_EQ(console_model.screen.at(23, 13).bg, light_grey);
    EXPECT_EQ(console_model.screen.at(22, 13).bg, green);
    EXPECT_TRUE(mistakes_on(console_model.screen).empty());
    EXPECT_EQ(row_text(console_model.screen, 3).find("Неверных"), std::string::npos);
    EXPECT_NE(row_text(console_model.screen, 25).find("\"стрелка вправо\" — выход"), std::string::npos);
}

TEST_F(Review, PagesAndTheirKeys)
{
    const struct {
        const char* name;
        std::set<int> wrong;
        int pages;
    } cases[] = {
        {"a page full", {1, 9, 20, 33, 47, 54}, 1},
        {"one more than a page", questions(3, 9), 2},
        {"every answer wrong", questions(1, 54), 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshRecord again;
        ScriptedHost run;
        answer_questions(run, order, c.wrong);
        run.type(right_arrow);
        // Left on the first page stays; then forward through every page and back to the first.
        std::string keys = left_arrow;
        for (int p = 1; p < c.pages; ++p) keys += right_arrow;
        for (int p = 1; p < c.pages; ++p) keys += left_arrow;
        for (int p = 1; p <= c.pages; ++p) keys += right_arrow;
        for (std::size_t k = 0; k < keys.size(); k += 3) run.type(keys.substr(k, 3));
        ASSERT_EQ(run_recorded_drill(run, order, with_review), 0) << "the right arrow on the last page ends with status 0";

        // The screens the review waited on, page by page as the keys went.
        std::vector<const Screen*> pages;
        for (const Wait& w : run.waits)
            if (row_text(w.screen, 2).find("РАЗБОР ОШИБОК") != std::string::npos && w.deadline < 0) pages.push_back(&w.screen);
        ASSERT_EQ(pages.size(), std::size_t(3 * c.pages - 1)) << "one wait per key";
        std::vector<Shown> walked;
        for (int p = 0; p < c.pages; ++p) {
            const Screen& s = *pages[std::size_t(1 + p)];
            for (const Shown& m : mistakes_on(s)) walked.push_back(m);
            const std::string page_line = row_text(s, 4);
            if (c.pages > 1)
                EXPECT_NE(page_line.find("Страница " + std::to_string(p + 1) + " из " + std::to_string(c.pages)), std::string::npos) << page_line;
            else
                EXPECT_EQ(page_line.find("Страница"), std::string::npos);
            const std::string hint = row_text(s, 25);
            const bool last = p + 1 == c.pages;
            EXPECT_EQ(hint.find("выход") != std::string::npos, last) << hint;
            EXPECT_EQ(hint.find("следующая") != std::string::npos, !last) << hint;
            EXPECT_EQ(hint.find("влево") != std::string::npos, p > 0) << hint;
            // Row 1 is not shown on a 24-row terminal: nothing but the green ground on it.
            EXPECT_EQ(row_text(s, 1), std::string(80, ' '));
        }
        EXPECT_EQ(walked, expected(order, c.wrong));
        EXPECT_EQ(mistakes_on(*pages[0]), mistakes_on(*pages[1])) << "left on the first page stays";
        EXPECT_EQ(mistakes_on(*pages[std::size_t(2 * c.pages - 1)]), mistakes_on(*pages[1])) << "back to the first page";
        Painter cleared;
        cleared.fill(black);
        EXPECT_EQ(screen_differences(cleared.screen, console_model.screen), "");
    }
}

TEST_F(Review, EscAndCtrlCEndAtOnce)
{
    EXPECT_EQ(into_review(questions(1, 20), right_arrow + esc), 0);
    EXPECT_NE(row_text(host.waits.back().screen, 4).find("Страница 2 из 4"), std::string::npos);

    FreshRecord again;
    ScriptedHost broken;
    answer_questions(broken, order, {2});
    broken.type(right_arrow);
    broken.break_at = 54 * 2000 + 5000 + 1;  // while the review waits for a key
    EXPECT_EQ(run_recorded_drill(broken, order, with_review), 255);
    EXPECT_EQ(broken.farewell, "^C\n");
}

TEST_F(Review, WithoutTheOptionTheRightArrowEnds)
{
    with_review.review = false;
    EXPECT_EQ(into_review({5}), 0);
}

TEST_F(Review, EnterAndOtherKeysDoNothing)
{
    ASSERT_EQ(into_review(questions(1, 7), enter + "x" + enter), -1);
    EXPECT_NE(row_text(console_model.screen, 4).find("Страница 1 из 2"), std::string::npos);
}

} // namespace

} // namespace debit_credit
