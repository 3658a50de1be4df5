// Edge and fill vertex streams: reveal order, placement of invalid edges, material runs, defaults.

#include "render/mesh_streams.hpp"
#include "render/render_constants.hpp"

#include <gtest/gtest.h>

using namespace kavro_engine;

namespace {

// One triangle 0-1-2 whose sides are edges 0, 1, 2, plus an extra vertex for later fixtures.
PreviewMesh triangleWithEdges()
{
    PreviewMesh mesh;
    mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 5, 5}};
    mesh.edges = {{0, 1}, {1, 2}, {2, 0}};
    return mesh;
}

std::vector<EdgeVertex> edgeStream(const PreviewMesh& mesh)
{
    std::vector<EdgeVertex> out(mesh.edges.size() * 6);
    writeEdgeVertices(mesh, out);
    return out;
}

} // namespace

TEST(EdgeStream, ThreeEdgesStartAndRevealInOrder)
{
    PreviewMesh mesh = triangleWithEdges(); // no triangles: reveal is the plain (i + 1) / n
    const std::vector<EdgeVertex> out = edgeStream(mesh);
    const float starts[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    const float reveals[] = {1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    const float corners[6][2] = {{0, 1}, {0, -1}, {1, -1}, {0, 1}, {1, -1}, {1, 1}};
    for (size_t i = 0; i < 3; ++i) {
        for (size_t k = 0; k < 6; ++k) {
            const EdgeVertex& v = out[i * 6 + k];
            EXPECT_FLOAT_EQ(v.start, starts[i]) << i;
            EXPECT_FLOAT_EQ(v.reveal, reveals[i]) << i;
            EXPECT_EQ(v.along, corners[k][0]);
            EXPECT_EQ(v.side, corners[k][1]);
            EXPECT_EQ(v.cluster, 0.0f);
        }
    }
    // Edge 0 runs from (0,0,0) to (2,0,0).
    EXPECT_EQ(out[0].midpoint[0], 1.0f);
    EXPECT_EQ(out[0].direction[0], 1.0f);
    EXPECT_EQ(out[0].direction[3], 1.0f);
}

TEST(EdgeStream, EdgeBorderingATriangleWaitsForItsLastEdge)
{
    PreviewMesh mesh = triangleWithEdges();
    mesh.triangles = {{0, 1, 2}}; // derived edge row: 0, 1, 2
    const std::vector<EdgeVertex> out = edgeStream(mesh);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(out[i * 6].reveal, 1.0f) << i;

    // A stored table with one row per triangle wins over the derived one.
    mesh.triangleEdges = {{0, -1, -1}};
    const std::vector<EdgeVertex> stored = edgeStream(mesh);
    EXPECT_FLOAT_EQ(stored[0].reveal, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(stored[6].reveal, 2.0f / 3.0f);
}

TEST(EdgeStream, InvalidVertexIndexGivesDegenerateQuadPastTheEnd)
{
    PreviewMesh mesh = triangleWithEdges();
    mesh.edges.push_back({1, 99});
    const std::vector<EdgeVertex> out = edgeStream(mesh);
    for (size_t k = 18; k < 24; ++k) {
        const EdgeVertex& v = out[k];
        EXPECT_EQ(v.midpoint[0], 2.0f);
        EXPECT_EQ(v.midpoint[2], 2.0f);
        EXPECT_EQ(v.direction[3], 0.0f);
        EXPECT_EQ(v.start, 2.0f);
        EXPECT_EQ(v.reveal, 2.0f);
        EXPECT_EQ(v.side, 0.0f);
        EXPECT_EQ(v.along, 0.0f);
    }
}

TEST(EdgeStream, ClustersComeFromTheMeshElseSixEdgesShareOne)
{
    PreviewMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}};
    mesh.edges.assign(13, MeshEdge{0, 1});
    mesh.edgeClusters = {7};
    const std::vector<EdgeVertex> out = edgeStream(mesh);
    const float expected[] = {7, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2};
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(out[i * 6].cluster, expected[i]) << i;
}

TEST(TriangleEdgeTable, DerivesRowsAndLaterDuplicateEdgeWins)
{
    PreviewMesh mesh = triangleWithEdges();
    mesh.edges.push_back({1, 0}); // same pair as edge 0, reversed
    mesh.triangles = {{0, 1, 2}, {0, 1, 3}};
    mesh.triangleEdges = {{0, 1, 2}}; // wrong length: ignored
    const std::vector<TriangleEdgeRow> table = triangleEdgeTable(mesh);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0], (TriangleEdgeRow{3, 1, 2}));
    EXPECT_EQ(table[1], (TriangleEdgeRow{3, kNoMeshEdge, kNoMeshEdge}));
}

