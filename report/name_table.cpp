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
    std::vector<NameSlot> slots(table.slots.empty() ? 1024 : table.slots.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const NameSlot& slot : table.slots) {
        if (!slot.number) continue;
        std::size_t at = std::size_t(slot.hash) & mask;
        while (slots[at].number) at = (at + 1) & mask;
        slots[at] = slot;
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

void prefetch_name(const NameTable& table, std::uint64_t hash)
{
    if (!table.slots.empty()) __builtin_prefetch(&table.slots[std::size_t(hash) & (table.slots.size() - 1)]);
}

std::uint32_t name_number(NameTable& table, std::string_view key, std::uint64_t hash, bool& added)
{
    if ((table.keys.size() + 1) * 2 > table.slots.size()) grow(table);
    const std::size_t mask = table.slots.size() - 1;
    const bool short_key = key.size() <= short_key_bytes;
    for (std::size_t at = std::size_t(hash) & mask;; at = (at + 1) & mask) {
        NameSlot& slot = table.slots[at];
        if (!slot.number) {
            table.keys.emplace_back(key);
            slot.hash = hash;
            slot.number = std::uint32_t(table.keys.size());
            slot.length = std::uint8_t(short_key ? key.size() : short_key_bytes + 1);
            if (short_key) std::memcpy(slot.bytes, key.data(), key.size());
            added = true;
            return slot.number - 1;
        }
        if (slot.hash != hash) continue;
        if (short_key ? slot.length == key.size() && std::memcmp(slot.bytes, key.data(), key.size()) == 0
                      : slot.length > short_key_bytes && table.keys[slot.number - 1] == key) {
            added = false;
            return slot.number - 1;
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
