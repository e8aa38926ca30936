// The random order of the questions.

#include <algorithm>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "quiz/question_order.h"

namespace debit_credit {

namespace {

bool is_permutation_of_1_to(const QuestionOrder& order, int n)
{
    std::vector<int> want(n);
    std::iota(want.begin(), want.end(), 1);
    // The size is compared first, and && stops there if it differs: std::is_permutation reads as
    // many elements from want as order has, so a longer order would run past its end.
    return int(order.size()) == n && std::is_permutation(order.begin(), order.end(), want.begin());
}

TEST(QuestionOrder, EveryNumberExactlyOnce)
{
    // Seeded from the clock, so each run tries other orders; the property has to hold for whatever
    // seed comes up.
    seed_random(time_of_day_ms());
    for (int n : {1, 2, 54, 200}) {
        QuestionOrder order;
        shuffle_order(order, n);
        EXPECT_TRUE(is_permutation_of_1_to(order, n)) << n;
    }
}

TEST(QuestionOrder, DrawsRangesFromNDownToTwo)
{
    std::vector<int> ranges;
    QuestionOrder order;
    // A generator gets the range r and must answer 0 to r - 1. r / 3 does so for each range met
    // here: 18 for 54, 0 for 2.
    shuffle_order(order, 54, [&ranges](int r) {
        ranges.push_back(r);
        return r / 3;
    });
    std::vector<int> want;
    // 54 numbers take 53 draws, because the last one left needs no choice.
    for (int r = 54; r >= 2; --r) want.push_back(r);
    EXPECT_EQ(ranges, want);
    EXPECT_TRUE(is_permutation_of_1_to(order, 54));

    // The ranges of the first shuffle must go, or the check for no draws at all would fail on
    // them.
    ranges.clear();
    shuffle_order(order, 1, [&ranges](int r) {
        ranges.push_back(r);
        return 0;
    });
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(order, QuestionOrder{1});
}

TEST(QuestionOrder, FixedGeneratorsGiveAscendingAndDescendingOrders)
{
    for (int n : {2, 7, 54}) {
        QuestionOrder ascending, descending;
        // A draw of 0 takes the smallest number still free, and r - 1 the largest, which gives 1,
        // 2, 3... and n, n - 1, n - 2...
        shuffle_order(ascending, n, [](int) { return 0; });
        shuffle_order(descending, n, [](int r) { return r - 1; });
        QuestionOrder want(n);
        std::iota(want.begin(), want.end(), 1);
        EXPECT_EQ(ascending, want);
        std::reverse(want.begin(), want.end());
        EXPECT_EQ(descending, want);
    }
}

TEST(QuestionOrder, TheTDrawnIsTheTthNumberStillFree)
{
    // Draws 2, 0, 1 over 1..4: take 3 (of 1 2 3 4), then 1 (of 1 2 4), then 4 (of 2 4); 2 is left.
    std::vector<int> draws = {2, 0, 1};
    // Counts the draws used. The lambda changes it by reference, and a fourth call would read past
    // the three values.
    std::size_t next = 0;
    QuestionOrder order;
    shuffle_order(order, 4, [&](int) { return draws[next++]; });
    EXPECT_EQ(order, (QuestionOrder{3, 1, 4, 2}));
}

TEST(QuestionOrder, RandomBelowStaysInRangeAndReachesEveryValue)
{
    seed_random(time_of_day_ms());
    std::vector<int> seen(54);
    // About 370 draws fall to each of the 54 values, so a value missing by mere chance is out of
    // the question.
    for (int k = 0; k < 20000; ++k) {
        int value = random_below(54);
        // ASSERT and not EXPECT, since the value is used as an index into seen just below.
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 54);
        ++seen[value];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);
    EXPECT_EQ(random_below(1), 0);
}

// Seeds and shuffles in one go, so that nothing is drawn between the two and the order depends on
// clock_ms alone.
QuestionOrder order_seeded_at(long long clock_ms)
{
    seed_random(clock_ms);
    QuestionOrder order;
    shuffle_order(order, 54);
    return order;
}

TEST(QuestionOrder, RunsStartedAtDifferentTimesGetDifferentOrders)
{
    const long long noon = 12 * 3600 * 1000LL;
    // The seed goes by whole hundredths: noon + 10 and noon + 19 share one and give the same
    // order, noon and noon + 10 do not. The row a day apart shows that the hour alone is not what
    // counts.
    const struct {
        const char* name;
        long long first_ms, second_ms;
        bool same;
    } cases[] = {
        {"a hundredth of a second apart", noon, noon + 10, false},
        {"a day apart", noon, noon + 24 * 3600 * 1000LL, false},
        {"now and a second later", time_of_day_ms(), time_of_day_ms() + 1000, false},
        {"within the same hundredth", noon + 10, noon + 19, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QuestionOrder first = order_seeded_at(c.first_ms);
        // Drawing from the generator in between must not matter: the seed alone decides.
        random_below(54);
        const QuestionOrder second = order_seeded_at(c.second_ms);
        EXPECT_EQ(first == second, c.same);
        EXPECT_TRUE(is_permutation_of_1_to(second, 54));
    }
}

} // namespace

} // namespace debit_credit
