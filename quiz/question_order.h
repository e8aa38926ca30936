#pragma once
// A fresh random order of the operations for every run.

#include <functional>
#include <vector>

#include "quiz/operation_bank.h"

namespace debit_credit {

// The operations in the order they are asked: element k - 1 is question k.
using QuestionOrder = std::vector<OperationNumber>;

// A uniformly distributed whole number 0 ... r - 1, for r >= 1.
using RandomBelow = std::function<int(int r)>;

// Seeds the generator behind random_below from a reading of the clock in
// milliseconds, taken to the hundredth of a second: the same hundredth gives
// the same order, any other hundredth another one.
void seed_random(long long clock_ms);

// The time of day in milliseconds (the wall clock), to seed from.
long long time_of_day_ms();

int random_below(int r);

// Fills order with a permutation of 1 ... n: n - 1 draws with the ranges n,
// n - 1, ..., 2, each taking the t-th number still free; the last one left
// needs no draw.
void shuffle_order(QuestionOrder& order, int n, const RandomBelow& draw = random_below);

} // namespace debit_credit
