/*
 * Deduplicates undirected mesh edges in two ways. EdgeSet hashes a pair's key into a power-of-two
 * table kept at least half empty, and places every key anew when the table doubles.
 * EdgeListBuilder walks a linked chain at the smaller corner and moves a vertex whose chain is
 * full to its EdgeSet for good. Its links are numbered in step with the edges it appends, so
 * nothing else may append to that list while the builder is in use.
 */
#include "mesh/mesh_edges.hpp"

#include "mesh/mesh_constants.hpp"

#include <algorithm>
#include <limits>

namespace kavro_engine {
namespace {

// Edge set: the smallest table, and the odd multiplier (2^64 over the golden ratio) of its hashing.
constexpr std::size_t kEdgeSetMinimumCapacity = 64;
constexpr uint64_t kFibonacciHashMultiplier = 0x9E3779B97F4A7C15ull;

// No pair of distinct corners gives this key, as both halves would have to be 0xFFFFFFFF.
constexpr uint64_t kEmptySlot = std::numeric_limits<uint64_t>::max();
constexpr uint32_t kNoEdge = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kHotVertex = kNoEdge - 1;

} // namespace

EdgeSet::EdgeSet(std::size_t expectedEdges)
{
    // Doubling from 64 keeps the capacity a power of two, which mask_ and shift_ rely on: 100
    // expected edges need 200 slots and get 256.
    std::size_t capacity = kEdgeSetMinimumCapacity;
    while (capacity < expectedEdges * 2)
        capacity *= 2;
    resize(capacity);
}

bool EdgeSet::insert(uint32_t a, uint32_t b, uint32_t index)
{
    // Growing comes before the slot is looked up, because it moves the keys; with 64 slots the
    // 33rd edge triggers it (66 > 64).
    if ((size_ + 1) * 2 > keys_.size()) grow();
    const uint64_t key = edgeKey(a, b);
    const std::size_t slot = slotOf(key);
    if (keys_[slot] == key) return false;
    keys_[slot] = key;
    values_[slot] = index;
    ++size_;
    return true;
}

int32_t EdgeSet::find(uint32_t a, uint32_t b) const
{
    const uint64_t key = edgeKey(a, b);
    const std::size_t slot = slotOf(key);
    return keys_[slot] == key ? static_cast<int32_t>(values_[slot]) : -1;
}

std::size_t EdgeSet::slotOf(uint64_t key) const
{
    // Fibonacci hashing: the product's top bits pick the slot; the table is at most half full.
    std::size_t slot = static_cast<std::size_t>((key * kFibonacciHashMultiplier) >> shift_);
    while (keys_[slot] != kEmptySlot && keys_[slot] != key)
        slot = (slot + 1) & mask_;
    return slot;
}

void EdgeSet::resize(std::size_t capacity)
{
    keys_.assign(capacity, kEmptySlot);
    values_.assign(capacity, 0);
    mask_ = capacity - 1;
    // Ends at 64 minus log2 of the capacity: 64 slots give 58, which leaves the six top bits as a
    // slot from 0 to 63.
    shift_ = 64;
    for (std::size_t bits = capacity; bits > 1; bits >>= 1)
        --shift_;
}

void EdgeSet::grow()
{
    std::vector<uint64_t> keys = std::move(keys_);
    std::vector<uint32_t> values = std::move(values_);
    resize(keys.size() * 2);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == kEmptySlot) continue;
        const std::size_t slot = slotOf(keys[i]);
        keys_[slot] = keys[i];
        values_[slot] = values[i];
    }
}

EdgeListBuilder::EdgeListBuilder(std::vector<MeshEdge>& edges, uint32_t base, std::size_t vertexCount,
                                 std::size_t expectedEdges)
    : edges_(edges), first_(edges.size()), base_(base), head_(vertexCount, kNoEdge)
{
    next_.reserve(expectedEdges);
}

bool EdgeListBuilder::append(uint32_t a, uint32_t b)
{
    if (a == b) return false;
    const uint32_t low = std::min(a, b);
    const uint32_t high = std::max(a, b);
    if (head_[low] == kHotVertex) {
        if (!hot_.insert(low, high, 0)) return false;
        appendOwn(low, high, kNoEdge);
        return true;
    }
    const uint32_t stored = base_ + high;
    std::size_t length = 0;
    for (uint32_t e = head_[low]; e != kNoEdge; e = next_[e]) {
        if (edges_[first_ + e][1] == stored) return false;
        ++length;
    }
    if (length < kEdgeChainLimit) {
        const uint32_t previous = head_[low];
        // The new edge's index is the length of next_ before appendOwn extends it.
        head_[low] = static_cast<uint32_t>(next_.size());
        appendOwn(low, high, previous);
        return true;
    }
    moveChainToHotSet(low);
    hot_.insert(low, high, 0);
    appendOwn(low, high, kNoEdge);
    return true;
}

void EdgeListBuilder::appendOwn(uint32_t low, uint32_t high, uint32_t previous)
{
    edges_.push_back(MeshEdge{base_ + low, base_ + high});
    next_.push_back(previous);
}

void EdgeListBuilder::moveChainToHotSet(uint32_t low)
{
    // The set is keyed by corners without the base, as append passes them.
    for (uint32_t e = head_[low]; e != kNoEdge; e = next_[e])
        hot_.insert(low, edges_[first_ + e][1] - base_, 0);
    head_[low] = kHotVertex;
}

} // namespace kavro_engine
