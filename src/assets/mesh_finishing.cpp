// Mesh finishing: unit-box normalisation, clustering, preview plane and polyline bounds.

#include "assets/mesh_finishing.hpp"

#include "assets/assets_constants.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>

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

    // Neighbours through shared sides; a side seen again links the later triangle to the first one.
    std::vector<std::vector<uint32_t>> neighbours(triangleCount);
    {
        std::unordered_map<uint64_t, uint32_t> firstTriangleOfSide;
        firstTriangleOfSide.reserve(triangleCount * 3);
        for (uint32_t i = 0; i < triangleCount; ++i) {
            for (int side = 0; side < 3; ++side) {
                const uint64_t key = edgeKey(triangleSide(triangles[i], side, 0), triangleSide(triangles[i], side, 1));
                const auto [it, inserted] = firstTriangleOfSide.emplace(key, i);
                if (inserted || it->second == i) continue;
                neighbours[i].push_back(it->second);
                neighbours[it->second].push_back(i);
            }
        }
    }

    const std::size_t clusterLimit = std::clamp<std::size_t>(
        (triangleCount + kTrianglesPerClusterDivisor - 1) / kTrianglesPerClusterDivisor, 1, kMaxTrianglesPerCluster);
    triangleClusters.assign(triangleCount, 0);
    std::vector<bool> visited(triangleCount, false);
    std::deque<uint32_t> queue;
    uint32_t cluster = 0;
    for (uint32_t seed = 0; seed < triangleCount; ++seed) {
        if (visited[seed]) continue;
        queue.assign(1, seed);
        std::size_t assigned = 0;
        while (assigned < clusterLimit && !queue.empty()) {
            const uint32_t t = queue.front();
            queue.pop_front();
            if (visited[t]) continue;
            visited[t] = true;
            triangleClusters[t] = cluster;
            ++assigned;
            for (uint32_t n : neighbours[t]) {
                if (!visited[n]) queue.push_back(n);
            }
        }
        ++cluster;
    }

    std::unordered_map<uint64_t, uint32_t> edgeIndexOfKey;
    edgeIndexOfKey.reserve(edges.size());
    for (uint32_t u = 0; u < edges.size(); ++u)
        edgeIndexOfKey.emplace(edgeKey(edges[u][0], edges[u][1]), u);

    std::unordered_map<uint64_t, uint32_t> clusterOfSide;
    clusterOfSide.reserve(triangleCount * 3);
    triangleEdges.assign(triangleCount, TriangleEdgeIndices{-1, -1, -1});
    for (std::size_t i = 0; i < triangleCount; ++i) {
        for (int side = 0; side < 3; ++side) {
            const uint64_t key = edgeKey(triangleSide(triangles[i], side, 0), triangleSide(triangles[i], side, 1));
            clusterOfSide.emplace(key, triangleClusters[i]);
            const auto edge = edgeIndexOfKey.find(key);
            if (edge != edgeIndexOfKey.end())
                triangleEdges[i][static_cast<std::size_t>(side)] = static_cast<int32_t>(edge->second);
        }
    }

    edgeClusters.resize(edges.size());
    for (uint32_t u = 0; u < edges.size(); ++u) {
        const auto found = clusterOfSide.find(edgeKey(edges[u][0], edges[u][1]));
        edgeClusters[u] = found != clusterOfSide.end() ? found->second : u / kLooseEdgesPerCluster;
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
