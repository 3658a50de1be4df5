#pragma once

// The mesh-building toolkit shared by the loaders and the generators: one key for an undirected
// edge, one set of edges that remembers each edge's index, a builder that appends each edge of a
// large mesh once, and the ring and fan walks over a polygon's corners that turn it into edges and
// triangles.

#include "mesh/preview_mesh.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// About how many edges a surface of `faces` polygons with `corners` corners in all over `vertices`
// vertices has: Euler's formula gives vertices + faces - 2 for a closed surface and a few more for
// an open one (a grid's border), so vertices + faces, never more than one edge per corner.
inline std::size_t expectedTriangleMeshEdges(std::size_t corners, std::size_t faces, std::size_t vertices)
{
    return std::min(corners, vertices + faces);
}

// Appends undirected edges to a mesh's edge list, each pair once, in the order first met. It knows the
// edges appended through it by their smaller corner: a chain per vertex through the edges that vertex
// heads. That costs one index per vertex and one per edge, with nothing to clear up front, and the
// chains are short (a surface vertex heads about three edges), so a large mesh is deduplicated in
// memory it touches anyway. A vertex whose chain passes kEdgeChainLimit moves its edges into an
// EdgeSet, so a vertex shared by a great many sides (a fan's centre) keeps appending in constant time.
class EdgeListBuilder {
public:
    // Corners are counted from `base` (the first vertex of the part being built) and lie below
    // `vertexCount`; edges are stored as (base + smaller, base + larger). Edges already in the list
    // are not known to the builder. `expectedEdges` reserves the chains; the caller reserves the list.
    EdgeListBuilder(std::vector<MeshEdge>& edges, uint32_t base, std::size_t vertexCount, std::size_t expectedEdges);

    // Appends the side (a, b) unless a == b or the builder appended it before (in either direction);
    // true when appended. a and b must lie below the vertex count.
    bool append(uint32_t a, uint32_t b);

private:
    void appendOwn(uint32_t low, uint32_t high, uint32_t previous);
    void moveChainToHotSet(uint32_t low);

    std::vector<MeshEdge>& edges_;
    std::size_t first_; // position in edges_ of the builder's first edge; own edges count from there
    uint32_t base_;
    std::vector<uint32_t> head_; // per vertex: its latest own edge, kNoEdge, or kHotVertex
    std::vector<uint32_t> next_; // per own edge: the previous own edge with the same smaller corner
    EdgeSet hot_;                // the edges of vertices whose chain grew too long
};

// The sides of the closed ring corners[0], corners[1], ..., corners[n-1], back to corners[0], in
// that order; nothing for fewer than two corners. `Corners` is any list with size() and [].
template <typename Corners, typename SideFn> void forEachRingSide(const Corners& corners, SideFn&& side)
{
    const std::size_t n = corners.size();
    if (n < 2) return;
    for (std::size_t k = 0; k < n; ++k)
        side(corners[k], corners[(k + 1) % n]);
}

// The fan triangles (corners[0], corners[k], corners[k+1]) of a convex polygon, in order.
template <typename Corners, typename TriangleFn> void forEachFanTriangle(const Corners& corners, TriangleFn&& triangle)
{
    for (std::size_t k = 1; k + 1 < corners.size(); ++k)
        triangle(corners[0], corners[k], corners[k + 1]);
}

} // namespace kavro_engine
