/*
 * Paints the title screen, with its banner built from a bitmap, and waits for the right arrow.
 * show_title_screen walks the banner table glyph by glyph, row by row and bit by bit, and
 * banner_column turns a bit's place into a screen column. The left and top arguments move the
 * banner alone; the texts around it stand at fixed positions.
 */
#include "quiz/title_screen.h"

#include "console/console.h"
#include "quiz/announcements.h"
#include "quiz/drill_loop.h"

namespace debit_credit {

// Seven letters, each seven cells wide so that a blank column always
// separates neighbours, even the last two, which stand one column closer.
const std::uint8_t banner[banner_glyphs * glyph_rows] = {
    // Г
    0b1111'1110, 0b1111'1110, 0b1100'0000, 0b1100'0000, 0b1100'0000,
    0b1100'0000, 0b1100'0000, 0b1100'0000, 0b1100'0000,
    // А
    0b0011'1000, 0b0110'1100, 0b1100'0110, 0b1100'0110, 0b1100'0110,
    0b1111'1110, 0b1100'0110, 0b1100'0110, 0b1100'0110,
    // Л
    0b0001'1110, 0b0011'0110, 0b0011'0110, 0b0110'0110, 0b0110'0110,
    0b0110'0110, 0b1100'0110, 0b1100'0110, 0b1100'0110,
    // М
    0b1100'0110, 0b1110'1110, 0b1111'1110, 0b1101'0110, 0b1100'0110,
    0b1100'0110, 0b1100'0110, 0b1100'0110, 0b1100'0110,
    // И
    0b1100'0110, 0b1100'0110, 0b1100'1110, 0b1101'1110, 0b1111'0110,
    0b1110'0110, 0b1100'0110, 0b1100'0110, 0b1100'0110,
    // Р
    0b1111'1100, 0b1100'0110, 0b1100'0110, 0b1100'0110, 0b1111'1100,
    0b1100'0000, 0b1100'0000, 0b1100'0000, 0b1100'0000,
    // О
    0b0111'1100, 0b1100'0110, 0b1100'0110, 0b1100'0110, 0b1100'0110,
    0b1100'0110, 0b1100'0110, 0b1100'0110, 0b0111'1100,
};

namespace {

// Column of bit `bit` (1-8) of glyph `glyph` (1-7); the last glyph sits one column closer.
int banner_column(int left, int glyph, int bit)
{
    // Glyphs are 9 columns apart. With left at 11, the sixth covers columns 56 to 62 and the
    // seventh would start at 65; moved one closer it starts at 64, which leaves column 63 blank
    // between them.
    return left + 9 * (glyph - 1) + (bit - 1) - (glyph == banner_glyphs ? 1 : 0);
}

} // namespace

void show_title_screen(int left, int top)
{
    set_background(blue);
    clear_window();

    set_text_color(white);
    move_to(13, 2);
    write_text("ОРВЕЛИНТАР");
    write_line_end();
    move_to(35, 3);
    write_text("\"ЛИРВАДО\"");
    write_line_end();
    set_text_color(light_cyan);
    move_to(22, 5);
    write_text("Кафедра \"Тревалонт\"");
    write_line_end();

    // A banner cell is a blank written on brown; cells of clear bits are not written and keep the
    // blue already there.
    set_background(brown);
    for (int glyph = 1; glyph <= banner_glyphs; ++glyph) {
        for (int row = 1; row <= glyph_rows; ++row) {
            for (int bit = 1; bit <= 8; ++bit) {
                // Glyph 2, row 1 is byte 9 * 1 + 0 = 9 of the table. The mask starts at 0x80 for
                // bit 1 and moves right, so the columns run from left to right.
                if (banner[glyph_rows * (glyph - 1) + (row - 1)] & (0x80 >> (bit - 1))) {
                    move_to(banner_column(left, glyph, bit), top + row - 1);
                    write_text(U' ');
                }
            }
        }
    }

    // The brown background would otherwise carry over to the texts below.
    set_background(blue);
    set_text_color(light_green);
    move_to(21, 19);
    write_text("Лабораторная работа номер 2 ( часть 1 )");
    write_line_end();
    set_text_color(light_magenta);
    move_to(25, 21);
    write_text("Авторы: Кирдомаль");
    write_line_end();
    move_to(32, 22);
    write_text("( Версия 2000г. )");
    write_line_end();

    announce_title();
    wait_for_right_arrow();
}

} // namespace debit_credit
