#pragma once

// The asset and preview mesh behind each object snapshot of a draw, looked up once per draw and
// shared by the tip search, the strokes and the hand.

#include "animation/draw_profile_resolution.hpp"
#include "animation/scene_evaluation_records.hpp"
#include "document/asset_records.hpp"
#include "mesh/preview_mesh.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace kavro_engine {

struct Project;

// Finds an asset's preview mesh (the draw binds the preview-mesh cache); null when there is none.
using MeshLookup = std::function<const PreviewMesh*(const AssetRecord&)>;

struct ObjectGeometry {
    const AssetRecord* asset = nullptr; // null: no enabled asset, the object is skipped
    const PreviewMesh* mesh = nullptr;  // null: no usable mesh, the object is skipped
    float ySign = 1.0f;                 // -1 for assets whose mesh is y-down
};

// A traced raster picture: raster pixels and at least one polyline. Its segments are stroked on
// the CPU instead of being drawn as a mesh.
bool isRasterTrace(const PreviewMesh& mesh);

// One entry per object snapshot, in order. An object gets its asset and mesh only when it is
// visible, its asset exists and is enabled, and its mesh is drawable.
std::vector<ObjectGeometry> resolveObjectGeometry(const Project& project, const SceneEvaluation& evaluation,
                                                  const MeshLookup& lookup);
// The same into a list kept by the caller.
void resolveObjectGeometryInto(std::vector<ObjectGeometry>& result, const Project& project,
                               const SceneEvaluation& evaluation, const MeshLookup& lookup);

} // namespace kavro_engine
