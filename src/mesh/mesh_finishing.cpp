// Mesh finishing: unit-box normalisation, clustering, preview plane and polyline bounds.

#include "mesh/preview_mesh.hpp"

#include "mesh/mesh_bounds.hpp"
#include "mesh/mesh_constants.hpp"
#include "mesh/mesh_edges.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace kavro_engine {
namespace {

constexpr int kTrianglesPerClusterDivisor = 8;
constexpr int kMaxEdgeGridCells = 64;
constexpr int kEdgesPerGridCellDivisor = 16;
// Edges that are the side of no triangle are grouped in runs of this many.
constexpr uint32_t kLooseEdgesPerCluster = 6;

float flooredExtent(float low, float high)
{
    return std::max(high - low, kMeshExtentFloor);
}

bool isFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Truncates towards zero into lowest .. highest; NaN and out-of-range values never reach the cast.
int truncateClamped(float value, int lowest, int highest)
{
    if (!(value >= static_cast<float>(lowest))) return lowest;
    if (value >= static_cast<float>(highest)) return highest;
    return static_cast<int>(value);
}

constexpr uint32_t triangleSide(const MeshTriangle& triangle, int side, int corner)
{
    return triangle[static_cast<std::size_t>((side + corner) % 3)];
}

uint64_t sideKey(const MeshTriangle& triangle, int side)
{
    return edgeKey(triangleSide(triangle, side, 0), triangleSide(triangle, side, 1));
}

// Finds the first item that has a given edge key. Items own `keysPerItem` consecutive keys (three
// sides per triangle, one per edge). The keys are grouped by their smaller vertex index with a
// counting sort into one flat array, and each group is sorted by larger index, then item. Loaded
// meshes list nearby vertices together, so lookups in triangle or edge order touch nearby memory.
class FirstItemOfKey {
public:
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    // `keyAt(k)` gives key k of `keyCount`; key k belongs to item k / keysPerItem.
    template <typename KeyAt>
    FirstItemOfKey(std::size_t keyCount, std::size_t keysPerItem, std::size_t vertexCount, KeyAt keyAt)
        : vertexCount_(vertexCount)
    {
        groupStart_.assign(vertexCount + 1, 0);
        for (std::size_t k = 0; k < keyCount; ++k) {
            const uint64_t key = keyAt(k);
            if (inGroups(key))
                ++groupStart_[smaller(key)];
            else
                overflow_.push_back(KeyedItem{key, static_cast<uint32_t>(k / keysPerItem)});
        }
        for (std::size_t g = 1; g < groupStart_.size(); ++g)
            groupStart_[g] += groupStart_[g - 1];

        // Filling backwards moves each counter from its group's end down to its start, with the
        // items rising within the group.
        entries_.resize(groupStart_.back());
        for (std::size_t k = keyCount; k-- > 0;) {
            const uint64_t key = keyAt(k);
            if (!inGroups(key)) continue;
            entries_[--groupStart_[smaller(key)]] = packEntry(larger(key), static_cast<uint32_t>(k / keysPerItem));
        }
        for (std::size_t g = 0; g < vertexCount; ++g)
            std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(groupStart_[g]),
                      entries_.begin() + static_cast<std::ptrdiff_t>(groupStart_[g + 1]));
        std::sort(overflow_.begin(), overflow_.end());
    }

    // The lowest item with this key, or kNone.
    uint32_t find(uint64_t key) const
    {
        if (!inGroups(key)) return findInOverflow(key);
        const std::size_t g = smaller(key);
        const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(groupStart_[g]);
        const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(groupStart_[g + 1]);
        const uint64_t lowest = packEntry(larger(key), 0);
        // A group holds the few sides around one vertex: a forward scan beats a binary search there.
        const auto found = end - begin <= kLinearScanGroup
                               ? std::find_if(begin, end, [lowest](uint64_t entry) { return entry >= lowest; })
                               : std::lower_bound(begin, end, lowest);
        if (found == end || (*found >> 32) != larger(key)) return kNone;
        return static_cast<uint32_t>(*found);
    }

private:
    static constexpr std::ptrdiff_t kLinearScanGroup = 16;

