#include "report/name_table.h"

#include <cstring>

namespace debit_credit {

namespace {

std::uint64_t mixed(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

void grow(NameTable& table)
{
    std::vector<std::uint32_t> slots(table.slots.empty() ? 1024 : table.slots.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t n = 0; n < table.keys.size(); ++n) {
        std::size_t at = std::size_t(table.hashes[n]) & mask;
        while (slots[at]) at = (at + 1) & mask;
        slots[at] = n + 1;
    }
    table.slots = std::move(slots);
}

} // namespace

std::uint64_t bytes_hash(std::string_view bytes)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ bytes.size();
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        h = (h ^ mixed(word)) * 0x9fb21c651e98df25ULL;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    return mixed(h ^ tail * 0xbf58476d1ce4e5b9ULL);
}

std::uint32_t name_number(NameTable& table, std::string_view key, bool& added)
{
    if ((table.keys.size() + 1) * 2 > table.slots.size()) grow(table);
    const std::uint64_t hash = bytes_hash(key);
    const std::size_t mask = table.slots.size() - 1;
    for (std::size_t at = std::size_t(hash) & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = table.slots[at];
        if (!slot) {
            table.keys.emplace_back(key);
            table.hashes.push_back(hash);
            table.slots[at] = std::uint32_t(table.keys.size());
            added = true;
            return std::uint32_t(table.keys.size() - 1);
        }
        if (table.hashes[slot - 1] == hash && table.keys[slot - 1] == key) {
            added = false;
            return slot - 1;
        }
    }
}

bool seen_before(HashSet& set, std::uint64_t hash)
{
    if (!hash) hash = 1;
    if ((set.count + 1) * 2 > set.slots.size()) {
        std::vector<std::uint64_t> slots(set.slots.empty() ? 4096 : set.slots.size() * 2);
        const std::size_t mask = slots.size() - 1;
        for (std::uint64_t h : set.slots) {
            if (!h) continue;
            std::size_t at = std::size_t(h) & mask;
            while (slots[at]) at = (at + 1) & mask;
            slots[at] = h;
        }
        set.slots = std::move(slots);
    }
    const std::size_t mask = set.slots.size() - 1;
    for (std::size_t at = std::size_t(hash) & mask;; at = (at + 1) & mask) {
        if (set.slots[at] == hash) return true;
        if (!set.slots[at]) {
            set.slots[at] = hash;
            ++set.count;
            return false;
        }
    }
}

} // namespace debit_credit
