#pragma once

// What the playback preload of a sequence must have ready before the first frame: the assets the
// listed scenes use and their depth-contour layers, collected from the document alone, and the
// checks that turn a bad dependency into the preload's error message.

#include "document/asset_records.hpp"
#include "mesh/preview_mesh.hpp"

#include <string>
#include <vector>

namespace kavro_engine {

struct Project;

// One enabled depth-contour layer with an enabled hole, as a scene lists it.
struct PreloadDepthLayer {
    std::string layerId;
    std::string assetId;
    float rgbBackgroundCutoff = 0.0f; // the layer's stored cutoff: the key of its colour images
};

struct PreloadDependencies {
    std::vector<std::string> assetIds;          // distinct, non-empty, in the order first met
    std::vector<PreloadDepthLayer> depthLayers; // every occurrence, in scene and layer order
    std::vector<std::string> depthLayerIds;     // distinct, in the order first met
};

// Gathers the dependencies of the listed scenes; indices outside the scene list and disabled
// scenes contribute nothing. Per scene: the enabled background's asset, the hand's four assets
// while the hand is enabled and visible, every enabled object's asset and every enabled layer's.
PreloadDependencies collectPreloadDependencies(const Project& project, const std::vector<int>& sceneIndices);

// The asset of a collected id. Throws "Preload dependency is missing from project: " + id, or
// "Preload dependency is disabled: " + the asset's name.
const AssetRecord& requirePreloadAsset(const Project& project, const std::string& assetId);

// The depth-sequence asset of a depth layer. Throws "Depth sequence preload dependency is invalid: "
// + the layer's asset id when it is missing, disabled or of another kind.
const AssetRecord& requireDepthSequenceAsset(const Project& project, const PreloadDepthLayer& layer);

// Whether a mesh asset's preview mesh is something the preload can use. Throws "Cannot preload mesh
// asset '" + name + "': " and "mesh cache returned null" or the mesh's status text. True when its
// edge and fill streams must be uploaded, false when nothing is needed (a traced picture).
bool preloadMeshNeedsUpload(const AssetRecord& asset, const PreviewMesh* mesh);

} // namespace kavro_engine
