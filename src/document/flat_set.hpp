#pragma once

// A hash set in one flat array (open addressing, linear probing, at most half full), for the checks
// that look up tens of thousands of ids: no node per key, so a large project's ids cost no scattered
// allocations and probes stay within one block of memory. Keys are small values such as views of ids
// held elsewhere; each slot keeps the key's hash, so a probe compares texts only when hashes agree.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace kavro_engine {

template <class Key, class Hash = std::hash<Key>> class FlatSet {
public:
    explicit FlatSet(std::size_t expected = 0)
    {
        std::size_t capacity = kMinimumCapacity;
        while (capacity < expected * 2)
            capacity *= 2;
        resize(capacity);
    }

    // True when the key was absent; it is then added.
    bool insert(const Key& key)
    {
        if ((size_ + 1) * 2 > slots_.size()) grow();
        const std::size_t hash = Hash()(key);
        Slot& slot = slots_[slotOf(key, hash)];
        if (slot.used) return false;
        slot = Slot{hash, key, true};
        ++size_;
        return true;
    }

    bool contains(const Key& key) const { return slots_[slotOf(key, Hash()(key))].used; }

    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t kMinimumCapacity = 16;

    struct Slot {
        std::size_t hash = 0;
        Key key{};
        bool used = false;
    };

    // The slot holding the key, or the empty slot where it would go.
    std::size_t slotOf(const Key& key, std::size_t hash) const
    {
        const std::size_t mask = slots_.size() - 1;
        // Fibonacci hashing: the product's top bits pick the slot, so hashes that differ only in
        // their high bits still spread.
        std::size_t index = (hash * kSpread) >> shift_;
        while (slots_[index].used && !(slots_[index].hash == hash && slots_[index].key == key))
            index = (index + 1) & mask;
        return index;
    }

    void resize(std::size_t capacity)
    {
        slots_.assign(capacity, Slot{});
        shift_ = 64;
        for (std::size_t bits = capacity; bits > 1; bits >>= 1)
            --shift_;
    }

    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        resize(old.size() * 2);
        for (const Slot& slot : old) {
            if (slot.used) slots_[slotOf(slot.key, slot.hash)] = slot;
        }
    }

    static_assert(sizeof(std::size_t) == 8, "the slot choice takes the top bits of a 64-bit product");
    static constexpr std::size_t kSpread = 0x9E3779B97F4A7C15ull;

    std::vector<Slot> slots_;
    int shift_ = 64;
    std::size_t size_ = 0;
};

} // namespace kavro_engine
