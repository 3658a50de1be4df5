// EditorApp::Runtime's collection of finished procedural jobs, once per frame: each result is tried as
// the draft's preview, a preset's preview, then an asset generation; a result that none of them
// expects any more (replaced, invalidated, closed) is dropped without trace.

#include "assets/mesh_orientation.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/authoring_constants.hpp"
#include "editor/previews/mesh_thumbnail.hpp"
#include "editor/previews/preset_previews.hpp"
#include "editor/procedural/procedural_generation_tracker.hpp"
#include "editor/procedural/procedural_workflow.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime.hpp"
#include "platform/heap_block.hpp"
#include "procedural/procedural_constants.hpp"
#include "procedural/procedural_mesh_cache.hpp"
#include "render/thumbnail_request.hpp"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace kavro_engine {

namespace {

// Size of the picture drawn on the CPU when the GPU request is not accepted; the GPU request
// itself is given no size.
constexpr int kCpuPreviewPictureWidth = 1024;
constexpr int kCpuPreviewPictureHeight = 768;
constexpr std::string_view kDraftThumbnailFailedLog = "Could not write procedural draft preview thumbnail: ";
constexpr std::string_view kPresetThumbnailSyncFailedLog = "Could not synchronize preset preview thumbnail: ";
constexpr std::string_view kPresetThumbnailFailedLog = "Could not write preset preview thumbnail: ";
constexpr std::string_view kGenerationCancelledLog = "Procedural generation cancelled: ";
constexpr std::string_view kGenerationFailedLog = "Procedural generation failed: ";
constexpr std::string_view kGenerationFailedSeparator = " | ";
constexpr std::string_view kPreviewCacheNotSavedLog = "Procedural preview cache was not saved: ";
constexpr std::string_view kPreviewGeneratedLog = "Procedural preview generated: ";

} // namespace

// Hands each finished job to the collectors in turn. The draft and preset collectors return true
// for a job that was theirs even if it failed, so a failed preview never reaches the asset
// collector.
void EditorApp::Runtime::pollProceduralResults()
{
    std::vector<ProceduralJobResult> finished = generationTracker->takeCompleted();
    // Most frames have nothing finished, and leaving here spares them the heap call below.
    if (finished.empty()) return;
    for (ProceduralJobResult& completed : finished) {
        if (collectDraftResult(completed)) continue;
        if (collectPresetResult(completed)) continue;
        collectAssetResult(completed);
    }
    // A generated mesh is large, and what was not kept of it has just been freed.
    finished.clear();
    returnFreeHeapToSystem();
}

// Asks the GPU first and draws on the CPU only if that request is refused. Rendering means the
// file is still to come, Written that it is there now, so callers must not read the file after
// Rendering.
EditorApp::Runtime::PreviewPicture EditorApp::Runtime::makePreviewPicture(const std::string& requestKey,
                                                                          const PreviewMesh& mesh,
                                                                          const std::filesystem::path& output,
                                                                          bool flipY)
{
    const bool edges = document.project.settings.previewEdges;
    const std::vector<std::filesystem::path>& keep = listedProjectFiles();
    if (requestGpuThumbnail({.key = requestKey, .output = output, .flipY = flipY, .edges = edges, .keep = keep}, mesh))
        return PreviewPicture::Rendering;
    if (renderMeshThumbnail(mesh, output, flipY, kCpuPreviewPictureWidth, kCpuPreviewPictureHeight, edges, keep)) {
        return PreviewPicture::Written;
    }
    return PreviewPicture::Failed;
}

