#pragma once
// Names (logins, host names) met on many lines, each kept once: a line's
// field is looked up by its bytes, and only a name not seen before is stored.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace debit_credit {

// A 64-bit hash of bytes, eight at a time: for tables, not for security.
std::uint64_t bytes_hash(std::string_view bytes);

struct NameTable {
    std::vector<std::string> keys;      // as met on the lines, by number
    std::vector<std::uint32_t> slots;   // open addressing: number + 1, 0 where free
    std::vector<std::uint64_t> hashes;  // of each key, by number
};

// The number of `key` in the table, and whether it was just added.
std::uint32_t name_number(NameTable& table, std::string_view key, bool& added);

// The hashes of whole lines met before: true where `hash` was already there.
struct HashSet {
    std::vector<std::uint64_t> slots;  // 0 where free (a hash of 0 is kept as 1)
    std::size_t count = 0;
};
bool seen_before(HashSet& set, std::uint64_t hash);

} // namespace debit_credit
