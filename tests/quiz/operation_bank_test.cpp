// The operation bank: the texts as the course has them and the side rule.

#include <gtest/gtest.h>

#include "quiz/operation_bank.h"

namespace debit_credit {

namespace {

// The length of every text, in characters, by number.
const int lengths[operation_count] = {
    45, 52, 50, 43, 52, 61, 46, 58, 59, 54, 51, 66, 63, 64, 64, 59, 53, 50, 56, 52, 44, 38, 44, 62, 63, 55, 30, 52, 59, 54, 31, 48, 63, 61, 48, 57, 38, 28, 52, 46, 33, 36, 65, 62, 44, 68, 62, 53, 64, 44, 52, 45, 64, 64
};

// The length is checked two ways, as operation_length gives it and as counted from the text
// itself, so the two can't drift apart unseen. character_count is needed because a Cyrillic letter
// takes two bytes in UTF-8 and size() would give more.
TEST(OperationBank, EveryTextHasItsLength)
{
    load_bank();
    for (int n = 1; n <= operation_count; ++n) {
        // Operations count from 1 and the table from 0, so operation 1 is held against lengths[0],
        // which is 45.
        EXPECT_EQ(operation_length(n), lengths[n - 1]) << n;
        EXPECT_EQ(character_count(operation_text(n)), lengths[n - 1]) << n;
        EXPECT_LE(operation_length(n), 80 - 4) << "fits on one row with its margins";
    }
    // The longest and the shortest text, by number, apart from the table.
    EXPECT_EQ(operation_length(46), 68);
    EXPECT_EQ(operation_length(38), 28);
}

TEST(OperationBank, TheTextsKeepTheirQuirks)
{
    load_bank();
    const struct {
        int n;
        const char* text;
    } quirks[] = {
        {7, "Оказаны услуги под полученный аванс (счет 64 )"},
        {39, "Получен аванс за будущую поставку товаров (счет 64 )"},
        {14, "Выданы п\\л деньги за полученные ранее от него материалы(счет 71)"},
        {19, "Начислено  по б/л за счет фонда гос. соц.страх.(счет 69)"},
        {27, "Взят кредит в  банке (счет 92)"},
        {28, "Зафиксирован уставный капитал предприятия  (счет 85)"},
        {35, "Начислено в резерв предстоящих расходов(счет 89)"},
        {37, "Начислены  платежи в ФСС и О (счет 69)"},
        {52, "Выдан вексель за полученные  товары (счет 60)"},
        {1, "Оплачены счета поставщиков из кассы (счет 60)"},
        {54, "Акцептован счет на приобретение материальных ценностей (счет 60)"},
    };
    // Compared byte for byte: a doubled blank, a missing blank before the bracket or the backslash
    // in 14 must survive any tidying of the texts.
    for (const auto& q : quirks) EXPECT_EQ(operation_text(q.n), q.text) << q.n;
}

TEST(OperationBank, OnlyTheNumberDecidesTheSide)
{
    // The sides are asked before this test loads the bank, as the rule needs the number alone.
    for (int n = 1; n <= 26; ++n) EXPECT_EQ(operation_side(n), Side::debit) << n;
    for (int n = 27; n <= 54; ++n) EXPECT_EQ(operation_side(n), Side::credit) << n;
    load_bank();
    // Alike up to the account, opposite sides.
    const std::string five = operation_text(5), fifty_one = operation_text(51);
    // Cutting at the bracket drops the account. What is left is equal for 5 (debit) and 51
    // (credit), so no rule that looks at this wording could tell the sides apart.
    EXPECT_EQ(five.substr(0, five.find("(счет")), fifty_one.substr(0, fifty_one.find("(счет")));
    const std::string twelve = operation_text(12), fifty_three = operation_text(53);
    EXPECT_EQ(twelve.substr(0, twelve.find("(счет")), fifty_three.substr(0, fifty_three.find("(счет")));
}

} // namespace

} // namespace debit_credit