// Returns whether the job was the draft's, not whether it succeeded; false passes it on to the
// next collector.
bool EditorApp::Runtime::collectDraftResult(const ProceduralJobResult& completed)
{
    if (!generationTracker->finishDraftJob(completed)) return false;
    const ProceduralGenerationResult& result = completed.result;
    // A failed preview keeps the last good one on screen, outdated as it was.
    if (!result.succeeded()) return true;

    // Without an open draft there is no generator to ask, and the picture is not flipped.
    const bool flipY = draftDefinition && generatorMeshIsYDown(draftDefinition->generatorId);
    const std::filesystem::path picture = draftPreviewPicturePath(projectDirectory(), completed.generationKey);
    if (makePreviewPicture(std::string(kDraftPreviewKeyPrefix) + completed.generationKey, result.mesh, picture,
                           flipY) == PreviewPicture::Failed) {
        appendLog(LogSeverity::Warning, std::string(kDraftThumbnailFailedLog) + picture.string());
    } else {
        // The path is set even while the GPU is still rendering; draftPreviewTexture checks that
        // the file exists before asking for a texture. Zeroing the texture stops that method from
        // returning the previous picture's.
        draftPreviewPath = picture;
        draftTexture = 0;
        draftTextureRequested = true;
    }

    if (!draftPresetPath.empty()) {
        // The source preset is shown with the draft's mesh from now on.
        const std::string key = presetKey(draftPresetPath);
        const std::filesystem::path target = presetPreviewThumbnailPath(draftPresetPath);
        const PreviewPicture written =
            makePreviewPicture(std::string(kPresetPreviewKeyPrefix) + key, result.mesh, target, flipY);
        // Reloaded only when the file is already written. A picture still rendering gets neither a
        // reload nor a warning here.
        if (written == PreviewPicture::Written) {
            reloadPresetPreviewTexture(presetPreviews, key);
        } else if (written == PreviewPicture::Failed) {
            appendLog(LogSeverity::Warning, std::string(kPresetThumbnailSyncFailedLog) + target.string());
        }
    }
    // The Vulkan preview slot may point at the mesh of the result being replaced.
    dropPendingVulkanAssetPreview();
    // Copied, since the finished job is read-only here. draftPreview hands out a pointer to this
    // mesh, which is why the preview slot is emptied before the assignment.
    draftResult = result;
    draftPreviewOutdated = false;
    return true;
}

// Takes the job as writable, unlike the other two collectors, because the result is trimmed and
// then moved into the preset's entry. True again means only that the job was a preset's.
bool EditorApp::Runtime::collectPresetResult(ProceduralJobResult& completed)
{
    const std::optional<std::string> presetKeyText = generationTracker->finishPresetPreviewJob(completed);
    if (!presetKeyText) return false;
    const std::string& key = *presetKeyText;
    ProceduralGenerationResult& result = completed.result;
    // A failed job is used up here without a picture or a stored result.
    if (!result.succeeded()) return true;

    const std::filesystem::path presetPath = pathFromUtf8(key);
    const std::filesystem::path picture = presetPreviewThumbnailPath(presetPath);
    const PresetPreviewEntry* entry = findPresetPreview(presetPreviews, key);
    // An entry that is missing or has no definition counts as not flipped.
    const bool flipY = entry && entry->definition && generatorMeshIsYDown(entry->definition->generatorId);
    if (makePreviewPicture(std::string(kPresetPreviewKeyPrefix) + key, result.mesh, picture, flipY) ==
        PreviewPicture::Failed) {
        appendLog(LogSeverity::Warning, std::string(kPresetThumbnailFailedLog) + picture.string());
    } else {
        reloadPresetPreviewTexture(presetPreviews, key);
    }
    // A preview shows only the mesh: the stem groups, as large as the mesh's own index lists, go.
    result.semanticGroups = {};
    // The move comes last because the picture above is made from the same mesh.
    storePresetPreviewResult(presetPreviews, key, std::move(result));
    return true;
}

