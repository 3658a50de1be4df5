#pragma once

// The mesh-building toolkit shared by the loaders and the generators: one key for an undirected
// edge, one set of edges that remembers each edge's index, and the ring and fan walks over a
// polygon's corners that turn it into edges and triangles.

#include "mesh/preview_mesh.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kavro_engine {

// One key for the side (a, b) in either direction: larger index high, smaller index low.
inline uint64_t edgeKey(uint32_t a, uint32_t b)
{
    const uint64_t low = a < b ? a : b;
    const uint64_t high = a < b ? b : a;
    return (high << 32) | low;
}

// Open-addressing map from an undirected vertex pair to its edge index.
class EdgeSet {
public:
    explicit EdgeSet(std::size_t expectedEdges = 0);

    // Records the pair with `index` unless it is present (in either direction); true when recorded.
    bool insert(uint32_t a, uint32_t b, uint32_t index);
    // The recorded index of the pair, or -1.
    int32_t find(uint32_t a, uint32_t b) const;

private:
    std::size_t slotOf(uint64_t key) const;
    void resize(std::size_t capacity);
    void grow();

    std::vector<uint64_t> keys_;
    std::vector<uint32_t> values_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t size_ = 0;
};

// Appends the side (a, b), in the order given, to mesh.edges unless `known` holds it; true when
// appended (the caller then adds what else belongs to the new edge, such as its cluster).
inline bool appendNewEdge(PreviewMesh& mesh, EdgeSet& known, uint32_t a, uint32_t b)
{
    if (!known.insert(a, b, static_cast<uint32_t>(mesh.edges.size()))) return false;
    mesh.edges.push_back({a, b});
    return true;
}

// The sides of the closed ring corners[0], corners[1], ..., corners[n-1], back to corners[0], in
// that order; nothing for fewer than two corners.
template <typename SideFn> void forEachRingSide(std::span<const uint32_t> corners, SideFn&& side)
{
    const std::size_t n = corners.size();
    if (n < 2) return;
    for (std::size_t k = 0; k < n; ++k)
        side(corners[k], corners[(k + 1) % n]);
}

// The fan triangles (corners[0], corners[k], corners[k+1]) of a convex polygon, in order.
template <typename TriangleFn> void forEachFanTriangle(std::span<const uint32_t> corners, TriangleFn&& triangle)
{
    for (std::size_t k = 1; k + 1 < corners.size(); ++k)
        triangle(corners[0], corners[k], corners[k + 1]);
}

} // namespace kavro_engine
