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

// The `n` bytes at `at` (at most eight) as a number, read in loads that may overlap rather than copied byte by
// byte: a copy of a length known only when it runs is a call, and reading its result back waits on it.
inline std::uint64_t short_bytes(const char* at, std::size_t n)
{
    const auto load32 = [](const char* from) {
        std::uint32_t word;
        std::memcpy(&word, from, 4);
        return std::uint64_t(word);
    };
    if (n >= 4) return load32(at) | load32(at + n - 4) << 32;
    if (n == 0) return 0;
    const auto byte = [&](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(at[i])); };
    return byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

// A 64-bit hash of bytes, eight at a time: for tables, not for security. Here, to be inlined: it runs
// twice for every line of a results file. Keys of one length that differ give different words to mix.
inline std::uint64_t bytes_hash(std::string_view bytes)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ bytes.size();
    const std::size_t n = bytes.size();
    if (n < 8) return mixed_hash(h ^ short_bytes(bytes.data(), n) * 0xbf58476d1ce4e5b9ULL);
    std::size_t at = 0;
    std::uint64_t word;
    for (; at + 8 <= n; at += 8) {
        std::memcpy(&word, bytes.data() + at, 8);
        h = (h ^ mixed_hash(word)) * 0x9fb21c651e98df25ULL;
    }
    if (at < n) std::memcpy(&word, bytes.data() + n - 8, 8);  // the last eight bytes, some mixed once already
    else word = 0;
    return mixed_hash(h ^ word * 0xbf58476d1ce4e5b9ULL);
}

// A slot of the table: the key's hash and number, what the table's user keeps with it, and a short key's
// bytes, so that most lookups read one slot and nothing else.
struct alignas(32) NameSlot {  // aligned: a slot is never split over two cache lines
    std::uint64_t hash;
    std::uint32_t number;  // + 1; 0 where the slot is free
    std::int32_t value;    // the user's; 0 when the key is added
    std::uint8_t length;   // of the key's bytes held here; short_key_bytes + 1 where the key is longer
    char bytes[15];
};
constexpr std::size_t short_key_bytes = sizeof(NameSlot::bytes);

struct NameTable {
    std::vector<std::string> keys;  // as met on the lines, by number
    std::vector<NameSlot> slots;    // open addressing
};

// The slot of `key`, and whether it was just added; `hash` is bytes_hash(key). The reference holds until
// the next key is added.
NameSlot& name_slot(NameTable& table, std::string_view key, std::uint64_t hash, bool& added);
inline NameSlot& name_slot(NameTable& table, std::string_view key, bool& added)
{
    return name_slot(table, key, bytes_hash(key), added);
}

// Asks the processor to fetch the slots where a key of that hash is looked for first: the first and the one
// after it, which half of the keys need at this table's load. Inlined always: GCC takes a function that only
// prefetches for one without effects, and drops the calls to it.
[[gnu::always_inline]] inline void prefetch_name(const NameTable& table, std::uint64_t hash)
{
    if (table.slots.empty()) return;
    const std::size_t mask = table.slots.size() - 1;
    __builtin_prefetch(table.slots.data() + (std::size_t(hash) & mask));
    __builtin_prefetch(table.slots.data() + ((std::size_t(hash) + 1) & mask));
}

// The hashes of whole lines met before: true where `hash` was already there.
struct HashSet {
    std::vector<std::uint64_t> slots;  // 0 where free (a hash of 0 is kept as 1)
    std::size_t count = 0;
};
bool seen_before(HashSet& set, std::uint64_t hash);

} // namespace debit_credit
