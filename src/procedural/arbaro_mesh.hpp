#pragma once

// Turns a grown tree skeleton into polygons: cross-section rings joined by quads with tip fans for
// the stems, disc or sphere leaves, and then the PreviewMesh with its three materials, per-stem
// clusters and one semantic group per stem.

#include "mesh/preview_mesh.hpp"
#include "procedural/arbaro_growth.hpp"
#include "procedural/procedural_generator.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kavro_engine {

struct TreePolygonFace {
    int32_t cornerCount = 3;          // 3 or 4; a triangle repeats its third index in the fourth
    std::array<int64_t, 4> corners{}; // vertex indices; may point outside the list (see the ring joins)
    int32_t stem = 0;
};

// Intermediate polygons of one generation. Vertices are stored with the tree's Z up turned to Y up:
// a tree point (x, y, z) is stored as (x, z, y).
struct TreePolygonMesh {
    std::vector<Vec3> vertices;
    std::vector<TreePolygonFace> faces;
    int64_t firstLeafFace = -1; // face count when the first leaf was emitted
    int32_t leafCount = 0;
    int32_t currentStem = 0;
};

struct TreeStemRecord {
    ArbaroTransform transform;
    int32_t parentIndex = -1; // -1 for a trunk
};

// Asked between stems and inside the long loops; true stops the pass.
using TreeCancelCheck = std::function<bool()>;

// Stem pass: numbers the stems depth first (children, then clones), writes their records and emits
// their rings. False when cancelled.
bool emitTreeStems(ArbaroTree& tree, TreePolygonMesh& mesh, std::vector<TreeStemRecord>& stems,
                   const TreeCancelCheck& cancelled);

// Largest number of ancestors of any stem, following at most 16 parent links.
int32_t computeTreeDepth(const std::vector<TreeStemRecord>& stems);

// Leaf pass: the same traversal, emitting every stem's leaves after its children and clones.
bool emitTreeLeaves(const ArbaroTree& tree, TreePolygonMesh& mesh, const TreeCancelCheck& cancelled);

// Disc leaves: the number of triangles N read from a shape name (6 unless it is "disc" followed by
// a number), never below 1.
int32_t discLeafTriangleCount(std::string_view leafShape);

// Builds the preview mesh: axis change, materials, triangles, de-duplicated edges, triangle edges and
// bounds. False when cancelled.
bool buildTreePreviewMesh(const TreePolygonMesh& polygons, PreviewMesh& mesh, const TreeCancelCheck& cancelled);

// One group per stem record, with the mesh's edges and triangles sorted into them by cluster.
std::vector<SemanticGroup> buildTreeSemanticGroups(const PreviewMesh& mesh, const std::vector<TreeStemRecord>& stems);

} // namespace kavro_engine
