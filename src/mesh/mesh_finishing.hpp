#pragma once

// Finishing steps that bring a loaded PreviewMesh into the form the renderer expects: vertices in a
// unit box, triangle and edge clusters, the per-triangle edge table and the preview plane. The steps
// themselves are members of PreviewMesh (normalizeToUnitBox, buildClusters, buildTriangleClusters,
// buildEdgeGridClusters, updatePreviewPlane, updatePolylineBounds); this header adds their helpers.

#include "mesh/preview_mesh.hpp"

#include <cstdint>

namespace kavro_engine {

// One key for the side (a, b) in either direction: larger index high, smaller index low.
inline uint64_t edgeKey(uint32_t a, uint32_t b)
{
    const uint64_t low = a < b ? a : b;
    const uint64_t high = a < b ? b : a;
    return (high << 32) | low;
}

} // namespace kavro_engine
