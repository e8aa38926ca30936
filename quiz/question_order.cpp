#include "quiz/question_order.h"

#include <chrono>
#include <random>

namespace debit_credit {

namespace {

// Global: seed_random seeds it from the clock and every drill of the process
// draws from it, so that a new drill gets a new order.
std::mt19937 generator;

} // namespace

void seed_random(long long clock_ms)
{
    generator.seed(static_cast<std::mt19937::result_type>(clock_ms / 10));
}

long long time_of_day_ms()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

int random_below(int r)
{
    // The distribution rejects rather than folds, so no number is favoured.
    return std::uniform_int_distribution<int>(0, r - 1)(generator);
}

void shuffle_order(QuestionOrder& order, int n, const RandomBelow& draw)
{
    order.assign(n > 0 ? n : 0, 0);
    if (n < 1) return;
    std::vector<OperationNumber> pool(n + 1);  // [1..n]; a number taken is 0
    for (int k = 1; k <= n; ++k) pool[k] = k;
    for (int r = n; r > 1; --r) {
        const int t = draw(r) + 1;
        int seen = 0;
        for (int p = 1; p <= n; ++p) {
            if (pool[p] != 0 && ++seen == t) {
                order[n - r] = pool[p];
                pool[p] = 0;
                break;
            }
        }
    }
    for (int p = 1; p <= n; ++p) {
        if (pool[p] != 0) {
            order[n - 1] = pool[p];
            break;
        }
    }
}

} // namespace debit_credit
