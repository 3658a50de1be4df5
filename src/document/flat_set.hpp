#pragma once

// A hash set in flat arrays (open addressing, linear probing, at most half full), for the checks that
// look up tens of thousands of ids: no node per key, so a large project's ids cost no scattered
// allocations. Probes walk an array of 32-bit tags taken from each key's hash (0 marks an empty slot),
// and look at the key beside a tag only when the tags agree: the tags of 100,000 ids fit in 1 MB, where
// the keys and whole hashes took 8 MB and every probe missed the caches. Keys are small values such as
// views of ids held elsewhere. A key may carry a value beside the part its hash and equality look at,
// found again through find().

#include <cstddef>
#include <cstdint>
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
        const std::size_t before = size_;
        findOrInsert(key);
        return size_ != before;
    }

    // The stored key equal to this one, added first when absent.
    const Key& findOrInsert(const Key& key)
    {
        if ((size_ + 1) * 2 > tags_.size()) grow();
        const std::size_t hash = Hash()(key);
        const std::size_t index = slotOf(key, hash);
        if (tags_[index] == kEmpty) {
            tags_[index] = tagOf(hash);
            keys_[index] = key;
            ++size_;
        }
        return keys_[index];
    }

    bool contains(const Key& key) const { return find(key) != nullptr; }

    // The stored key equal to this one, or null. An empty set answers without hashing the key (a scene
    // without layers is asked about every track's target).
    const Key* find(const Key& key) const
    {
        if (size_ == 0) return nullptr;
        const std::size_t index = slotOf(key, Hash()(key));
        return tags_[index] != kEmpty ? &keys_[index] : nullptr;
    }

    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t kMinimumCapacity = 16;
    static constexpr uint32_t kEmpty = 0;

    // Fibonacci hashing: the product's top bits pick the slot, so hashes that differ only in their high
    // bits still spread. The tag comes from the product's middle bits, which mostly lie below the slot's,
    // and is never 0.
    static_assert(sizeof(std::size_t) == 8, "slots and tags are cut from a 64-bit product");
    static constexpr std::size_t kSpread = 0x9E3779B97F4A7C15ull;

    static uint32_t tagOf(std::size_t hash) { return static_cast<uint32_t>((hash * kSpread) >> 24) | 1u; }

    // The slot holding the key, or the empty slot where it would go.
    std::size_t slotOf(const Key& key, std::size_t hash) const
    {
        const std::size_t mask = tags_.size() - 1;
        const uint32_t tag = tagOf(hash);
        std::size_t index = (hash * kSpread) >> shift_;
        while (tags_[index] != kEmpty && !(tags_[index] == tag && keys_[index] == key))
            index = (index + 1) & mask;
        return index;
    }

    void resize(std::size_t capacity)
    {
        tags_.assign(capacity, kEmpty);
        keys_.assign(capacity, Key{});
        shift_ = 64;
        for (std::size_t bits = capacity; bits > 1; bits >>= 1)
            --shift_;
    }

    // Hashes are not kept, so growing hashes every key again; callers pass the expected size to avoid it.
    void grow()
    {
        std::vector<uint32_t> oldTags = std::move(tags_);
        std::vector<Key> oldKeys = std::move(keys_);
        resize(oldTags.size() * 2);
        for (std::size_t i = 0; i < oldTags.size(); ++i) {
            if (oldTags[i] == kEmpty) continue;
            const std::size_t hash = Hash()(oldKeys[i]);
            const std::size_t index = slotOf(oldKeys[i], hash);
            tags_[index] = oldTags[i];
            keys_[index] = std::move(oldKeys[i]);
        }
    }

    std::vector<uint32_t> tags_;
    std::vector<Key> keys_;
    int shift_ = 64;
    std::size_t size_ = 0;
};

} // namespace kavro_engine
