// Mesh finishing: unit-box normalisation, clustering, preview plane and polyline bounds.

#include "assets/mesh_finishing.hpp"

#include "assets/assets_constants.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kavro_engine {
namespace {

struct Box3 {
    Vec3 min;
    Vec3 max;
};

Box3 vertexBounds(const std::vector<Vec3>& vertices)
{
    Box3 box{vertices.front(), vertices.front()};
    for (const Vec3& v : vertices) {
        box.min.x = std::min(box.min.x, v.x);
        box.min.y = std::min(box.min.y, v.y);
        box.min.z = std::min(box.min.z, v.z);
        box.max.x = std::max(box.max.x, v.x);
        box.max.y = std::max(box.max.y, v.y);
        box.max.z = std::max(box.max.z, v.z);
    }
    return box;
}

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

// Open-addressing table (linear probing) from an edge key to the first value stored under it.
// One flat array sized for the expected number of keys; it never grows.
class EdgeKeyTable {
public:
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    explicit EdgeKeyTable(std::size_t expectedKeys)
    {
        std::size_t capacity = 16;
        while (capacity < expectedKeys + expectedKeys / 2)
            capacity *= 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
    }

    // Stores the value unless the key is present already; returns the value held under the key.
    uint32_t insertFirst(uint64_t key, uint32_t value)
    {
        for (std::size_t at = home(key);; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.value == kNone) {
                slot = Slot{key, value};
                return value;
            }
            if (slot.key == key) return slot.value;
        }
    }

    // The value held under the key, or kNone.
    uint32_t find(uint64_t key) const
    {
        for (std::size_t at = home(key);; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.value == kNone || slot.key == key) return slot.value;
        }
    }

private:
    struct Slot {
        uint64_t key = 0;
        uint32_t value = kNone; // kNone marks an empty slot; stored values are indices below it
    };

    // Mixes all key bits (splitmix64 finaliser) so that neighbouring vertex indices spread out.
    std::size_t home(uint64_t key) const
    {
        key ^= key >> 30;
        key *= 0xbf58476d1ce4e5b9ULL;
        key ^= key >> 27;
        key *= 0x94d049bb133111ebULL;
        key ^= key >> 31;
        return static_cast<std::size_t>(key) & mask_;
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// For every triangle side in order (triangle i, side s at 3 * i + s), the first triangle that has
// that side; fills the table from side key to that first triangle on the way.
std::vector<uint32_t> recordFirstTriangles(const std::vector<MeshTriangle>& triangles, EdgeKeyTable& firstOfSide)
{
    std::vector<uint32_t> firstOfEachSide(triangles.size() * 3);
    for (uint32_t i = 0; i < triangles.size(); ++i) {
        for (int side = 0; side < 3; ++side)
            firstOfEachSide[std::size_t{i} * 3 + static_cast<std::size_t>(side)] = firstOfSide.insertFirst(sideKey(triangles[i], side), i);
    }
    return firstOfEachSide;
}

// Neighbour lists of all triangles in one array: triangle t's list is list[offsets[t] .. offsets[t + 1]).
struct TriangleNeighbours {
    std::vector<std::size_t> offsets;
    std::vector<uint32_t> list;
};

// A side met again links the later triangle to the first triangle with that side, both ways. The
// links are written in the order the sides are met, so each list keeps that order.
TriangleNeighbours linkNeighbours(const std::vector<uint32_t>& firstOfEachSide, std::size_t triangleCount)
{
    TriangleNeighbours neighbours;
    neighbours.offsets.assign(triangleCount + 1, 0);
    for (std::size_t sideIndex = 0; sideIndex < firstOfEachSide.size(); ++sideIndex) {
        const std::size_t later = sideIndex / 3;
        const uint32_t first = firstOfEachSide[sideIndex];
        if (first == later) continue;
        ++neighbours.offsets[later + 1];
        ++neighbours.offsets[first + 1];
    }
    for (std::size_t t = 0; t < triangleCount; ++t)
        neighbours.offsets[t + 1] += neighbours.offsets[t];

    neighbours.list.resize(neighbours.offsets[triangleCount]);
    std::vector<std::size_t> cursor(neighbours.offsets.begin(), neighbours.offsets.end() - 1);
    for (std::size_t sideIndex = 0; sideIndex < firstOfEachSide.size(); ++sideIndex) {
        const uint32_t later = static_cast<uint32_t>(sideIndex / 3);
        const uint32_t first = firstOfEachSide[sideIndex];
        if (first == later) continue;
        neighbours.list[cursor[later]++] = first;
        neighbours.list[cursor[first]++] = later;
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
    const Box3 box = vertexBounds(vertices);
    const float extent =
        std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z, kMeshExtentFloor});
    const Vec3 centre{(box.max.x + box.min.x) / 2.0f, (box.max.y + box.min.y) / 2.0f, (box.max.z + box.min.z) / 2.0f};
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

    EdgeKeyTable firstTriangleOfSide(triangleCount * 3);
    const std::vector<uint32_t> firstTriangleOfEachSide = recordFirstTriangles(triangles, firstTriangleOfSide);
    const TriangleNeighbours neighbours = linkNeighbours(firstTriangleOfEachSide, triangleCount);
    triangleClusters = growClusters(neighbours, triangleCount);

    EdgeKeyTable edgeIndexOfKey(edges.size());
    for (uint32_t u = 0; u < edges.size(); ++u)
        edgeIndexOfKey.insertFirst(edgeKey(edges[u][0], edges[u][1]), u);

    triangleEdges.assign(triangleCount, TriangleEdgeIndices{-1, -1, -1});
    for (std::size_t i = 0; i < triangleCount; ++i) {
        for (int side = 0; side < 3; ++side) {
            const uint32_t edge = edgeIndexOfKey.find(sideKey(triangles[i], side));
            if (edge != EdgeKeyTable::kNone) triangleEdges[i][static_cast<std::size_t>(side)] = static_cast<int32_t>(edge);
        }
    }

    // A side takes the cluster of the first triangle that has it; edges of no triangle go in runs of six.
    edgeClusters.resize(edges.size());
    for (uint32_t u = 0; u < edges.size(); ++u) {
        const uint32_t first = firstTriangleOfSide.find(edgeKey(edges[u][0], edges[u][1]));
        edgeClusters[u] = first != EdgeKeyTable::kNone ? triangleClusters[first] : u / kLooseEdgesPerCluster;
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
    const Box3 box = vertexBounds(vertices);
    const float ex = flooredExtent(box.min.x, box.max.x);
    const float ey = flooredExtent(box.min.y, box.max.y);
    const float ez = flooredExtent(box.min.z, box.max.z);
    const float areaXy = ex * ey;
    const float areaXz = ex * ez;
    const float areaYz = ey * ez;
    if (areaXz > areaXy && areaXz >= areaYz) {
        boundsWidth = ex;
        boundsHeight = ez;
        previewPlaneAxis = 1;
        previewPlaneRotation = Vec3{kHalfPi, 0.0f, 0.0f};
    } else if (areaYz > areaXy && areaYz > areaXz) {
        boundsWidth = ez;
        boundsHeight = ey;
        previewPlaneAxis = 2;
        previewPlaneRotation = Vec3{0.0f, kHalfPi, 0.0f};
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
