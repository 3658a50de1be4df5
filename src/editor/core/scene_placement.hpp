#pragma once

// Pure sizes of newly placed things: the scale at which a mesh fills a fixed share of the frame, and
// the length of a depth-sequence layer.

#include "mesh/preview_mesh.hpp"

#include <cstdint>

namespace kavro_engine {

// 1 without a usable mesh (none, a status text, or neither geometry nor raster pixels).
float defaultPlacementScale(const PreviewMesh* mesh, int32_t projectWidth, int32_t projectHeight);

// frameCount / fps seconds, at least 0.001; fps of 0 or less gives 0.001 too.
float depthLayerDurationSeconds(uint32_t frameCount, float fps);

} // namespace kavro_engine