    // Keys whose smaller index lies past the vertices (broken input) keep their whole key here.
    struct KeyedItem {
        uint64_t key;
        uint32_t item;
        bool operator<(const KeyedItem& other) const { return key != other.key ? key < other.key : item < other.item; }
    };

    static uint32_t smaller(uint64_t key) { return static_cast<uint32_t>(key); }
    static uint32_t larger(uint64_t key) { return static_cast<uint32_t>(key >> 32); }
    // An entry of a group: larger vertex index high, item low, so entries sort by index, then item.
    static uint64_t packEntry(uint32_t largerIndex, uint32_t item) { return (uint64_t{largerIndex} << 32) | item; }
    bool inGroups(uint64_t key) const { return smaller(key) < vertexCount_; }

    uint32_t findInOverflow(uint64_t key) const
    {
        const auto found = std::lower_bound(overflow_.begin(), overflow_.end(), KeyedItem{key, 0});
        return found != overflow_.end() && found->key == key ? found->item : kNone;
    }

    std::size_t vertexCount_;
    std::vector<std::size_t> groupStart_; // group g is entries_[groupStart_[g] .. groupStart_[g + 1])
    std::vector<uint64_t> entries_;
    std::vector<KeyedItem> overflow_;
};

// Key k of the triangle sides: side k % 3 of triangle k / 3.
uint64_t sideKeyAt(const std::vector<MeshTriangle>& triangles, std::size_t k)
{
    return sideKey(triangles[k / 3], static_cast<int>(k % 3));
}

// For every triangle side (index 3 * i + s), the first triangle that has that side.
std::vector<uint32_t> firstTriangleOfEachSide(const std::vector<MeshTriangle>& triangles, const FirstItemOfKey& sides)
{
    std::vector<uint32_t> first(triangles.size() * 3);
    for (std::size_t k = 0; k < first.size(); ++k)
        first[k] = sides.find(sideKeyAt(triangles, k));
    return first;
}

// Neighbour lists of all triangles in one array: triangle t's list is list[offsets[t] .. offsets[t + 1]).
struct TriangleNeighbours {
    std::vector<std::size_t> offsets;
    std::vector<uint32_t> list;
};

// A side met again links the later triangle to the first triangle with that side, both ways. Each
// list holds its links in the order the sides are met: they are written backwards from its end.
TriangleNeighbours linkNeighbours(const std::vector<uint32_t>& firstOfEachSide, std::size_t triangleCount)
{
    // offsets[t] first counts t's links, then holds the end of t's list, then (after filling) its start.
    TriangleNeighbours neighbours;
    neighbours.offsets.assign(triangleCount + 1, 0);
    for (std::size_t sideIndex = 0; sideIndex < firstOfEachSide.size(); ++sideIndex) {
        const std::size_t later = sideIndex / 3;
        const uint32_t first = firstOfEachSide[sideIndex];
        if (first == later) continue;
        ++neighbours.offsets[later];
        ++neighbours.offsets[first];
    }
    for (std::size_t t = 1; t < triangleCount; ++t)
        neighbours.offsets[t] += neighbours.offsets[t - 1];
    neighbours.offsets[triangleCount] = neighbours.offsets[triangleCount - 1];

    neighbours.list.resize(neighbours.offsets[triangleCount]);
    for (std::size_t sideIndex = firstOfEachSide.size(); sideIndex-- > 0;) {
        const uint32_t later = static_cast<uint32_t>(sideIndex / 3);
        const uint32_t first = firstOfEachSide[sideIndex];
        if (first == later) continue;
        neighbours.list[--neighbours.offsets[later]] = first;
        neighbours.list[--neighbours.offsets[first]] = later;
    }
    return neighbours;
}

