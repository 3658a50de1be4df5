#pragma once

// Fixed numbers of the mesh record and its finishing (unit box, clusters, preview plane).

#include "document/document_constants.hpp"

#include <cstddef>
#include <cstdint>

namespace kavro_engine {

// Mesh finishing: the smallest extent a box side or a preview bound takes, cluster sizes.
inline constexpr float kMeshExtentFloor = 0.001f;
inline constexpr int kMaxTrianglesPerCluster = 64;
// Grid columns never exceed this, whatever the drawing's aspect ratio (keeps the cast defined).
inline constexpr int kMaxEdgeGridColumns = 1 << 16;

// Edge-list builder: the longest chain of edges one vertex heads before they move to a hash set.
inline constexpr std::size_t kEdgeChainLimit = 32;

// The most vertices one generated or loaded mesh may have: a tree whose estimate passes it is refused
// before it is grown (a few hundred bytes per vertex go to the mesh, its cache and its GPU copy).
inline constexpr std::size_t kMeshVertexBudget = 2'000'000;

// The most heap one load of a file may take on its thread (LoadBudgetScope): a model, drawing,
// picture, mesh cache or depth frame, with everything its reader builds on the way. Some 500 bytes per
// vertex of the budget: a model at the vertex budget, with the reader's own lists beside the mesh,
// fits; a file whose shape makes its reader build far more than its geometry does not.
inline constexpr std::uint64_t kLoadBytesPerBudgetVertex = 500;
inline constexpr std::uint64_t kLoadMemoryBudget = kProjectFileLoadBudget;
static_assert(kLoadMemoryBudget == kMeshVertexBudget * kLoadBytesPerBudgetVertex,
              "the load budget holds a model at the vertex budget");

} // namespace kavro_engine
