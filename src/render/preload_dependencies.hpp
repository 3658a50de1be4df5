#pragma once

// What the playback preload of a sequence must have ready before the first frame: the assets the
// listed scenes use and their depth-contour layers, collected from the document alone, and the
// checks that turn a bad dependency into an error message before playback starts.

#include "assets/depth_sequence_runtime.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "document/project_records.hpp"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// One enabled depth-contour layer with an enabled hole, as a scene lists it.
struct PreloadDepthLayer {
    std::string layerId;
    std::string assetId;
    float rgbBackgroundCutoff = 0.0f; // the layer's stored cutoff: the key of its colour images
};

struct PreloadDependencies {
    std::set<std::string> assetIds;             // distinct and non-empty
    std::vector<PreloadDepthLayer> depthLayers; // every occurrence, in scene and layer order
    std::vector<std::string> depthLayerIds;     // distinct, in the order first met
};

// The one collector of a sequence's dependencies. Per listed scene (indices outside the scene list
// and disabled scenes add nothing): an enabled background's asset, a visible and enabled hand's
// four assets, the assets of enabled objects and enabled visual layers; enabled depth-contour
// layers with an enabled hole are depth layers too. Pure.
PreloadDependencies collectPreloadDependencies(const Project& project, const std::vector<int32_t>& order);

// The asset ids of collectPreloadDependencies.
std::set<std::string> collectPreloadAssetIds(const Project& project, const std::vector<int32_t>& order);

// Checks every collected asset: it must be in the project, enabled, have its source file (audio
// excepted) and, for mesh kinds, load into a drawable preview mesh through the cache. Throws a
// std::runtime_error naming the first failure. Only a source that is not there is missing: one the
// file system cannot answer for (a name too long for it) fails in its loader's words. Returns the
// checked ids.
std::set<std::string> checkPreloadDependencies(const Project& project, const std::filesystem::path& projectDirectory,
                                               const std::vector<int32_t>& order, PreviewMeshCache& meshCache);

// The asset of a collected id. Throws "Preload dependency is missing from project: " + id, or
// "Preload dependency is disabled: " + the asset's name.
const AssetRecord& requirePreloadAsset(const Project& project, const std::string& assetId);

// The depth-sequence asset of a depth layer. Throws "Depth sequence preload dependency is invalid: "
// + the layer's asset id when it is missing, disabled or of another kind.
const AssetRecord& requireDepthSequenceAsset(const Project& project, const PreloadDepthLayer& layer);

// Whether the renderer's preload can use a mesh asset's preview mesh. Throws "Cannot preload mesh
// asset '" + name + "': " and "mesh cache returned null" or the mesh's status text. True when its
// edge and fill streams must be uploaded, false when nothing is needed (a traced picture).
bool preloadMeshNeedsUpload(const AssetRecord& asset, const PreviewMesh* mesh);
// "Cannot preload mesh asset '" + name + "': " + reason.
std::string preloadMeshFailure(const AssetRecord& asset, std::string_view reason);

// What preloading one depth sequence holds, counted against the load budget before any of it is made:
// its resident frames (depthSequenceResidentBytes) with an RGBA8 texture of every frame's depth field;
// and, for a sequence with colour, an RGBA8 texture of every frame's colour image per distinct cutoff
// of the layers showing it. A texture counts twice: its image, and the staging copy its upload keeps
// until the preload's frame is done.
uint64_t depthPreloadSequenceBytes(const DepthSequenceExtent& extent);
uint64_t depthPreloadColorBytes(const DepthSequenceExtent& extent);
// "Cannot preload depth sequence asset '" + name + "': the preload's depth sequences need " + total
// (megabytes of 1,000,000 bytes, rounded up) + " MB of memory with it, more than the load budget of "
// + budget (rounded down) + " MB".
std::string depthPreloadBudgetFailure(const AssetRecord& asset, uint64_t totalBytes, uint64_t budgetBytes);

} // namespace kavro_engine
