// Edge and fill vertex streams of a PreviewMesh.

#include "render/mesh_streams.hpp"

#include "render/render_constants.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <unordered_map>

namespace kavro_engine {
namespace {

// Fill colour of triangles without a valid material (r, g, b, a), and the alpha factor of every fill.
constexpr float kDefaultFillColor[4] = {0.42f, 0.38f, 0.32f, 0.42f};
// Multiplies material alpha as well as the default: 0.42 becomes about 0.328.
constexpr float kFillAlphaFactor = 0.78f;
// Edge vertices of an edge whose vertex index is out of range sit past the end of the drawing.
constexpr float kInvalidEdgePlacement = 2.0f;
// Lower bound for the divisor when an edge is normalised, so an edge with coinciding ends does not
// divide by zero.
constexpr float kMinEdgeLength = 0.0001f;

// Gives an edge the same key in both directions by putting the larger index in the high half: (3,
// 7) and (7, 3) both become 7 << 32 | 3. The indices are widened to 64 bits before the shift.
uint64_t vertexPairKey(uint32_t a, uint32_t b)
{
    const uint64_t high = std::max(a, b);
    const uint64_t low = std::min(a, b);
    return (high << 32u) | low;
}

// Maps any negative index to kNoMeshEdge. There is no upper check here, so readers of the table
// compare entries with the size of the array they index.
uint32_t edgeRowEntry(int32_t index)
{
    return index < 0 ? kNoMeshEdge : static_cast<uint32_t>(index);
}

bool validVertex(const PreviewMesh& mesh, uint32_t index)
{
    return index < mesh.vertices.size();
}

// The defaults describe a triangle without a usable material: it is still drawn, from both sides,
// in the default colour.
struct FillMaterial {
    uint32_t index = kNoFillMaterial;
    Color4 color{kDefaultFillColor[0], kDefaultFillColor[1], kDefaultFillColor[2], kDefaultFillColor[3]};
    bool doubleSided = true;
    bool drawable = true;
};

// A missing entry, a negative index and an index past the material list all return the defaults.
FillMaterial triangleMaterial(const PreviewMesh& mesh, size_t triangle)
{
    FillMaterial result;
    if (triangle >= mesh.triangleMaterials.size()) return result;
    const int32_t m = mesh.triangleMaterials[triangle];
    if (m < 0 || static_cast<size_t>(m) >= mesh.materials.size()) return result;
    const PreviewMaterial& material = mesh.materials[static_cast<size_t>(m)];
    result.index = static_cast<uint32_t>(m);
    result.color = material.baseColor;
    result.doubleSided = material.doubleSided;
    result.drawable = material.filled;
    return result;
}

// Picks the cluster by falling back in order: the triangle's own entry, then that of its first
// edge, then the triangle's index. A first edge of kNoMeshEdge is meant to fail the size test like
// any index out of range.
float triangleCluster(const PreviewMesh& mesh, size_t triangle, uint32_t firstEdge)
{
    if (triangle < mesh.triangleClusters.size()) return static_cast<float>(mesh.triangleClusters[triangle]);
    if (firstEdge < mesh.edgeClusters.size()) return static_cast<float>(mesh.edgeClusters[firstEdge]);
    return static_cast<float>(triangle);
}

// Extends the last batch or opens a new one, and never looks further back, so vertex order is
// kept. At three vertices per triangle, materials A, A, B, A give three batches starting at
// vertices 0, 6 and 9. Triangles must therefore arrive in stream order.
void appendToBatches(std::vector<FillBatch>& batches, const FillMaterial& material, uint64_t firstVertex)
{
    if (!batches.empty()) {
        FillBatch& last = batches.back();
        if (last.materialIndex == material.index && last.doubleSided == material.doubleSided &&
            last.drawable == material.drawable) {
            last.vertexCount += kFillVerticesPerTriangle;
            return;
        }
    }
    batches.push_back({material.index, firstVertex, kFillVerticesPerTriangle, material.doubleSided, material.drawable});
}

// A missing edge travels in the float stream as -1, which no real index can equal.
float edgeIndexAsFloat(uint32_t index)
{
    return index == kNoMeshEdge ? -1.0f : static_cast<float>(index);
}

} // namespace

// Returns one row per triangle with the edges between corners 0-1, 1-2 and 2-0. The mesh's own
// table is used when it has a row for each triangle; otherwise the edges are looked up by their
// vertex pairs.
std::vector<TriangleEdgeRow> triangleEdgeTable(const PreviewMesh& mesh)
{
    std::vector<TriangleEdgeRow> table(mesh.triangles.size());
    if (mesh.triangleEdges.size() == mesh.triangles.size()) {
        for (size_t i = 0; i < table.size(); ++i) {
            const TriangleEdgeIndices& row = mesh.triangleEdges[i];
            table[i] = {edgeRowEntry(row[0]), edgeRowEntry(row[1]), edgeRowEntry(row[2])};
        }
        return table;
    }
    // If two edges join the same vertices, the later one overwrites the earlier, so lookups return
    // the higher index.
    std::unordered_map<uint64_t, uint32_t> edgeByPair;
    edgeByPair.reserve(mesh.edges.size());
    for (size_t i = 0; i < mesh.edges.size(); ++i)
        edgeByPair[vertexPairKey(mesh.edges[i][0], mesh.edges[i][1])] = static_cast<uint32_t>(i);
    auto lookup = [&edgeByPair](uint32_t a, uint32_t b) {
        const auto found = edgeByPair.find(vertexPairKey(a, b));
        return found == edgeByPair.end() ? kNoMeshEdge : found->second;
    };
    for (size_t i = 0; i < table.size(); ++i) {
        const MeshTriangle& t = mesh.triangles[i];
        table[i] = {lookup(t[0], t[1]), lookup(t[1], t[2]), lookup(t[2], t[0])};
    }
    return table;
}

// Gives each edge the fraction at which it is revealed, raised so that it is no earlier than the
// last edge of any triangle using it. With 4 edges and a row of 0, 1 and 3, the own values 0.25,
// 0.5 and 1 all become 1.
std::vector<float> edgeRevealOrder(const PreviewMesh& mesh, const std::vector<TriangleEdgeRow>& table)
{
    const size_t edgeCount = mesh.edges.size();
    const float n = static_cast<float>(std::max<size_t>(edgeCount, 1));
    std::vector<float> reveal(edgeCount);
    for (size_t i = 0; i < edgeCount; ++i)
        reveal[i] = static_cast<float>(i + 1) / n;
    for (const TriangleEdgeRow& row : table) {
        // Computed from the edges' own positions, not from values already raised, so a delay does
        // not spread from triangle to triangle and row order does not matter.
        float last = 0.0f;
        for (uint32_t index : row) {
            if (index < edgeCount) last = std::max(last, static_cast<float>(index + 1) / n);
        }
        for (uint32_t index : row) {
            if (index < edgeCount) reveal[index] = std::max(reveal[index], last);
        }
    }
    return reveal;
}

// Writes one quad per edge into storage the caller has sized; the size is checked by assert alone.
void writeEdgeVertices(const PreviewMesh& mesh, std::span<EdgeVertex> out)
{
    const size_t edgeCount = mesh.edges.size();
    assert(out.size() >= edgeCount * kEdgeVerticesPerEdge);
    const std::vector<float> reveal = edgeRevealOrder(mesh, triangleEdgeTable(mesh));
    const float n = static_cast<float>(std::max<size_t>(edgeCount, 1));
    // (along, side) of the quad's two triangles.
    static constexpr float kCorners[kEdgeVerticesPerEdge][2] = {{0, 1}, {0, -1}, {1, -1}, {0, 1}, {1, -1}, {1, 1}};

    for (size_t i = 0; i < edgeCount; ++i) {
        EdgeVertex* quad = &out[i * kEdgeVerticesPerEdge];
        const uint32_t a = mesh.edges[i][0];
        const uint32_t b = mesh.edges[i][1];
        // A bad edge still fills its whole quad, so edge i keeps its place at i *
        // kEdgeVerticesPerEdge and no old data remains in the span.
        if (!validVertex(mesh, a) || !validVertex(mesh, b)) {
            EdgeVertex placeholder;
            const float far = kInvalidEdgePlacement;
            placeholder.midpoint[0] = placeholder.midpoint[1] = placeholder.midpoint[2] = far;
            placeholder.start = far;
            placeholder.reveal = far;
            std::fill(quad, quad + kEdgeVerticesPerEdge, placeholder);
            continue;
        }
        const Vec3& p0 = mesh.vertices[a];
        const Vec3& p1 = mesh.vertices[b];
        const float dx = p1.x - p0.x;
        const float dy = p1.y - p0.y;
        const float dz = p1.z - p0.z;
        const float length = std::max(std::sqrt(dx * dx + dy * dy + dz * dz), kMinEdgeLength);
        EdgeVertex v;
        v.midpoint[0] = (p0.x + p1.x) * 0.5f;
        v.midpoint[1] = (p0.y + p1.y) * 0.5f;
        v.midpoint[2] = (p0.z + p1.z) * 0.5f;
        v.direction[0] = dx / length;
        v.direction[1] = dy / length;
        v.direction[2] = dz / length;
        // The fourth component carries half the length. Together with the midpoint and unit
        // direction it describes both ends of the edge.
        v.direction[3] = length * 0.5f;
        // The start is i / n, one step before the edge's own end at (i + 1) / n: edge 2 of 4
        // starts at 0.5.
        v.start = static_cast<float>(i) / n;
        v.cluster = i < mesh.edgeClusters.size() ? static_cast<float>(mesh.edgeClusters[i])
                                                 : static_cast<float>(i / kEdgesPerFallbackCluster);
        v.reveal = reveal[i];
        // All vertices of a quad share the edge data and differ just in along and side, which
        // select the corner.
        for (uint32_t k = 0; k < kEdgeVerticesPerEdge; ++k) {
            quad[k] = v;
            quad[k].along = kCorners[k][0];
            quad[k].side = kCorners[k][1];
        }
    }
}

// Writes the vertices in triangle order and returns the batches that cover them without gaps.
// Triangles with an unfilled material are written too, in batches marked as not drawable, so
// offsets depend on the triangle index alone.
std::vector<FillBatch> writeFillVertices(const PreviewMesh& mesh, std::span<FillVertex> out)
{
    const size_t triangleCount = mesh.triangles.size();
    assert(out.size() >= triangleCount * kFillVerticesPerTriangle);
    std::vector<FillBatch> batches;
    batches.reserve(triangleCount);
    const std::vector<TriangleEdgeRow> table = triangleEdgeTable(mesh);

    for (size_t i = 0; i < triangleCount; ++i) {
        const MeshTriangle& t = mesh.triangles[i];
        const TriangleEdgeRow& row = table[i];
        const FillMaterial material = triangleMaterial(mesh, i);
        const uint64_t firstVertex = i * kFillVerticesPerTriangle;
        appendToBatches(batches, material, firstVertex);

        const bool positionsValid = validVertex(mesh, t[0]) && validVertex(mesh, t[1]) && validVertex(mesh, t[2]);
        const float cluster = triangleCluster(mesh, i, row[0]);
        for (uint32_t k = 0; k < kFillVerticesPerTriangle; ++k) {
            FillVertex& v = out[firstVertex + k];
            // One bad index moves all three corners to the same default point, so the triangle has
            // no area but keeps its slots.
            const Vec3 p = positionsValid ? mesh.vertices[t[k]] : Vec3{};
            v.position[0] = p.x;
            v.position[1] = p.y;
            v.position[2] = p.z;
            v.edges[0] = edgeIndexAsFloat(row[0]);
            v.edges[1] = edgeIndexAsFloat(row[1]);
            v.edges[2] = edgeIndexAsFloat(row[2]);
            v.edges[3] = cluster;
            v.color[0] = material.color.r;
            v.color[1] = material.color.g;
            v.color[2] = material.color.b;
            v.color[3] = material.color.a * kFillAlphaFactor;
            // Triangles beyond the UV list get the default coordinates, so a mesh without UVs is
            // accepted.
            const Vec2 uv = i < mesh.triangleUvs.size() ? mesh.triangleUvs[i][k] : Vec2{};
            v.uv[0] = uv.x;
            v.uv[1] = uv.y;
            v.triangleIndex = static_cast<uint32_t>(i);
        }
    }
    return batches;
}

} // namespace kavro_engine
