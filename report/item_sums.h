#pragma once
// Sums over finished drills, enough for every figure of the group and of
// the 54 operations without keeping the drills: counters of the scores 0-54
// (median, mean, spread, histogram) and per operation its wrong answers and
// the scores of the drills that answered it wrong (facility, point-biserial
// correlation, KR-20).

#include <array>
#include <cstdint>
#include <optional>

#include "quiz/operation_bank.h"

namespace debit_credit {

struct ItemSums {
    long long drills = 0;
    std::array<long long, operation_count + 1> with_score{};  // drills by right answers
    std::array<long long, operation_count> wrong{};           // drills wrong on operation n + 1
    std::array<long long, operation_count> wrong_score{};     // the sum of their right answers
};

// One finished drill: `right` answers, bit n - 1 of `wrong` set for each operation n answered wrong.
void add_drill(ItemSums& sums, int right, std::uint64_t wrong);

// The median of the right answers (the mean of the two middle ones for an even count); nothing without drills.
std::optional<double> median_right(const ItemSums& sums);
std::optional<double> mean_right(const ItemSums& sums);
// The sample standard deviation of the right answers (n - 1); from two drills.
std::optional<double> spread_right(const ItemSums& sums);

// The correlation between answering operation n right and the right answers on the other 53
// (point-biserial); nothing where either does not vary.
std::optional<double> item_rest_correlation(const ItemSums& sums, OperationNumber n);

// Kuder-Richardson formula 20 over the 54 operations; nothing under two drills or where the scores do not vary.
std::optional<double> kr20(const ItemSums& sums);

} // namespace debit_credit
