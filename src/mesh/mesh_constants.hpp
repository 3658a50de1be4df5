#pragma once

// Fixed numbers of the mesh record and its finishing (unit box, clusters, preview plane).

#include <cstdint>

namespace kavro_engine {

// Mesh finishing: the smallest extent a box side or a preview bound takes, cluster sizes.
inline constexpr float kMeshExtentFloor = 0.001f;
inline constexpr int kMaxTrianglesPerCluster = 64;
inline constexpr int kTrianglesPerClusterDivisor = 8;
inline constexpr int kMaxEdgeGridCells = 64;
inline constexpr int kEdgesPerGridCellDivisor = 16;
// Edges that are the side of no triangle are grouped in runs of this many.
inline constexpr uint32_t kLooseEdgesPerCluster = 6;
// Grid columns never exceed this, whatever the drawing's aspect ratio (keeps the cast defined).
inline constexpr int kMaxEdgeGridColumns = 1 << 16;
inline constexpr float kHalfPi = 1.5707964f;

} // namespace kavro_engine
