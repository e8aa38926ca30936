#include "report/name_table.h"

#include <cstring>

namespace debit_credit {

namespace {

// Whether two short keys of `n` bytes (at most short_key_bytes) are the same: in words, where memcmp
// would be a call for every line.
bool same_short_key(const char* a, const char* b, std::size_t n)
{
    std::uint64_t x, y;
    if (n >= 8) {
        for (std::size_t at = 0; at + 8 <= n; at += 8) {
            std::memcpy(&x, a + at, 8);
            std::memcpy(&y, b + at, 8);
            if (x != y) return false;
        }
        // The last eight bytes, overlapping what was compared.
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        return x == y;
    }
    return short_bytes(a, n) == short_bytes(b, n);  // every byte of a short key is in its number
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

NameSlot& name_slot(NameTable& table, std::string_view key, std::uint64_t hash, bool& added)
{
    // Up to three quarters full: at a few hundred thousand logins the table is half the size it would be
    // at one half, and a probe still mostly ends in the first slot or the one beside it.
    if ((table.keys.size() + 1) * 4 > table.slots.size() * 3) grow(table);
    const std::size_t mask = table.slots.size() - 1;
    const bool short_key = key.size() <= short_key_bytes;
    for (std::size_t at = std::size_t(hash) & mask;; at = (at + 1) & mask) {
        NameSlot& slot = table.slots[at];
        if (!slot.number) {
            table.keys.emplace_back(key);
            slot.hash = hash;
            slot.number = std::uint32_t(table.keys.size());
            slot.value = 0;
            slot.length = std::uint8_t(short_key ? key.size() : short_key_bytes + 1);
            if (short_key) std::memcpy(slot.bytes, key.data(), key.size());
            added = true;
            return slot;
        }
        if (slot.hash != hash) continue;
        if (short_key ? slot.length == key.size() && same_short_key(slot.bytes, key.data(), key.size())
                      : slot.length > short_key_bytes && table.keys[slot.number - 1] == key) {
            added = false;
            return slot;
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