// Grows clusters breadth-first from each unvisited triangle in index order, up to the size limit;
// triangles left in the queue when a cluster is full stay unvisited for later clusters.
std::vector<uint32_t> growClusters(const TriangleNeighbours& neighbours, std::size_t triangleCount)
{
    const std::size_t clusterLimit = std::clamp<std::size_t>(
        (triangleCount + kTrianglesPerClusterDivisor - 1) / kTrianglesPerClusterDivisor, 1, kMaxTrianglesPerCluster);
    std::vector<uint32_t> clusters(triangleCount, 0);
    std::vector<bool> visited(triangleCount, false);
    std::vector<uint32_t> queue; // first-in first-out from `head`; cleared for every cluster
    uint32_t cluster = 0;
    for (uint32_t seed = 0; seed < triangleCount; ++seed) {
        if (visited[seed]) continue;
        queue.assign(1, seed);
        std::size_t head = 0;
        std::size_t assigned = 0;
        while (assigned < clusterLimit && head < queue.size()) {
            const uint32_t t = queue[head++];
            if (visited[t]) continue;
            visited[t] = true;
            clusters[t] = cluster;
            ++assigned;
            for (std::size_t n = neighbours.offsets[t]; n < neighbours.offsets[t + 1]; ++n) {
                if (!visited[neighbours.list[n]]) queue.push_back(neighbours.list[n]);
            }
        }
        ++cluster;
    }
    return clusters;
}

} // namespace

