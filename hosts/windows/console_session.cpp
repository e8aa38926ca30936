/*
 * Plain comparisons and arithmetic on values the caller gathers; the lock wait is derived from the
 * handler wait, so both shrink together.
 */
#include "hosts/windows/console_session.h"

#include <algorithm>

namespace debit_credit {

bool console_is_own(const std::vector<std::uint32_t>& attached, std::uint32_t self)
{
    return attached.size() == 1 && attached[0] == self;
}

bool console_takes_cursor_shape(std::uint32_t windows_build, bool windows_terminal)
{
    return windows_terminal || windows_build >= 17763;
}

int close_lock_wait_ms(long long elapsed_ms)
{
    // At 0 ms this is 4750 - 1500 = 3250; from 3250 ms on, 0.
    return std::max(0, close_handler_wait_ms(elapsed_ms) - close_reserve_ms);
}

int close_handler_wait_ms(long long elapsed_ms)
{
    return int(std::clamp<long long>(close_grace_ms - close_margin_ms - elapsed_ms, 0, close_grace_ms));
}

} // namespace debit_credit
