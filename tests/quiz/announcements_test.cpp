// What the drill says beside drawing: every announcement of a whole drill, in
// order, with its fields, and the notices, on the scripted host's clock.

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "quiz/announcements.h"
#include "quiz/start_program.h"
#include "tests/support/recorded_drill.h"

namespace debit_credit {
namespace {

// Every field in one line, so that a table of them compares with a readable difference.
std::string describe(const Announcement& a)
{
    // Only fields that differ from zero are printed, so two announcements that differ merely in
    // zero against unset compare equal. A wrong second answer ends in "| 1/2": right answers
    // before the slash, questions asked after it.
    std::string out = std::string(announcement_kind_name(a.kind)) + (a.urgent ? " (urgent)" : "") + ": " + a.text;
    // One of the two numbers is enough to print both, so an operation without its question would
    // show as "q 0".
    if (a.question || a.operation) out += " | q " + std::to_string(a.question) + " op " + std::to_string(a.operation);
    if (a.chosen) out += std::string(" chosen ") + a.chosen;
    if (a.correct) out += std::string(" correct ") + a.correct;
    if (a.latency_ms) out += " after " + std::to_string(a.latency_ms) + " ms";
    if (a.asked || a.right) out += " | " + std::to_string(a.right) + "/" + std::to_string(a.asked);
    return out;
}

// The lists are compared as strings, so a failure prints the announcements themselves and a
// missing or extra one shows in its place.
std::vector<std::string> described(const std::vector<Announcement>& said)
{
    std::vector<std::string> lines;
    for (const Announcement& a : said) lines.push_back(describe(a));
    return lines;
}

// Fills in the kind and the text and leaves the other fields at their defaults; callers set those
// afterwards, which keeps the tables below to what matters for each announcement.
Announcement said(AnnouncementKind kind, std::string text)
{
    Announcement a{kind, std::move(text)};
    return a;
}

char side_letter(OperationNumber n) { return operation_side(n) == Side::debit ? 'd' : 'c'; }

const std::string continue_sentence = "Нажмите клавишу «стрелка вправо».";

// Builds the expected list by the same rules the drill follows, question by question, and compares
// it whole, so a wrong order, a repeat or an omission fails as surely as a wrong text.
TEST(Announcements, AWholeDrillInOrder)
{
    FreshRecord fresh;
    ScriptedHost host;
    host.type(right_arrow);  // the title
    // Question 1 (operation 1, debit): the right arrow, the left, Enter, 1.5 s after it could be answered:
    // the title's key at 0, the box for 8 s, the label for 2 s.
    host.type_at(10000 + 1500, right_arrow + left_arrow + enter);
    // With the order 1 ... 54, question q asks operation q.
    const std::set<int> wrong = {2, 10, 11, 12, 13, 14, 15};
    // Seven wrong answers leave 47 right of 54, the 87.04 percent expected below. Seven is also
    // one more than the first review page holds, so the review runs to a second page.
    for (int q = 2; q <= operation_count; ++q) host.type(answer_keys(q, !wrong.contains(q)));
    host.type(right_arrow);  // the final screen
    host.type(right_arrow);  // the review's first page
    host.type(right_arrow);  // its second, the last

    DrillOptions options;
    options.review = true;
    // A source that gives 0 each time picks the lowest operation still left, which makes the order
    // 1 to 54. Status 0 shows that the last right arrow ended the program rather than leaving it
    // waiting.
    EXPECT_EQ(run_on(host, [&] { start_program(options, 0, [](int) { return 0; }); }), 0);

    std::vector<Announcement> want = {
        said(AnnouncementKind::title, "ОРВЕЛИНТАР «ЛИРВАДО», кафедра «Тревалонт». ГАЛМИРО. "
                                      "Лабораторная работа номер 2 (часть 1). Авторы: Кирдомаль. Версия 2000 г."),
        said(AnnouncementKind::prompt, continue_sentence),
        said(AnnouncementKind::instruction,
             "Определите! На дебет или кредит указанного счета повлияет данная операция?"),
    };
    // Counted along with the loop, because the verdict and the counters carry the running score
    // and not the final one.
    int right = 0;
    for (int q = 1; q <= operation_count; ++q) {
        const OperationNumber n = q;
        Announcement question = said(AnnouncementKind::question, "Вопрос " + std::to_string(q) + " из 54.");
        question.question = q;
        question.operation = n;
        want.push_back(question);
        // Copied from the question's announcement, so it keeps the same question and operation
        // numbers; the choices and the verdict are built from that copy source too.
        Announcement operation = question;
        operation.kind = AnnouncementKind::operation;
        operation.text = operation_text(n);
        want.push_back(operation);
        // The hint about the keys is expected once in the drill, after the first operation; from
        // question 2 on it must not come again.
        if (q == 1)
            want.push_back(said(AnnouncementKind::prompt,
                                "С помощью клавиш-стрелок укажите нужный тип (стрелка влево — «Дебет», стрелка вправо — "
                                "«Кредит») и нажмите клавишу «Enter»."));
        const bool is_right = !wrong.contains(q);
        const char correct = side_letter(n);
        // A wrong answer is the other side: for a debit operation answered wrong, correct is 'd'
        // and chosen is 'c'.
        const char chosen = is_right ? correct : correct == 'd' ? 'c' : 'd';
        std::vector<char> choices = {chosen};
        // The first question is answered with right, left, Enter, so credit is announced and then
        // debit. The last choice is the one that counts, and it is the right one for operation 1.
        if (q == 1) choices = {'c', 'd'};
        for (char side : choices) {
            Announcement choice = question;
            choice.kind = AnnouncementKind::choice;
            choice.text = side == 'd' ? "Дебет." : "Кредит.";
            choice.chosen = side;
            want.push_back(choice);
        }
        // Added before the verdict is built, since the verdict's score already includes the answer
        // it judges.
        right += is_right;
        Announcement verdict = question;
        verdict.kind = AnnouncementKind::verdict;
        verdict.text = is_right ? "Верно."
                                : std::string("Внимание! Вы ответили неверно — это ") + (correct == 'd' ? "«Дебет»." : "«Кредит».");
        // A wrong answer's verdict is marked urgent, a right one's is not.
        verdict.urgent = !is_right;
        verdict.chosen = chosen;
        verdict.correct = correct;
        // Keys for the first question arrive at 11500 and it can be answered from 10000, hence
        // 1500. Later answers are there as soon as the wait begins, so their latency is 0 and
        // describe() leaves it out.
        verdict.latency_ms = q == 1 ? 1500 : 0;
        verdict.asked = q;
        verdict.right = right;
        want.push_back(verdict);
        // Starts afresh from said() and not from the question, because the counters carry the
        // score but no question or operation number.
        Announcement counters = said(AnnouncementKind::counters, "Заданных вопросов: " + std::to_string(q)
                                                                     + ", правильных ответов: " + std::to_string(right) + ".");
        counters.asked = q;
        counters.right = right;
        want.push_back(counters);
    }
    Announcement result = said(AnnouncementKind::result, "Вопросы исчерпаны. Процент правильных ответов: 87.04.");
    result.asked = 54;
    result.right = 47;
    want.push_back(result);
    want.push_back(said(AnnouncementKind::prompt, continue_sentence));
    std::string first_page = "Разбор ошибок. Неверных ответов: 7 из 54. Страница 1 из 2.";
    // The first six mistakes in the order they were asked; the seventh, question 15, is left for
    // page 2. Each of the seven is a debit operation, so the text can name that side outright.
    for (int n : {2, 10, 11, 12, 13, 14})
        first_page += " Вопрос " + std::to_string(n) + ", операция " + std::to_string(n) + ". Верно: Дебет. "
                    + operation_text(n) + ".";
    want.push_back(said(AnnouncementKind::review_page, first_page));
    want.push_back(said(AnnouncementKind::prompt, "«стрелка вправо» — следующая страница."));
    want.push_back(said(AnnouncementKind::review_page, "Разбор ошибок. Неверных ответов: 7 из 54. Страница 2 из 2. "
                                                       "Вопрос 15, операция 15. Верно: Дебет. "
                                                       + operation_text(15) + "."));
    want.push_back(said(AnnouncementKind::prompt, "«стрелка влево» — предыдущая страница, «стрелка вправо» — выход."));

    EXPECT_EQ(described(host.announcements), described(want));
}

// Each is said as its screen is drawn: the operation as the key wait begins,
// not with the label 2 s before it.
TEST(Announcements, SaidWhenTheirScreenIsShown)
{
    FreshRecord fresh;
    ScriptedHost host;
    host.type(right_arrow);
    host.type(answer_keys(1, true));
    run_on(host, [] { start_program({}, 0, [](int) { return 0; }); });
    // The loop below reads six entries by index, so a shorter list has to stop the test here.
    ASSERT_GE(host.announcements.size(), 6u);
    // The title's key is taken at 0 and the box stays until 8000. The question is announced there,
    // as its label starts, and the operation with its hint at 10000, when the label's 2 s are
    // over.
    const long long want_at[] = {0, 0, 0, 8000, 10000, 10000};  // title, prompt, box, question, operation, hint
    for (std::size_t k = 0; k < std::size(want_at); ++k)
        EXPECT_EQ(host.announced_at[k], want_at[k]) << describe(host.announcements[k]);
}

TEST(Announcements, TheReviewWithoutMistakes)
{
    FreshRecord fresh;
    ScriptedHost host;
    const QuestionOrder order = reversed_order();
    answer_questions(host, order, {});
    // Leaves the final screen for the review; with no further key the review is still waiting when
    // the script runs out, so its page and prompt are the last two announcements.
    host.type(right_arrow);
    DrillOptions options;
    options.review = true;
    run_recorded_drill(host, order, options);
    ASSERT_GE(host.announcements.size(), 2u);
    const std::vector<Announcement> last(host.announcements.end() - 2, host.announcements.end());
    EXPECT_EQ(described(last),
              described({said(AnnouncementKind::review_page, "Разбор ошибок. Ошибок нет: все ответы верны."),
                         said(AnnouncementKind::prompt, "Нажмите клавишу «стрелка вправо» — выход.")}));
}

TEST(Announcements, TheTooSmallNoticeOnceForEachSize)
{
    ScriptedHost host;
    host.terminal = {60, 20};
    open_console(host, ColorMode::standard_16);
    // The repeated 60x20 must stay silent and 70x23 must speak again. 80x25 and 80x24 are large
    // enough, 80x24 just so, and after them 60x20 is a new occasion: three notices for six sizes.
    const TerminalSize sizes[] = {{60, 20}, {60, 20}, {70, 23}, {80, 25}, {80, 24}, {60, 20}};
    for (TerminalSize size : sizes) {
        host.terminal = size;
        write_text("x");
        present_screen();
    }
    EXPECT_EQ(described(host.announcements),
              described({said(AnnouncementKind::notice, "Окно терминала мало для тренажёра. Нужно не меньше 80×24, сейчас 60×20."),
                         said(AnnouncementKind::notice, "Окно терминала мало для тренажёра. Нужно не меньше 80×24, сейчас 70×23."),
                         said(AnnouncementKind::notice, "Окно терминала мало для тренажёра. Нужно не меньше 80×24, сейчас 60×20.")}));
}

TEST(Announcements, AResultThatCannotBeSavedIsAWarning)
{
    FreshRecord fresh;
    DrillOptions options;
    // The destination is set, so the drill does try to save its result; the failed write then
    // gives EBADF, the reason the notice is expected to name.
    options.results = ResultsDestination{};  // with no file open, the line cannot be written
    ScriptedHost host;
    const QuestionOrder order = reversed_order();
    answer_questions(host, order, {});
    EXPECT_EQ(run_recorded_drill(host, order, options), -1) << "waits at the final prompt";
    ASSERT_GE(host.announcements.size(), 3u);
    Announcement notice = said(AnnouncementKind::notice, "Результат не записан в файл: " + results_failure_reason(EBADF) + ".");
    notice.urgent = true;
    const std::vector<Announcement> last(host.announcements.end() - 3, host.announcements.end());
    // Eight characters cover the kind and its colon. An urgent result would have " (urgent)"
    // before the colon and fail here too.
    EXPECT_EQ(describe(last[0]).substr(0, 8), "result: ");
    EXPECT_EQ(describe(last[1]), describe(notice));
    EXPECT_EQ(describe(last[2]), describe(said(AnnouncementKind::prompt, continue_sentence)));
}

// The cases fix the rules: straight quotes become «», spaces inside them and around the line go,
// runs of spaces shrink to one, and a full stop is added unless the line already ends in "." or
// "!". A blank line gives an empty sentence, not a lone full stop.
TEST(Announcements, ScreenLinesAsSentences)
{
    const struct {
        const char* screen;
        const char* sentence;
    } cases[] = {
        {"Нажмите клавишу \"стрелка вправо\"", "Нажмите клавишу «стрелка вправо»."},
        {"это   \" Кредит \"  ", "это «Кредит»."},
        {"  Вопросы исчерпаны.  ", "Вопросы исчерпаны."},
        {"Ошибок нет!", "Ошибок нет!"},
        {"предыдущая,  \"стрелка вправо\" — следующая", "предыдущая, «стрелка вправо» — следующая."},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sentence(c.screen), c.sentence) << c.screen;
}

} // namespace
} // namespace debit_credit
