#pragma once
// The POSIX hosts' clock: monotonic, in milliseconds. clock_gettime alone, so
// a signal handler may read it too.

#include <time.h>

namespace debit_credit {

inline long long monotonic_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace debit_credit
