// EditorApp::Runtime's derived data below the project's "cache" folder: counting and clearing the
// preview pictures and mesh caches, writing the meshes held back until their definitions are saved,
// and exporting a cached mesh as OBJ. Every mesh-cache file read or written lies inside the project.

#include "document/document_constants.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/authoring_constants.hpp"
#include "editor/core/runtime.hpp"
#include "editor/previews/asset_preview_service.hpp"
#include "editor/previews/preset_previews.hpp"
#include "editor/procedural/procedural_files.hpp"
#include "editor/procedural/procedural_generation_tracker.hpp"
#include "procedural/procedural_mesh_cache.hpp"

#include <exception>
#include <string>
#include <system_error>
#include <vector>

namespace kavro_engine {

namespace {

// Clearing works on disk folders and on the in-memory state that refers to their contents in the
// same call. The mesh path then queues the project's procedural assets for regeneration, while the
// picture path empties textures, requests and preview results and marks the draft preview as
// outdated. Exporting starts no generation: it loads a mesh that is already cached and writes it
// below the assets folder, or logs that nothing is ready. Paths that could lead outside the
// project through a link are checked before anything below them is removed.
constexpr const char* kGeneratedExportFolder = "generated"; // below "assets"
constexpr const char* kPngCachesCleared = "PNG preview caches cleared";
constexpr const char* kMeshCachesClearFailedPrefix = "Cannot clear procedural mesh caches: ";
constexpr const char* kMeshCachesCleared = "Procedural mesh caches cleared; regeneration started";
constexpr const char* kObjNotReadyPrefix = "Cannot export procedural OBJ before generation is ready: ";
constexpr const char* kObjExportFailedPrefix = "Procedural OBJ export failed: ";
constexpr const char* kObjExportedPrefix = "Procedural OBJ exported: ";

} // namespace

CacheStatistics EditorApp::Runtime::collectCacheStatistics() const
{
    return cacheStatistics(projectDirectory());
}

// MeshCaches is handled in a branch that returns on its own; any other kind falls through to the
// picture path below it.
void EditorApp::Runtime::clearDerivedCaches(DerivedCacheKind kind)
{
    const std::filesystem::path cache = projectCacheFolder(projectDirectory());
    if (kind == DerivedCacheKind::MeshCaches) {
        // A "cache" folder that links elsewhere is not emptied: the files there are someone else's.
        if (!isRealPathInsideFolder(cache / kProceduralCacheSubfolder, projectDirectory())) {
            appendLog(LogSeverity::Error, std::string(kMeshCachesClearFailedPrefix) +
                                              std::string(kPathLeavesFolderPrefix) +
                                              pathToUtf8(cache / kProceduralCacheSubfolder));
            return;
        }
        // With the error code, file system failures are reported here rather than thrown. A
        // failure returns before the in-memory caches are touched, so nothing is queued, even if
        // part of the folder is already gone. A folder that does not exist counts as success.
        std::error_code error;
        std::filesystem::remove_all(cache / kProceduralCacheSubfolder, error);
        if (error) {
            appendLog(LogSeverity::Error, std::string(kMeshCachesClearFailedPrefix) + error.message());
            return;
        }
        // Held-back meshes belong to the cache being emptied; kept, they could still be written
        // into it later.
        pendingMeshCaches.clear();
        for (AssetRecord& asset : document.project.assets) {
            if (asset.type != AssetKind::Procedural || document.missingAssetIds.contains(asset.id)) continue;
            // The old preview mesh is dropped before the asset is queued, so the preview does not
            // go on serving it.
            previewMeshCache.invalidateAsset(asset.id);
            queueProceduralAsset(asset, true);
        }
        appendLog(LogSeverity::Info, kMeshCachesCleared);
        return;
    }

    assetPreviews.clear();
    generationTracker->dropDraftJob();
    generationTracker->clearPresetPreviews();
    clearPresetPreviews(presetPreviews);
    for (const char* folder : kPreviewCacheFolders) {
        // Each folder is checked on its own: one that leads outside the project is logged and
        // skipped, and the loop goes on with the others, unlike the mesh branch, which gives up.
        if (!isRealPathInsideFolder(cache / folder, projectDirectory())) {
            appendLog(LogSeverity::Error, std::string(kPathLeavesFolderPrefix) + pathToUtf8(cache / folder));
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(cache / folder, ignored);
    }
    assetThumbnailTextures.clear();
    requestedAssetThumbnails.clear();
    draftTexture = 0;
    draftTextureRequested = false;
    draftPreviewPath.clear();
    // The Vulkan preview slot may point at a preset's or the draft's mesh dropped here.
    dropPendingVulkanAssetPreview();
    // The preview slot is dropped first because it may still refer to this result's mesh.
    draftResult.reset();
    draftPreviewOutdated = true;
    appendLog(LogSeverity::Info, kPngCachesCleared);
}

// An id without a procedural asset returns without a log entry. From there on, exceptions end in
// the log instead of reaching the caller.
void EditorApp::Runtime::exportProceduralObj(const std::string& assetId)
{
    const AssetRecord* asset = findProceduralAsset(document.project, assetId);
    if (!asset) return;
    try {
        const std::filesystem::path root = projectDirectory();
        const ProceduralAssetDefinition definition = proceduralDefinition(*asset);
        ProceduralGenerationResult result;
        // The inner try separates two outcomes: a cache that cannot be loaded is reported as not
        // ready, while an exception from any other step reaches the outer handler and is reported
        // as a failed export.
        try {
            result = ProceduralAssetSerializer::loadMeshCache(projectMeshCacheFile(definition, root, assetId),
                                                              ProjectFolder(root));
        } catch (const std::exception&) {
            // A cache path outside the project is never read: nothing usable is cached.
            result.cancelled = true;
        }
        if (!result.succeeded()) {
            appendLog(LogSeverity::Error, std::string(kObjNotReadyPrefix) + asset->name);
            return;
        }
        const std::filesystem::path target =
            projectAssetsFolder(root) / kGeneratedExportFolder / proceduralObjFileName(asset->name, asset->id);
        ProceduralAssetSerializer::exportObj(result, target, root, listedProjectFiles());
        appendLog(LogSeverity::Info, std::string(kObjExportedPrefix) + pathToUtf8(target));
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string(kObjExportFailedPrefix) + error.what());
    }
}

} // namespace kavro_engine
