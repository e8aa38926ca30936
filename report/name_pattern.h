#pragma once
// Computer names picked by a pattern, as --host takes it.

#include <string_view>

namespace debit_credit {

// Whether a name matches a pattern of * (any characters), ? (one) and [...] (one of them, ranges a-z, ! first
// for none of them), character by character of UTF-8.
bool name_matches(std::string_view pattern, std::string_view name);

} // namespace debit_credit
