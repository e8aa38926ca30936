#include "report/item_sums.h"

#include <bit>
#include <cmath>

namespace debit_credit {

namespace {

// The sum of the scores and of their squares, exact in whole numbers.
void score_sums(const ItemSums& sums, long long& total, long long& squares)
{
    total = squares = 0;
    for (int right = 0; right <= operation_count; ++right) {
        total += sums.with_score[std::size_t(right)] * right;
        squares += sums.with_score[std::size_t(right)] * right * right;
    }
}

// The score below which fewer than `count` drills lie: the count-th smallest, from 1.
int nth_score(const ItemSums& sums, long long count)
{
    long long seen = 0;
    for (int right = 0; right <= operation_count; ++right) {
        seen += sums.with_score[std::size_t(right)];
        if (seen >= count) return right;
    }
    return operation_count;
}

// n * products - a * b: n^2 times a covariance (n^2 times a variance where a is b). In long double, whose
// 64-bit mantissa holds it exactly as far as ten million drills and loses nothing that shows beyond.
long double spread_sum(long long n, long long products, long long a, long long b)
{
    return (long double)n * (long double)products - (long double)a * (long double)b;
}
long double spread_sum(long long n, long long squares, long long sum) { return spread_sum(n, squares, sum, sum); }

} // namespace

void add_drill(ItemSums& sums, int right, std::uint64_t wrong)
{
    ++sums.drills;
    ++sums.with_score[std::size_t(right)];
    for (; wrong; wrong &= wrong - 1) {
        const int n = std::countr_zero(wrong);
        ++sums.wrong[std::size_t(n)];
        sums.wrong_score[std::size_t(n)] += right;
    }
}

std::optional<double> median_right(const ItemSums& sums)
{
    if (!sums.drills) return std::nullopt;
    const long long n = sums.drills;
    if (n % 2) return nth_score(sums, n / 2 + 1);
    return (nth_score(sums, n / 2) + nth_score(sums, n / 2 + 1)) / 2.0;
}

std::optional<double> mean_right(const ItemSums& sums)
{
    if (!sums.drills) return std::nullopt;
    long long total, squares;
    score_sums(sums, total, squares);
    return double(total) / double(sums.drills);
}

std::optional<double> spread_right(const ItemSums& sums)
{
    const long long n = sums.drills;
    if (n < 2) return std::nullopt;
    long long total, squares;
    score_sums(sums, total, squares);
    return std::sqrt(double(spread_sum(n, squares, total)) / (double(n) * double(n - 1)));
}

std::optional<double> item_rest_correlation(const ItemSums& sums, OperationNumber number)
{
    const long long n = sums.drills;
    long long total, squares;
    score_sums(sums, total, squares);
    const std::size_t i = std::size_t(number - 1);
    // x: 1 where the operation was answered right; y: the score on the other 53, the score less x.
    const long long sx = n - sums.wrong[i];
    const long long sxt = total - sums.wrong_score[i];  // the scores of the drills right on it
    const long long sy = total - sx, syy = squares - 2 * sxt + sx, sxy = sxt - sx;
    const long double xx = spread_sum(n, sx, sx), yy = spread_sum(n, syy, sy), xy = spread_sum(n, sxy, sx, sy);
    if (xx == 0 || yy == 0) return std::nullopt;
    return double(xy / std::sqrt(xx * yy));
}

std::optional<double> kr20(const ItemSums& sums)
{
    const long long n = sums.drills;
    if (n < 2) return std::nullopt;
    long long total, squares;
    score_sums(sums, total, squares);
    const double variance = double(spread_sum(n, squares, total)) / (double(n) * double(n));
    if (variance <= 0) return std::nullopt;
    double pq = 0;
    for (std::size_t i = 0; i < std::size_t(operation_count); ++i) {
        const double p = double(n - sums.wrong[i]) / double(n);
        pq += p * (1 - p);
    }
    const double k = operation_count;
    return k / (k - 1) * (1 - pq / variance);
}

} // namespace debit_credit
