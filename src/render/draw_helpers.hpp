#pragma once

// Small functions the renderer's drawing code shares: the depth scale of a mesh view, the outline
// material test and the hash behind every reproducible wobble.

#include "document/value_types.hpp"
#include "mesh/preview_mesh.hpp"

#include <cstdint>

namespace kavro_engine {

// Depth factor that brings the deepest vertex of the rotated, scaled mesh to 0.45; in
// [0.0001, 0.99], and 0.99 for a mesh without vertices or depth.
float previewDepthScale(const PreviewMesh& mesh, const Vec3& rotation, float ySign, const Vec3& scale, float centerZ);

// True when the material exists and its name contains "outline" in any ASCII letter case.
bool isOutlineMaterial(const PreviewMesh& mesh, uint32_t materialIndex);

// The lowbias32 integer hash mapped to [-1, 1].
float lowbias32Signed(uint32_t x);

} // namespace kavro_engine