// Ends an asset's job in one of three ways. Cancelled and failed jobs are only logged, leaving the
// asset pending and its previous mesh in place. A successful one clears the mark, keeps the mesh
// for the cache file and then replaces the mesh on show.
void EditorApp::Runtime::collectAssetResult(const ProceduralJobResult& completed)
{
    const std::optional<std::string> finishedAsset = generationTracker->finishAssetJob(completed);
    if (!finishedAsset) return;
    const std::string& assetId = *finishedAsset;
    const ProceduralGenerationResult& result = completed.result;
    // Checked before success, so that a cancellation is logged as a warning and not as a failure.
    if (result.cancelled) {
        appendLog(LogSeverity::Warning, std::string(kGenerationCancelledLog) + assetId);
        return;
    }
    if (!result.succeeded()) {
        appendLog(LogSeverity::Error,
                  std::string(kGenerationFailedLog) + assetId + std::string(kGenerationFailedSeparator) + result.error);
        return;
    }
    pendingProceduralAssets.erase(assetId);
    // A cache file that cannot be written costs only a warning inside this call; the new mesh is
    // still shown.
    storeGeneratedMesh(assetId, result);
    // The previous mesh of the asset is about to be freed.
    dropPendingVulkanAssetPreview();
    previewMeshCache.store(assetId, result.mesh);
    // Pictures made from the old mesh no longer fit the asset once the new one is stored.
    forgetRegeneratedAssetPreview(assetId);
    appendLog(LogSeverity::Info, std::string(kPreviewGeneratedLog) + assetId);
}

// The mesh cache file of a saved definition now, of an unsaved one at the next project save. Only a
// file inside the project is written.
void EditorApp::Runtime::storeGeneratedMesh(const std::string& assetId, const ProceduralGenerationResult& result)
{
    // An unsaved definition has its result held in memory. If the asset is generated twice before
    // a save, the second result replaces the first, so only the latest is kept.
    if (hasProceduralDefinition(assetId)) {
        pendingMeshCaches[assetId] = result;
        return;
    }
    try {
        const auto& assets = document.project.assets;
        const auto asset =
            std::find_if(assets.begin(), assets.end(), [&](const AssetRecord& record) { return record.id == assetId; });
        // The asset may have left the project, and then there is no definition to take a cache
        // path from.
        if (asset == assets.end()) return;
        const ProceduralAssetDefinition definition = proceduralDefinition(*asset);
        ProceduralAssetSerializer::saveMeshCache(
            result, projectMeshCacheWriteFile(definition, document.project, document.projectPath, assetId),
            projectDirectory(), listedProjectFiles());
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Warning, std::string(kPreviewCacheNotSavedLog) + error.what());
    }
}

// Puts the mesh from the asset's cache file on show without generating. Every failure, exceptions
// included, returns false without a log line, because callers such as ensureProceduralMesh answer
// it by queueing a generation.
bool EditorApp::Runtime::loadCachedProceduralMesh(AssetRecord& asset)
{
    // A pending asset's file may hold the mesh of an earlier definition, so it is not even opened.
    if (pendingProceduralAssets.contains(asset.id)) return false;
    try {
        const ProceduralAssetDefinition definition = proceduralDefinition(asset);
        if (asset.generatorId.empty()) asset.generatorId = definition.generatorId;
        const std::shared_ptr<ProceduralGenerator> generator = generatorRegistry.find(definition.generatorId);
        if (!generator) return false;
        // A cache made by another generator version is stale.
        if (generator->descriptor().version != definition.generatorVersion) return false;
        const ProceduralGenerationResult result = ProceduralAssetSerializer::loadMeshCache(
            projectMeshCacheFile(definition, projectDirectory(), asset.id), ProjectFolder(projectDirectory()));
        if (!result.succeeded()) return false;
        // Emptied only once the load has succeeded, just before the store replaces the mesh the
        // preview slot may point at.
        dropPendingVulkanAssetPreview();
        previewMeshCache.store(asset.id, result.mesh);
    } catch (const std::exception&) {
        return false;
    }
    // Reached only with a mesh in place, so a failed load leaves the asset's earlier generation
    // state as it was.
    generationTracker->setAssetState(asset.id, cachedGenerationState());
    return true;
}

} // namespace kavro_engine