TEST(FillStream, MaterialRunsShareBatchesAndChangesStartNewOnes)
{
    PreviewMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.triangles.assign(6, MeshTriangle{0, 1, 2});
    mesh.materials.resize(2);
    mesh.materials[1].doubleSided = false;
    // Runs: 0 0 | 1 | 0 | invalid invalid(-1 counts as invalid too)
    mesh.triangleMaterials = {0, 0, 1, 0, 9, -1};
    std::vector<FillVertex> out(18);
    const std::vector<FillBatch> batches = writeFillVertices(mesh, out);
    ASSERT_EQ(batches.size(), 4u);
    struct Expect {
        uint32_t material;
        uint64_t first;
        uint64_t count;
        bool doubleSided;
    };
    const Expect expected[] = {{0, 0, 6, true}, {1, 6, 3, false}, {0, 9, 3, true}, {kNoFillMaterial, 12, 6, true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(batches[i].materialIndex, expected[i].material) << i;
        EXPECT_EQ(batches[i].firstVertex, expected[i].first) << i;
        EXPECT_EQ(batches[i].vertexCount, expected[i].count) << i;
        EXPECT_EQ(batches[i].doubleSided, expected[i].doubleSided) << i;
        EXPECT_TRUE(batches[i].drawable);
    }

    // Out-of-range material: the default colour with alpha 0.42 x 0.78.
    const FillVertex& fallback = out[12];
    EXPECT_FLOAT_EQ(fallback.color[0], 0.42f);
    EXPECT_FLOAT_EQ(fallback.color[1], 0.38f);
    EXPECT_FLOAT_EQ(fallback.color[2], 0.32f);
    EXPECT_FLOAT_EQ(fallback.color[3], 0.42f * 0.78f);
    EXPECT_FLOAT_EQ(out[0].color[3], 0.78f);

    // A change of the fill flag alone also starts a batch.
    mesh.materials[0].filled = false;
    mesh.triangleMaterials = {0, 0, 0, 0, 0, 0};
    mesh.materials.push_back(mesh.materials[0]);
    mesh.materials[2].filled = true;
    mesh.triangleMaterials[5] = 2;
    const std::vector<FillBatch> split = writeFillVertices(mesh, out);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_FALSE(split[0].drawable);
    EXPECT_EQ(split[1].firstVertex, 15u);
}

TEST(FillStream, CornersCarryPositionsEdgesClusterUvsAndIndex)
{
    PreviewMesh mesh = triangleWithEdges();
    mesh.triangles = {{0, 1, 2}, {0, 1, 42}};
    mesh.edgeClusters = {4, 5, 6};
    mesh.triangleUvs = {{Vec2{0.1f, 0.2f}, Vec2{0.3f, 0.4f}, Vec2{0.5f, 0.6f}}};
    std::vector<FillVertex> out(6);
    writeFillVertices(mesh, out);

    EXPECT_EQ(out[1].position[0], 2.0f);
    EXPECT_EQ(out[2].uv[1], 0.6f);
    EXPECT_EQ(out[0].edges[0], 0.0f);
    EXPECT_EQ(out[0].edges[2], 2.0f);
    EXPECT_EQ(out[0].edges[3], 4.0f); // the first edge's cluster
    EXPECT_EQ(out[0].triangleIndex, 0u);

    // Second triangle: a vertex index out of range zeroes all three positions; only edge 0 exists.
    for (size_t k = 3; k < 6; ++k) {
        EXPECT_EQ(out[k].position[0], 0.0f);
        EXPECT_EQ(out[k].position[1], 0.0f);
        EXPECT_EQ(out[k].uv[0], 0.0f);
        EXPECT_EQ(out[k].triangleIndex, 1u);
    }
    EXPECT_EQ(out[3].edges[1], -1.0f);
    EXPECT_EQ(out[3].edges[3], 4.0f);

    // Without an edge on its first side, the cluster falls back to the triangle index.
    mesh.edges.clear();
    writeFillVertices(mesh, out);
    EXPECT_EQ(out[3].edges[3], 1.0f);
}
