#pragma once
// Names (logins, host names) met on many lines, each kept once: a line's
// field is looked up by its bytes, and only a name not seen before is stored.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace debit_credit {

// The finishing mix of bytes_hash: every bit of `h` moves every bit of the result.
inline std::uint64_t mixed_hash(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

// A 64-bit hash of bytes, eight at a time: for tables, not for security. Here, to be inlined: it runs
// twice for every line of a results file.
inline std::uint64_t bytes_hash(std::string_view bytes)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ bytes.size();
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        h = (h ^ mixed_hash(word)) * 0x9fb21c651e98df25ULL;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    return mixed_hash(h ^ tail * 0xbf58476d1ce4e5b9ULL);
}

// A slot of the table: the key's hash and number, and a short key's bytes, so that most lookups read one slot.
struct NameSlot {
    std::uint64_t hash;
    std::uint32_t number;  // + 1; 0 where the slot is free
    std::uint8_t length;   // of the key's bytes held here; short_key_bytes + 1 where the key is longer
    char bytes[19];
};
constexpr std::size_t short_key_bytes = sizeof(NameSlot::bytes);

struct NameTable {
    std::vector<std::string> keys;  // as met on the lines, by number
    std::vector<NameSlot> slots;    // open addressing
};

// The number of `key` in the table, and whether it was just added; `hash` is bytes_hash(key).
std::uint32_t name_number(NameTable& table, std::string_view key, std::uint64_t hash, bool& added);
inline std::uint32_t name_number(NameTable& table, std::string_view key, bool& added)
{
    return name_number(table, key, bytes_hash(key), added);
}

// Asks the processor to fetch the slot where a key of that hash is looked for first. Inlined always: GCC
// takes a function that only prefetches for one without effects, and drops the calls to it.
[[gnu::always_inline]] inline void prefetch_name(const NameTable& table, std::uint64_t hash)
{
    if (!table.slots.empty()) __builtin_prefetch(table.slots.data() + (std::size_t(hash) & (table.slots.size() - 1)));
}

// The hashes of whole lines met before: true where `hash` was already there.
struct HashSet {
    std::vector<std::uint64_t> slots;  // 0 where free (a hash of 0 is kept as 1)
    std::size_t count = 0;
};
bool seen_before(HashSet& set, std::uint64_t hash);

} // namespace debit_credit
