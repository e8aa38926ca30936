/*
 * Turns the steps of the drill into Announcement records, each a spoken text with a kind and,
 * where they apply, the question, sides, tallies and latency, and passes them to announce().
 * Prompts, notices and the operation texts of the review go through sentence() first. The start
 * time of an answer is shared state: announce_operation sets it and announce_verdict reads it, so
 * for each question the operation must be announced before the verdict. Tallies are read from
 * drill_record and never changed here.
 */
#include "quiz/announcements.h"

#include "console/console.h"
#include "console/pause.h"
#include "quiz/results_line.h"
#include "quiz/review.h"

namespace debit_credit {

namespace {

// When the operation being asked could first be answered, on the host's clock.
long long operation_shown_ms = 0;

// The letter goes into the chosen and correct fields; the spoken text uses side_name instead.
char side_letter(Side side) { return side == Side::debit ? 'd' : 'c'; }

const char* side_name(Side side) { return side == Side::debit ? "Дебет" : "Кредит"; }

void say(AnnouncementKind kind, std::string text, bool urgent = false)
{
    Announcement a{kind, std::move(text)};
    a.urgent = urgent;
    announce(a);
}

} // namespace

// Works byte by byte, which is safe for UTF-8 because no byte of a multibyte character equals a
// blank or an ASCII quote. Quotes alternate between opening and closing, so an unpaired one stays
// open. For example, «клавишу  " Кредит "» becomes «клавишу «Кредит».» with one blank before the
// opening quote and none inside.
std::string sentence(std::string_view screen_text)
{
    std::string out;
    bool open_quote = true;
    for (char c : screen_text) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        if (c == '"') {
            // A blank inside the quotes (" Кредит ") goes with them.
            if (!open_quote && !out.empty() && out.back() == ' ') out.pop_back();
            out += open_quote ? "«" : "»";
            open_quote = !open_quote;
            continue;
        }
        // Drops the blank just after an opening quote; the one before a closing quote is already
        // out by then and is popped above.
        if (c == ' ' && out.ends_with("«")) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Only the last byte is looked at, so a text ending in a closing quote also gets a full stop.
    // An empty text stays empty.
    if (!out.empty() && std::string_view(".!?:").find(out.back()) == std::string_view::npos) out += '.';
    return out;
}

void announce_title()
{
    say(AnnouncementKind::title, "ОРВЕЛИНТАР «ЛИРВАДО», кафедра «Тревалонт». ГАЛМИРО. "
                                 "Лабораторная работа номер 2 (часть 1). Авторы: Кирдомаль. Версия 2000 г.");
}

void announce_instruction()
{
    say(AnnouncementKind::instruction, "Определите! На дебет или кредит указанного счета повлияет данная операция?");
}

void announce_prompt(std::string_view screen_text) { say(AnnouncementKind::prompt, sentence(screen_text)); }

void announce_notice(std::string_view screen_text, bool urgent)
{
    say(AnnouncementKind::notice, sentence(screen_text), urgent);
}

void announce_question(int question, OperationNumber n)
{
    Announcement a{AnnouncementKind::question,
                   "Вопрос " + std::to_string(question) + " из " + std::to_string(operation_count) + "."};
    a.question = question;
    a.operation = n;
    announce(a);
}

void announce_operation(int question, OperationNumber n)
{
    Announcement a{AnnouncementKind::operation, operation_text(n)};
    a.question = question;
    a.operation = n;
    // Taken before announce(), so time spent in announcing counts towards the answer's latency.
    operation_shown_ms = clock_ms();
    announce(a);
    // The hint lines never change: said with the first question only.
    if (question == 1)
        say(AnnouncementKind::prompt, "С помощью клавиш-стрелок укажите нужный тип (стрелка влево — «Дебет», "
                                      "стрелка вправо — «Кредит») и нажмите клавишу «Enter».");
}

// Carries the chosen side alone; the correct side and the latency come with the verdict.
void announce_choice(int question, OperationNumber n, Side chosen)
{
    Announcement a{AnnouncementKind::choice, std::string(side_name(chosen)) + "."};
    a.question = question;
    a.operation = n;
    a.chosen = side_letter(chosen);
    announce(a);
}

void announce_verdict(int question, OperationNumber n, Side chosen)
{
    const Side correct = operation_side(n);
    const bool right = chosen == correct;
    Announcement a{AnnouncementKind::verdict,
                   right ? std::string("Верно.")
                         : "Внимание! Вы ответили неверно — это «" + std::string(side_name(correct)) + "»."};
    // Only a wrong answer is urgent.
    a.urgent = !right;
    a.question = question;
    a.operation = n;
    a.chosen = side_letter(chosen);
    a.correct = side_letter(correct);
    a.latency_ms = clock_ms() - operation_shown_ms;
    // The tallies are copied as they stand, so the answer must be in drill_record before this
    // call.
    a.asked = drill_record.asked;
    a.right = drill_record.right;
    announce(a);
}

void announce_counters()
{
    Announcement a{AnnouncementKind::counters, "Заданных вопросов: " + std::to_string(drill_record.asked)
                                                   + ", правильных ответов: " + std::to_string(drill_record.right) + "."};
    a.asked = drill_record.asked;
    a.right = drill_record.right;
    announce(a);
}

void announce_result()
{
    Announcement a{AnnouncementKind::result,
                   "Вопросы исчерпаны. Процент правильных ответов: " + percentage_text(drill_record.right) + "."};
    a.asked = drill_record.asked;
    a.right = drill_record.right;
    announce(a);
}

void announce_review_page(const std::vector<Mistake>& mistakes, int page, int pages)
{
    const int count = static_cast<int>(mistakes.size());
    std::string text = "Разбор ошибок.";
    if (count == 0) text += " Ошибок нет: все ответы верны.";
    else text += " Неверных ответов: " + std::to_string(count) + " из " + std::to_string(operation_count) + ".";
    if (pages > 1) text += " Страница " + std::to_string(page) + " из " + std::to_string(pages) + ".";
    // Pages count from 1: page 1 starts at index 0 and page 2 at review_page_size. A short last
    // page stops at count, and with no mistakes the loop adds nothing. A page below 1 would make
    // the index negative.
    for (int k = (page - 1) * review_page_size; k < count && k < page * review_page_size; ++k) {
        const Mistake& m = mistakes[std::size_t(k)];
        text += " Вопрос " + std::to_string(m.question) + ", операция " + std::to_string(m.operation) + ". Верно: "
              + side_name(operation_side(m.operation)) + ". " + sentence(operation_text(m.operation));
    }
    say(AnnouncementKind::review_page, text);
}

} // namespace debit_credit
