/*
 * Shows the mistakes page by page and moves between the pages on the arrow keys. show_review holds
 * the page number and passes it to draw_review_page, which repaints the whole screen: heading, up
 * to six entries and the key hint, then announces the same page. The console's window and colours
 * are shared state, so draw_heading and draw_mistake set their own colours, and draw_heading
 * restores the full-screen window before the entries are placed.
 */
#include "quiz/review.h"

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "quiz/announcements.h"
#include "quiz/leave_program.h"

namespace debit_credit {

namespace {

constexpr int first_entry_row = 6;
constexpr int entry_rows = 3;

// Centred in the active window, on its row `row`.
void write_centered(int row, const std::string& text)
{
    // Columns count from the window's left edge, and the text must fit its width. In the heading's
    // window, 10 to 70, the width is 61, so a 13-character title starts in column (61 - 13) / 2 +
    // 1 = 25.
    const int width = console_model.window.right - console_model.window.left + 1;
    move_to((width - character_count(text)) / 2 + 1, row);
    write_text(text);
}

void draw_heading(int count, int page, int pages)
{
    set_window(10, 2, 70, 4);
    set_background(brown);
    clear_window();
    set_text_color(white);
    write_centered(1, "РАЗБОР ОШИБОК");
    if (count > 0) write_centered(2, "Неверных ответов: " + std::to_string(count) + " из " + std::to_string(operation_count));
    if (pages > 1) write_centered(3, "Страница " + std::to_string(page) + " из " + std::to_string(pages));
    set_window(1, 1, screen_columns, screen_rows);
}

// The question and operation numbers and the right side as its answer box, then the operation's text.
void draw_mistake(const Mistake& mistake, int row)
{
    set_background(green);
    set_text_color(white);
    move_to(3, row);
    // The numbers take two columns each, so that the boxes of a page stand in one column.
    char label[64];
    // With two-digit numbers the label takes 50 bytes, as each Cyrillic letter is two bytes in
    // UTF-8; a longer wording has to fit the 64 with its terminator.
    std::snprintf(label, sizeof label, "Вопрос %2d, операция %2d. Верно: ", mistake.question, mistake.operation);
    write_text(label);
    set_background(blue);
    write_text(operation_side(mistake.operation) == Side::debit ? "   Дебет   " : "   Кредит  ");
    set_background(light_grey);
    set_text_color(red);
    move_to(3, row + 1);
    write_text(" " + operation_text(mistake.operation) + " ");
}

const char* keys_hint(int page, int pages)
{
    if (pages == 1) return "Нажмите клавишу \"стрелка вправо\" — выход";
    if (page == 1) return "\"стрелка вправо\" — следующая страница";
    if (page < pages) return "\"стрелка влево\" — предыдущая,  \"стрелка вправо\" — следующая страница";
    return "\"стрелка влево\" — предыдущая страница,  \"стрелка вправо\" — выход";
}

} // namespace

// Rounds up: 7 mistakes give (7 + 5) / 6 = 2 pages. The first branch matters for 0, where the
// division would give no page at all.
int review_pages(int count) { return count <= review_page_size ? 1 : (count + review_page_size - 1) / review_page_size; }

namespace {

// Draws page `page` (1-based) of the review.
void draw_review_page(const std::vector<Mistake>& mistakes, int page)
{
    const int count = static_cast<int>(mistakes.size());
    const int pages = review_pages(count);
    set_window(1, 1, screen_columns, screen_rows);
    set_background(green);
    clear_window();
    draw_heading(count, page, pages);
    if (count == 0) {
        set_background(light_grey);
        set_text_color(white);
        write_centered(13, "   Ошибок нет: все ответы верны.   ");
    }
    for (int k = 0; k < review_page_size; ++k) {
        // Page 2 starts at index 6. The break ends a short last page, and an empty review at once.
        const int i = (page - 1) * review_page_size + k;
        if (i >= count) break;
        draw_mistake(mistakes[i], first_entry_row + entry_rows * k);
    }
    set_background(green);
    set_text_color(white);
    write_centered(25, keys_hint(page, pages));
    announce_review_page(mistakes, page, pages);
    announce_prompt(keys_hint(page, pages));
}

} // namespace

void show_review(const std::vector<Mistake>& mistakes)
{
    const int pages = review_pages(static_cast<int>(mistakes.size()));
    int page = 1;
    draw_review_page(mistakes, page);
    for (;;) {
        const KeyPress press = read_key_press();
        if (press.key == key_esc) leave_program();
        if (press.key != key_extended) continue;
        if (press.scan == scan_right_arrow) {
            // Leaving before the increment keeps page within 1 to pages; this relies on
            // leave_program not returning.
            if (page == pages) leave_program();
            draw_review_page(mistakes, ++page);
        }
        if (press.scan == scan_left_arrow && page > 1) draw_review_page(mistakes, --page);
    }
}

} // namespace debit_credit
