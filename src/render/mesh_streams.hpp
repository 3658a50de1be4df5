#pragma once

// The non-indexed vertex streams the renderer draws a mesh from: six EdgeVertex per edge (one quad,
// revealed in edge order) and three FillVertex per triangle, cut into runs of one material. Pure:
// the writers fill memory the caller provides (a mapped GPU buffer or a plain vector).

#include "mesh/preview_mesh.hpp"
#include "render/vertex_formats.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kavro_engine {

// Per triangle, the edge index of its sides (a,b), (b,c), (c,a); kNoMeshEdge where a side is no edge.
using TriangleEdgeRow = std::array<uint32_t, 3>;

// A run of consecutive triangles drawn with one material and one sidedness.
struct FillBatch {
    uint32_t materialIndex = 0; // kNoFillMaterial when the triangles have no valid material
    uint64_t firstVertex = 0;
    uint64_t vertexCount = 0; // a multiple of 3
    bool doubleSided = true;
    bool drawable = true;
};

// The mesh's own triangleEdges when it has one row per triangle; otherwise rows derived from the
// edge list (a later duplicate of an edge wins).
std::vector<TriangleEdgeRow> triangleEdgeTable(const PreviewMesh& mesh);

// Drawing progress at which each edge is complete: (i + 1) / n, raised to the last edge of every
// triangle the edge borders.
std::vector<float> edgeRevealOrder(const PreviewMesh& mesh, const std::vector<TriangleEdgeRow>& table);

// Writes 6 x edges vertices. Edges with an out-of-range vertex index become degenerate vertices
// past the end of the drawing.
void writeEdgeVertices(const PreviewMesh& mesh, std::span<EdgeVertex> out);

// Writes 3 x triangles vertices and returns the material runs in triangle order.
std::vector<FillBatch> writeFillVertices(const PreviewMesh& mesh, std::span<FillVertex> out);

} // namespace kavro_engine
