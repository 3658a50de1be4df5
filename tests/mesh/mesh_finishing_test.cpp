// Mesh finishing: unit box, triangle and edge-grid clusters, preview plane, polyline bounds.

#include "mesh/mesh_constants.hpp"
#include "mesh/mesh_edges.hpp"
#include "mesh/preview_mesh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <unordered_map>

namespace kavro_engine {
namespace {

// Adds every triangle side once, smaller index first, in triangle order.
void addSidesAsEdges(PreviewMesh& mesh)
{
    // The key ignores direction, so a side shared by two triangles is added by the first and
    // skipped by the second, even when they run along it in opposite directions.
    std::set<uint64_t> seen;
    for (const MeshTriangle& t : mesh.triangles) {
        for (int side = 0; side < 3; ++side) {
            const uint32_t a = t[side];
            const uint32_t b = t[(side + 1) % 3];
            if (seen.insert(edgeKey(a, b)).second) mesh.edges.push_back({std::min(a, b), std::max(a, b)});
        }
    }
}

PreviewMesh makeCube()
{
    PreviewMesh mesh;
    // The bits of the index are the coordinates: bit 0 is x, bit 1 is y and bit 2 is z, so vertex
    // 5 is (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    // Consecutive pairs of triangles form one face. With the six face diagonals the cube gets 18
    // edges, not 12.
    mesh.triangles = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                      {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    addSidesAsEdges(mesh);
    return mesh;
}

// A strip of `count` triangles, each sharing one side with the one before.
PreviewMesh makeStrip(uint32_t count)
{
    PreviewMesh mesh;
    // Integer division makes the vertices zigzag between y = 0 and y = 1. Triangle k uses vertices
    // k to k + 2 and shares side (k + 1, k + 2) with the next, so `count` triangles need two
    // vertices more than that.
    for (uint32_t i = 0; i < count + 2; ++i)
        mesh.vertices.push_back({float(i / 2), float(i % 2), 0.0f});
    for (uint32_t k = 0; k < count; ++k)
        mesh.triangles.push_back({k, k + 1, k + 2});
    addSidesAsEdges(mesh);
    return mesh;
}

// Holds the clusters that occur, so its size is the number of clusters in use and not the highest
// number plus one.
std::map<uint32_t, int> clusterSizes(const std::vector<uint32_t>& clusters)
{
    std::map<uint32_t, int> sizes;
    for (uint32_t c : clusters)
        ++sizes[c];
    return sizes;
}

// The box is 4 x 2 x 1 with its centre at (2, 1, 0.5). Dividing by the longest side, 4, takes x =
// 0 to (0 - 2) / 4 = -0.5 and y = 0 to (0 - 1) / 4 = -0.25, so proportions are kept. The third
// vertex is the centre and lands on the origin.
TEST(MeshFinishing, NormalizeCentresAndScalesLongestSideToOne)
{
    PreviewMesh mesh;
    mesh.vertices = {{0, 0, 0}, {4, 2, 1}, {2, 1, 0.5f}};
    mesh.normalizeToUnitBox();
    EXPECT_EQ(mesh.vertices[0], (Vec3{-0.5f, -0.25f, -0.125f}));
    EXPECT_EQ(mesh.vertices[1], (Vec3{0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(mesh.vertices[2], (Vec3{0.0f, 0.0f, 0.0f}));
}

TEST(MeshFinishing, NormalizeLeavesBoundsThatAreNotFiniteAlone)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    // An infinite corner, and finite corners whose extent overflows.
    const std::vector<std::vector<Vec3>> cases = {{{0, 0, 0}, {inf, 1, 1}}, {{-big, 0, 0}, {big, 1, 1}}};
    for (const std::vector<Vec3>& vertices : cases) {
        PreviewMesh mesh;
        mesh.vertices = vertices;
        mesh.normalizeToUnitBox();
        ASSERT_EQ(mesh.vertices.size(), vertices.size());
        // Bytes are compared rather than values, so even a changed sign of zero would be noticed.
        for (std::size_t v = 0; v < vertices.size(); ++v)
            EXPECT_EQ(std::memcmp(&mesh.vertices[v], &vertices[v], sizeof(Vec3)), 0) << v;
    }
}

// The extent is zero on all axes, so there is no side to scale by; the vertices are still moved to
// the centre. The preview plane is computed afterwards from the moved vertices, and its width and
// height are raised to the floor instead of staying zero.
TEST(MeshFinishing, CoincidentVerticesStayAtOriginWithFlooredBounds)
{
    PreviewMesh mesh;
    mesh.vertices = {{3, 3, 3}, {3, 3, 3}};
    mesh.normalizeToUnitBox();
    mesh.updatePreviewPlane();
    EXPECT_EQ(mesh.vertices[0], Vec3{});
    EXPECT_EQ(mesh.boundsWidth, kMeshExtentFloor);
    EXPECT_EQ(mesh.boundsHeight, kMeshExtentFloor);
    EXPECT_EQ(mesh.previewPlaneAxis, 0);
}

// The limit for 12 triangles is (12 + 7) / 8 = 2 in integer division.
TEST(MeshFinishing, CubeClustersHoldAtMostTwoTriangles)
{
    PreviewMesh mesh = makeCube();
    mesh.buildClusters();
    ASSERT_EQ(mesh.triangleClusters.size(), 12u);
    for (const auto& [cluster, size] : clusterSizes(mesh.triangleClusters))
        EXPECT_LE(size, 2) << cluster;
    ASSERT_EQ(mesh.triangleEdges.size(), 12u);
    ASSERT_EQ(mesh.edgeClusters.size(), mesh.edges.size());
    for (std::size_t t = 0; t < 12; ++t) {
        for (int side = 0; side < 3; ++side) {
            // Entry `side` is the edge from corner `side` to the next one, wrapping from 2 to 0.
            // The cube lists all its sides as edges, so -1 is not expected, and the keys are
            // compared because the stored edge may run the other way.
            const int32_t e = mesh.triangleEdges[t][side];
            ASSERT_GE(e, 0);
            const MeshEdge& edge = mesh.edges[static_cast<std::size_t>(e)];
            EXPECT_EQ(edgeKey(edge[0], edge[1]), edgeKey(mesh.triangles[t][side], mesh.triangles[t][(side + 1) % 3]));
        }
    }
    // Triangle 0 is the first to have its sides, so its edges carry its cluster.
    for (int side = 0; side < 3; ++side) {
        EXPECT_EQ(mesh.edgeClusters[static_cast<std::size_t>(mesh.triangleEdges[0][side])], mesh.triangleClusters[0]);
    }
}

TEST(MeshFinishing, ConnectedStripsFillClustersUpToTheLimit)
{
    PreviewMesh hundred = makeStrip(100);
    hundred.buildClusters();
    // Limit (100 + 7) / 8 = 13; breadth-first along the strip takes 13 neighbours at a time.
    for (uint32_t k = 0; k < 100; ++k)
        EXPECT_EQ(hundred.triangleClusters[k], k / 13) << k;

    // Here (1000 + 7) / 8 = 125 is cut to the fixed maximum. With 64 triangles in a cluster, 1000
    // triangles fill 15 clusters and leave 40 for the sixteenth.
    PreviewMesh thousand = makeStrip(1000);
    thousand.buildClusters();
    const auto sizes = clusterSizes(thousand.triangleClusters);
    EXPECT_EQ(sizes.size(), 16u);
    for (const auto& [cluster, size] : sizes)
        EXPECT_LE(size, kMaxTrianglesPerCluster) << cluster;
}

// A side that has no edge is marked -1. An edge that belongs to no triangle is grouped by its
// position in the list, six to a cluster: edges 0 to 5 go to cluster 0 and 6 to 11 to cluster 1.
TEST(MeshFinishing, SidesWithoutEdgesAndEdgesWithoutTriangles)
{
    PreviewMesh mesh;
    for (int i = 0; i < 20; ++i)
        mesh.vertices.push_back({float(i), float(i % 3), 0.0f});
    mesh.triangles = {{0, 1, 2}};
    for (uint32_t i = 3; i < 15; ++i)
        mesh.edges.push_back({i, i + 1}); // 12 edges, none a triangle side
    mesh.buildClusters();
    ASSERT_EQ(mesh.triangleEdges.size(), 1u);
    EXPECT_EQ(mesh.triangleEdges[0], (TriangleEdgeIndices{-1, -1, -1}));
    ASSERT_EQ(mesh.edgeClusters.size(), 12u);
    for (uint32_t u = 0; u < 12; ++u)
        EXPECT_EQ(mesh.edgeClusters[u], u / 6) << u;
}

// Without edges the call leaves its outputs as they were, so the value put in beforehand is still
// there, even though the mesh has triangles.
TEST(MeshFinishing, NothingToClusterWithoutEdges)
{
    PreviewMesh mesh = makeStrip(3);
    mesh.edges.clear();
    mesh.triangleClusters = {7};
    mesh.buildClusters();
    EXPECT_EQ(mesh.triangleClusters, std::vector<uint32_t>{7});
    EXPECT_TRUE(mesh.edgeClusters.empty());
}

// 40 horizontal edges spread over a 1 x 0.5 drawing: target 3 cells, 3 columns and 1 row.
PreviewMesh makeWideDrawing()
{
    PreviewMesh mesh;
    for (int i = 0; i < 40; ++i) {
        const float x = float(i) / 39.0f;
        const float y = float(i % 5) / 8.0f;
        // Taken before the two pushes, so the edge refers to this pass's own pair. Both ends sit
        // on the same point, so the cell does not depend on which point of the edge is used to
        // choose it.
        const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({x, y, 0.0f});
        mesh.vertices.push_back({x, y, 0.0f});
        mesh.edges.push_back({first, first + 1});
    }
    return mesh;
}

TEST(MeshFinishing, EdgeGridSplitsWideDrawingIntoColumns)
{
    PreviewMesh mesh = makeWideDrawing();
    mesh.buildClusters();
    ASSERT_EQ(mesh.edgeClusters.size(), 40u);
    for (uint32_t u = 0; u < 40; ++u) {
        const float x = float(u) / 39.0f;
        // There is a single row, so the cluster is the column. Edge 20 has x = 0.51 and falls in
        // column 1; the last edge has x = 1, which would give column 3 and is held at 2.
        EXPECT_EQ(mesh.edgeClusters[u], static_cast<uint32_t>(std::min(2, int(x * 3)))) << u;
    }
    EXPECT_TRUE(mesh.triangleClusters.empty());
    EXPECT_TRUE(mesh.triangleEdges.empty());
}

// The drawing has vertices 0 to 79, so `bad` is 80 and the added edges are numbers 40 to 43. The
// loop at the end also checks that the ordinary edges keep a cluster number within the grid's
// range when such vertices are present.
TEST(MeshFinishing, EdgeGridPutsNonFiniteAndInvalidVerticesInCellZero)
{
    PreviewMesh mesh = makeWideDrawing();
    const uint32_t bad = static_cast<uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
    mesh.vertices.push_back({std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.0f});
    mesh.vertices.push_back({1e38f, 1e38f, 0.0f});
    mesh.vertices.push_back({-1e38f, -1e38f, 0.0f});
    mesh.edges.push_back({bad, 79});          // NaN end
    mesh.edges.push_back({bad + 1, 79});      // infinite end
    mesh.edges.push_back({bad + 2, bad + 3}); // finite, but the box spans beyond float range
    mesh.edges.push_back({0, 9999});          // invalid index
    mesh.buildClusters();
    ASSERT_EQ(mesh.edgeClusters.size(), 44u);
    EXPECT_EQ(mesh.edgeClusters[40], 0u);
    EXPECT_EQ(mesh.edgeClusters[41], 0u);
    EXPECT_EQ(mesh.edgeClusters[43], 0u);
    for (uint32_t cluster : mesh.edgeClusters)
        EXPECT_LT(cluster, static_cast<uint32_t>(kMaxEdgeGridColumns) * 64u);
}

// A plain version of the triangle clustering (node-based maps, one neighbour list per triangle),
// kept as the reference that the fast version must match entry for entry.
struct ReferenceClusters {
    // One entry per triangle here and in triangleEdges, and one per edge in edgeClusters, in the
    // order of the mesh's own lists.
    std::vector<uint32_t> triangleClusters;
    std::vector<TriangleEdgeIndices> triangleEdges;
    std::vector<uint32_t> edgeClusters;
};

// The side that starts at corner 2 ends at corner 0. Two triangles that run along a shared side in
// opposite directions get the same key.
uint64_t sideKey(const MeshTriangle& t, int side)
{
    return edgeKey(t[side], t[(side + 1) % 3]);
}

// The first triangle with a side is the hub for it: later ones are linked to that triangle, not to
// one another. If triangles 0, 1 and 2 share a side, the links are 0-1 and 0-2. The order of the
// lists matters, because the search below visits neighbours in that order and the results are
// compared entry by entry.
std::vector<std::vector<uint32_t>> referenceNeighbours(const std::vector<MeshTriangle>& triangles)
{
    std::vector<std::vector<uint32_t>> neighbours(triangles.size());
    std::unordered_map<uint64_t, uint32_t> firstTriangle;
    for (uint32_t i = 0; i < triangles.size(); ++i) {
        for (int side = 0; side < 3; ++side) {
            const auto [it, inserted] = firstTriangle.emplace(sideKey(triangles[i], side), i);
            // A degenerate triangle can meet its own side again, and must not become its own
            // neighbour.
            if (inserted || it->second == i) continue;
            neighbours[i].push_back(it->second);
            neighbours[it->second].push_back(i);
        }
    }
    return neighbours;
}

// Grows each cluster breadth-first from the lowest triangle not yet taken. When the limit is
// reached the rest of the queue is dropped, and those triangles wait to be reached again or to
// become seeds themselves. A cluster also ends when its island runs out, so small islands give
// small clusters.
std::vector<uint32_t> referenceTriangleClusters(const std::vector<MeshTriangle>& triangles)
{
    const auto neighbours = referenceNeighbours(triangles);
    // Rounds an eighth of the triangles up and keeps it between 1 and 64: 1 triangle gives 1, 12
    // give 2 and 1000 give 64. The lower end lets the loop below take at least the seed.
    const std::size_t limit = std::clamp<std::size_t>((triangles.size() + 7) / 8, 1, 64);
    std::vector<uint32_t> clusters(triangles.size(), 0);
    std::vector<bool> visited(triangles.size(), false);
    uint32_t cluster = 0;
    for (uint32_t seed = 0; seed < triangles.size(); ++seed) {
        if (visited[seed]) continue;
        std::deque<uint32_t> queue{seed};
        std::size_t assigned = 0;
        while (assigned < limit && !queue.empty()) {
            const uint32_t t = queue.front();
            queue.pop_front();
            // Triangles are marked when taken from the queue, not when put in, so one reached by
            // two neighbours can be queued twice. The second copy must not count towards the
            // limit.
            if (visited[t]) continue;
            visited[t] = true;
            clusters[t] = cluster;
            ++assigned;
            for (uint32_t n : neighbours[t])
                if (!visited[n]) queue.push_back(n);
        }
        ++cluster;
    }
    return clusters;
}

ReferenceClusters referenceClusters(const PreviewMesh& mesh)
{
    ReferenceClusters out;
    out.triangleClusters = referenceTriangleClusters(mesh.triangles);
    std::unordered_map<uint64_t, uint32_t> edgeOfKey;
    // emplace keeps the existing entry, so among duplicate or reversed edges the first one
    // represents the side.
    for (uint32_t u = 0; u < mesh.edges.size(); ++u)
        edgeOfKey.emplace(edgeKey(mesh.edges[u][0], mesh.edges[u][1]), u);
    std::unordered_map<uint64_t, uint32_t> clusterOfSide;
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
        TriangleEdgeIndices sides{-1, -1, -1};
        for (int side = 0; side < 3; ++side) {
            const uint64_t key = sideKey(mesh.triangles[i], side);
            // The first triangle with a side decides the cluster of its edge, even when a later
            // one lies in another cluster.
            clusterOfSide.emplace(key, out.triangleClusters[i]);
            const auto edge = edgeOfKey.find(key);
            if (edge != edgeOfKey.end()) sides[side] = static_cast<int32_t>(edge->second);
        }
        out.triangleEdges.push_back(sides);
    }
    for (uint32_t u = 0; u < mesh.edges.size(); ++u) {
        const auto found = clusterOfSide.find(edgeKey(mesh.edges[u][0], mesh.edges[u][1]));
        // Duplicate edges look up the same side and so share its cluster. The fallback for an edge
        // of no triangle uses its position in the whole edge list, so it can coincide with a
        // triangle cluster's number.
        out.edgeClusters.push_back(found != clusterOfSide.end() ? found->second : u / 6);
    }
    return out;
}

// Runs the real clustering and checks every output against the reference; the rest stays untouched.
void expectClustersMatchReference(const PreviewMesh& source, const std::string& name)
{
    const ReferenceClusters expected = referenceClusters(source);
    // Clustering runs on a copy, so `source` still holds the input lists for the comparisons
    // below.
    PreviewMesh mesh = source;
    mesh.buildClusters();
    EXPECT_EQ(mesh.triangleClusters, expected.triangleClusters) << name;
    EXPECT_EQ(mesh.triangleEdges, expected.triangleEdges) << name;
    EXPECT_EQ(mesh.edgeClusters, expected.edgeClusters) << name;
    EXPECT_EQ(mesh.triangles, source.triangles) << name;
    EXPECT_EQ(mesh.edges, source.edges) << name;
    // Only the number of vertices is compared, because the awkward mesh holds a NaN, which is not
    // equal to itself.
    EXPECT_EQ(mesh.vertices.size(), source.vertices.size()) << name;
}

// Islands that touch only at shared vertices, a side shared by three triangles, a pair sharing two
// sides, degenerate triangles, duplicate and reversed edges, and edges of no triangle.
PreviewMesh makeAwkwardMesh()
{
    // The strip's edges are listed before the extra triangles join, so sides of those triangles
    // have an edge only where one is added by hand below. The strip has 12 vertices, which makes
    // base 12, nan 24 and inf 25.
    PreviewMesh mesh = makeStrip(10);
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    for (uint32_t i = 0; i < 12; ++i)
        mesh.vertices.push_back({float(i), -1.0f, float(i % 2)});
    mesh.vertices.push_back({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
    mesh.vertices.push_back({std::numeric_limits<float>::infinity(), 1.0f, 0.0f});
    const uint32_t nan = base + 12;
    const uint32_t inf = base + 13;
    const std::vector<MeshTriangle> extra = {
        {0, base, base + 1}, // touches the strip at vertex 0 only
        {base, base + 1, base + 2},
        {base + 1, base, base + 3}, // share side (base, base+1) ...
        {base + 4, base + 1, base}, // ... with a third triangle
        {base + 5, base + 6, base + 7},
        {base + 6, base + 5, base + 7}, // share two sides (all three)
        {base + 8, base + 8, base + 9},
        {base + 9, base + 9, base + 9}, // degenerate
        {base + 8, base + 9, base + 8},
        {nan, inf, base + 10},
        {inf, nan, base + 11},        // non-finite corners
        {base + 10, base + 11, 9999}, // indices beyond the vertices
        {9999, 10000, 0},
        {10000, 9999, 5},
        {10000, 9999, 10000},
    };
    mesh.triangles.insert(mesh.triangles.end(), extra.begin(), extra.end());
    mesh.edges.push_back({base + 1, base}); // reversed duplicate of a side
    mesh.edges.push_back({base, base + 1}); // plain duplicate
    mesh.edges.push_back({base + 8, base + 8});
    mesh.edges.push_back({nan, inf});
    mesh.edges.push_back({10000, 9999});
    mesh.edges.push_back({9999, 10000});
    // The highest index reached is base + 11, so these edges stay on the finite vertices.
    for (uint32_t u = 0; u < 9; ++u)
        mesh.edges.push_back({base + u, base + u + 3}); // mostly sides of no triangle
    return mesh;
}

// Random triangles over few vertices, so sides are shared by many triangles, plus random edges.
// Some indices may lie up to two past the vertices.
PreviewMesh makeRandomMesh(std::mt19937& random, uint32_t vertexCount, uint32_t triangleCount, uint32_t edgeCount)
{
    // About one mesh in four may use two indices past the end: with 3 vertices the range is then 0
    // to 4 instead of 0 to 2.
    std::uniform_int_distribution<uint32_t> index(0, vertexCount + (random() % 4 == 0 ? 2 : 0) - 1);
    PreviewMesh mesh;
    for (uint32_t i = 0; i < vertexCount; ++i)
        mesh.vertices.push_back({float(i), float(i * 7 % 5), float(i % 3)});
    for (uint32_t t = 0; t < triangleCount; ++t)
        mesh.triangles.push_back({index(random), index(random), index(random)});
    // About half the meshes list their triangle sides as edges; in the others a side has an edge
    // only by chance.
    if (random() % 2 == 0) addSidesAsEdges(mesh);
    for (uint32_t u = 0; u < edgeCount; ++u)
        mesh.edges.push_back({index(random), index(random)});
    // Shuffling breaks the link between edge order and triangle order and scatters duplicates, so
    // picking the first matching edge is really tested.
    std::shuffle(mesh.edges.begin(), mesh.edges.end(), random);
    return mesh;
}

TEST(MeshFinishing, ClustersMatchReferenceOnFixtures)
{
    // The old contents are both too short, with two clusters for 12 triangles, and too long, with
    // 40 entries for 18 edges. They must be replaced completely.
    PreviewMesh prefilled = makeCube();
    prefilled.triangleClusters = {99, 98};
    prefilled.triangleEdges = {{5, 5, 5}};
    prefilled.edgeClusters.assign(40, 77);
    const std::pair<const char*, PreviewMesh> cases[] = {
        {"cube", makeCube()},           {"strip of 100", makeStrip(100)}, {"strip of 1000", makeStrip(1000)},
        {"awkward", makeAwkwardMesh()}, {"prefilled outputs", prefilled},
    };
    for (const auto& [name, mesh] : cases)
        expectClustersMatchReference(mesh, name);
}

TEST(MeshFinishing, ClustersMatchReferenceOnRandomMeshes)
{
    // The fixed seed repeats the same meshes on each run with the same standard library, so the
    // round number is enough to find a failure again.
    std::mt19937 random(20261213);
    for (int round = 0; round < 200; ++round) {
        const uint32_t vertices = 3 + random() % 60;
        // The first 150 rounds stay small. The last 50 can pass 505 triangles, from where the
        // cluster limit is at its cap of 64.
        const uint32_t triangles = 1 + random() % (round < 150 ? 80 : 2000);
        // At least one edge, since without edges the clustering leaves its outputs alone and would
        // not match the reference.
        const uint32_t edges = 1 + random() % 100;
        expectClustersMatchReference(makeRandomMesh(random, vertices, triangles, edges),
                                     "round " + std::to_string(round));
    }
}

TEST(MeshFinishing, PreviewPlaneFollowsTheLargestFace)
{
    struct Case {
        const char* name;
        Vec3 extent;
        uint8_t axis;
        Vec3 rotation;
        float width;
        float height;
    };
    // The face with the largest area wins, and a tie goes to the earlier of XY, XZ and YZ. An
    // extent of {1, 1, 2} has areas 1, 2 and 2, so XZ is chosen, with x as width and z as height.
    // For YZ the width is z and the height y, which is why {0, 1, 3} gives 3 by 1.
    const Case cases[] = {
        {"flat XY", {2, 1, 0}, 0, {0, 0, 0}, 2, 1},
        {"flat XZ", {2, 0, 1}, 1, {std::numbers::pi_v<float> / 2, 0, 0}, 2, 1},
        {"flat YZ", {0, 1, 3}, 2, {0, std::numbers::pi_v<float> / 2, 0}, 3, 1},
        {"cube ties to XY", {1, 1, 1}, 0, {0, 0, 0}, 1, 1},
        {"equal XZ and YZ above XY", {1, 1, 2}, 1, {std::numbers::pi_v<float> / 2, 0, 0}, 1, 2},
    };
    for (const Case& c : cases) {
        PreviewMesh mesh;
        // Two opposite corners are enough, since the choice depends on the bounding box.
        mesh.vertices = {{0, 0, 0}, c.extent};
        mesh.updatePreviewPlane();
        EXPECT_EQ(mesh.previewPlaneAxis, c.axis) << c.name;
        EXPECT_EQ(mesh.previewPlaneRotation, c.rotation) << c.name;
        EXPECT_EQ(mesh.boundsWidth, c.width) << c.name;
        EXPECT_EQ(mesh.boundsHeight, c.height) << c.name;
    }

    // A mesh without vertices goes back to a width of 1 and axis 0 instead of keeping values from
    // earlier contents.
    PreviewMesh empty;
    empty.boundsWidth = 5.0f;
    empty.previewPlaneAxis = 2;
    empty.updatePreviewPlane();
    EXPECT_EQ(empty.boundsWidth, 1.0f);
    EXPECT_EQ(empty.previewPlaneAxis, 0);
}

// With no polylines both sizes are 1. Otherwise the bounds span all polylines together: x runs
// from -1 in the first to 1 in the second, giving 2, while the constant y gives 0 and is raised to
// the floor.
TEST(MeshFinishing, PolylineBoundsFloorFlatExtents)
{
    PreviewMesh mesh;
    mesh.updatePolylineBounds();
    EXPECT_EQ(mesh.boundsWidth, 1.0f);
    EXPECT_EQ(mesh.boundsHeight, 1.0f);

    mesh.polylines = {{{-1.0f, 0.2f}, {0.0f, 0.2f}}, {{1.0f, 0.2f}}};
    mesh.previewPlaneAxis = 1;
    mesh.updatePolylineBounds();
    EXPECT_EQ(mesh.boundsWidth, 2.0f);
    EXPECT_EQ(mesh.boundsHeight, kMeshExtentFloor);
    EXPECT_EQ(mesh.previewPlaneAxis, 1) << "the plane is left alone";
}

} // namespace
} // namespace kavro_engine