void PreviewMesh::normalizeToUnitBox()
{
    if (vertices.empty()) return;
    const MeshBounds box = vertexBounds(vertices);
    const Vec3 sides = boundsExtent(box);
    const float extent = std::max({sides.x, sides.y, sides.z, kMeshExtentFloor});
    const Vec3 centre = boundsCentre(box);
    // Bounds that are not finite (or whose extent overflows) would turn every vertex into NaN or zero.
    if (!std::isfinite(extent) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
        return;
    for (Vec3& v : vertices) {
        v.x = (v.x - centre.x) / extent;
        v.y = (v.y - centre.y) / extent;
        v.z = (v.z - centre.z) / extent;
    }
}

void PreviewMesh::buildClusters()
{
    if (vertices.empty() || edges.empty()) return;
    buildTriangleClusters();
}

void PreviewMesh::buildTriangleClusters()
{
    if (triangles.empty()) {
        buildEdgeGridClusters();
        return;
    }
    const std::size_t triangleCount = triangles.size();

    // Each lookup structure lives only as long as it is needed: a large mesh's clustering otherwise
    // holds several times the mesh's own size at once.
    std::vector<uint32_t> firstOfSide;
    {
        const FirstItemOfKey firstTriangleOfSide(triangleCount * 3, 3, vertices.size(),
                                                 [this](std::size_t k) { return sideKeyAt(triangles, k); });
        firstOfSide = firstTriangleOfEachSide(triangles, firstTriangleOfSide);
    }
    triangleClusters = growClusters(linkNeighbours(firstOfSide, triangleCount), triangleCount);

    const auto keyOfEdge = [this](std::size_t u) { return edgeKey(edges[u][0], edges[u][1]); };
    const FirstItemOfKey firstEdgeOfKey(edges.size(), 1, vertices.size(), keyOfEdge);
    triangleEdges.resize(triangleCount);
    for (std::size_t i = 0; i < triangleCount; ++i) {
        for (std::size_t side = 0; side < 3; ++side) {
            const uint32_t edge = firstEdgeOfKey.find(sideKeyAt(triangles, i * 3 + side));
            triangleEdges[i][side] = edge != FirstItemOfKey::kNone ? static_cast<int32_t>(edge) : -1;
        }
    }

    // A side takes the cluster of the first triangle that has it, and so does every edge with its key:
    // the first such edge through the triangles' sides, a later one with the same key from the first.
    // Edges of no triangle go in runs of six.
    constexpr uint32_t kUnset = std::numeric_limits<uint32_t>::max();
    edgeClusters.assign(edges.size(), kUnset);
    for (std::size_t k = 0; k < firstOfSide.size(); ++k) {
        const int32_t edge = triangleEdges[k / 3][k % 3];
        if (edge >= 0) edgeClusters[static_cast<std::size_t>(edge)] = triangleClusters[firstOfSide[k]];
    }
    // Downwards, so that the first edge of a key still shows whether a triangle gave it a cluster.
    for (std::size_t u = edges.size(); u-- > 0;) {
        if (edgeClusters[u] != kUnset) continue;
        const uint32_t first = firstEdgeOfKey.find(keyOfEdge(u));
        edgeClusters[u] = first != u && edgeClusters[first] != kUnset
                              ? edgeClusters[first]
                              : static_cast<uint32_t>(u) / kLooseEdgesPerCluster;
    }
}

void PreviewMesh::buildEdgeGridClusters()
{
    // Vertices with a non-finite coordinate take no part in the box, and their edges go to cell 0.
    float minX = std::numeric_limits<float>::max();
    float minY = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = std::numeric_limits<float>::lowest();
    bool anyFinite = false;
    for (const Vec3& v : vertices) {
        if (!isFinite(v)) continue;
        anyFinite = true;
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    if (!anyFinite) minX = minY = maxX = maxY = 0.0f;

    const std::size_t edgeCount = edges.size();
    const int target = static_cast<int>(std::clamp<std::size_t>(
        (edgeCount + kEdgesPerGridCellDivisor - 1) / kEdgesPerGridCellDivisor, 1, kMaxEdgeGridCells));
    const float width = flooredExtent(minX, maxX);
    const float height = flooredExtent(minY, maxY);
    const int columns = std::max(
        1, truncateClamped(std::ceil(std::sqrt(width / height * static_cast<float>(target))), 1, kMaxEdgeGridColumns));
    const int rows = std::max(1, static_cast<int>(std::ceil(static_cast<float>(target) / static_cast<float>(columns))));

    edgeClusters.assign(edgeCount, 0);
    for (std::size_t u = 0; u < edgeCount; ++u) {
        const uint32_t a = edges[u][0];
        const uint32_t b = edges[u][1];
        if (a >= vertices.size() || b >= vertices.size()) continue;
        if (!isFinite(vertices[a]) || !isFinite(vertices[b])) continue;
        const float mx = (vertices[a].x + vertices[b].x) * 0.5f;
        const float my = (vertices[a].y + vertices[b].y) * 0.5f;
        const int column = truncateClamped((mx - minX) / width * static_cast<float>(columns), 0, columns - 1);
        const int row = truncateClamped((my - minY) / height * static_cast<float>(rows), 0, rows - 1);
        edgeClusters[u] = static_cast<uint32_t>(row * columns + column);
    }
}

void PreviewMesh::updatePreviewPlane()
{
    if (vertices.empty()) {
        boundsWidth = 1.0f;
        boundsHeight = 1.0f;
        previewPlaneAxis = 0;
        previewPlaneRotation = Vec3{};
        return;
    }
    const MeshBounds box = vertexBounds(vertices);
    const float ex = flooredExtent(box.low.x, box.high.x);
    const float ey = flooredExtent(box.low.y, box.high.y);
    const float ez = flooredExtent(box.low.z, box.high.z);
    const float areaXy = ex * ey;
    const float areaXz = ex * ez;
    const float areaYz = ey * ez;
    if (areaXz > areaXy && areaXz >= areaYz) {
        boundsWidth = ex;
        boundsHeight = ez;
        previewPlaneAxis = 1;
        previewPlaneRotation = Vec3{std::numbers::pi_v<float> / 2.0f, 0.0f, 0.0f};
    } else if (areaYz > areaXy && areaYz > areaXz) {
        boundsWidth = ez;
        boundsHeight = ey;
        previewPlaneAxis = 2;
        previewPlaneRotation = Vec3{0.0f, std::numbers::pi_v<float> / 2.0f, 0.0f};
    } else {
        boundsWidth = ex;
        boundsHeight = ey;
        previewPlaneAxis = 0;
        previewPlaneRotation = Vec3{};
    }
}

void PreviewMesh::updatePolylineBounds()
{
    float minX = std::numeric_limits<float>::max();
    float minY = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = std::numeric_limits<float>::lowest();
    bool anyPoint = false;
    for (const Polyline& line : polylines) {
        for (const Vec2& p : line) {
            anyPoint = true;
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    if (polylines.empty()) {
        boundsWidth = 1.0f;
        boundsHeight = 1.0f;
        return;
    }
    if (!anyPoint) {
        // Only empty polylines: no extent at all.
        boundsWidth = kMeshExtentFloor;
        boundsHeight = kMeshExtentFloor;
        return;
    }
    boundsWidth = maxX - minX > kMeshExtentFloor ? maxX - minX : kMeshExtentFloor;
    boundsHeight = maxY - minY > kMeshExtentFloor ? maxY - minY : kMeshExtentFloor;
}

} // namespace kavro_engine
