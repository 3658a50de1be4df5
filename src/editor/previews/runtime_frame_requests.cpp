// The frame's steps for the inspector's asset preview and for thumbnail textures: asset thumbnails,
// preset and draft preview pictures become GUI textures here.

#include "document/utf8_path.hpp"
#include "editor/core/authoring_constants.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/core/runtime.hpp"
#include "editor/previews/pencil_calibration_editor.hpp"
#include "editor/previews/asset_preview_service.hpp"
#include "editor/previews/preset_previews.hpp"
#include "render/kavro_renderer.hpp"
#include "render/pencil_frame.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

namespace {

uint64_t guiTexture(const CachedTexture* texture)
{
    return texture ? reinterpret_cast<uint64_t>(texture->descriptorSet) : 0;
}

} // namespace

uint64_t EditorApp::Runtime::loadThumbnailTexture(const std::filesystem::path& file, VkCommandBuffer commandBuffer,
                                                  uint32_t frameSlot)
{
    const std::string key = pathToUtf8(file);
    if (unloadableThumbnails.find(key)) return 0;
    FileStampSet stamps = stampFiles({file});
    const uint64_t texture = guiTexture(renderer.presetThumbnailTexture(file, commandBuffer, frameSlot));
    if (texture == 0)
        unloadableThumbnails.keep(key, std::move(stamps), true);
    else
        unloadableThumbnails.forget(key);
    return texture;
}

// A requested preset picture that cannot be loaded yet stays requested, and is tried again once its file
// changes.
void EditorApp::Runtime::loadPendingPresetPreviewTextures(VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    for (const std::string& key : requestedPresetPreviewTextures(presetPreviews)) {
        const uint64_t texture =
            loadThumbnailTexture(presetPreviewThumbnailPath(pathFromUtf8(key)), commandBuffer, frameSlot);
        if (texture == 0) continue;
        setPresetPreviewTexture(presetPreviews, key, texture);
        thumbnailTextureLoaded(key);
    }
}

void EditorApp::Runtime::loadDraftPreviewTexture(VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    if (!draftTextureRequested || draftPreviewPath.empty()) return;
    const uint64_t texture = loadThumbnailTexture(draftPreviewPath, commandBuffer, frameSlot);
    if (texture == 0) return;
    draftTexture = texture;
    draftTextureRequested = false;
}

// Keys whose PNG is not there yet stay pending (and the file is looked at again once it changes); an asset that is
// gone, or whose id names no cache folder, is dropped.
void EditorApp::Runtime::loadPendingAssetThumbnailTextures(VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    const std::filesystem::path root = projectDirectory();
    for (auto it = requestedAssetThumbnails.begin(); it != requestedAssetThumbnails.end();) {
        const std::string& assetId = *it;
        const auto& assets = document.project.assets;
        const auto asset =
            std::find_if(assets.begin(), assets.end(), [&](const AssetRecord& record) { return record.id == assetId; });
        if (asset == assets.end()) {
            it = requestedAssetThumbnails.erase(it);
            continue;
        }
        uint64_t texture = 0;
        if (asset->type == AssetKind::Raster) {
            texture = guiTexture(renderer.assetTexture(*asset, root, commandBuffer, frameSlot));
        } else {
            const std::filesystem::path png = thumbnailPath(assetId, root, document.project.settings.previewEdges);
            if (png.empty()) {
                it = requestedAssetThumbnails.erase(it);
                continue;
            }
            texture = loadThumbnailTexture(png, commandBuffer, frameSlot);
        }
        if (texture == 0) {
            ++it;
            continue;
        }
        assetThumbnailTextures[assetId] = texture;
        thumbnailTextureLoaded(assetId);
        it = requestedAssetThumbnails.erase(it);
    }
}

// The thumbnail of the submitted pose is shown now: the widget's live view of the key may end.
void EditorApp::Runtime::thumbnailTextureLoaded(const std::string& key)
{
    const auto pose = ui.previewPoses.find(key);
    if (pose != ui.previewPoses.end()) endThumbnailWait(pose->second);
}

AssetPreviewVulkanRequest EditorApp::Runtime::framebufferAssetPreviewRequest(const ImDrawData& drawData) const
{
    AssetPreviewVulkanRequest request = *assetPreviewRequest;
    const ImVec2 scale = drawData.FramebufferScale;
    request.rectX = (request.rectX - drawData.DisplayPos.x) * scale.x;
    request.rectY = (request.rectY - drawData.DisplayPos.y) * scale.y;
    request.rectWidth *= scale.x;
    request.rectHeight *= scale.y;
    request.panX *= scale.x;
    request.panY *= scale.y;
    request.pickX *= scale.x;
    request.pickY *= scale.y;
    return request;
}

// The picked surface point becomes the pencil model's calibration point (as a fixed model-space
// position), and the preview moves on to place the next point; a pick that found no surface, or
// whose point cannot be resolved on the mesh, marks the pose as failed and changes nothing.
void EditorApp::Runtime::applyPreviewPick(const PreviewPick& pick)
{
    MeshPreviewPose& pose = ui.previewPose(pick.previewId);
    pose.pickPending = false;
    std::vector<AssetRecord>& assets = document.project.assets;
    const auto found = std::find_if(assets.begin(), assets.end(),
                                    [&](const AssetRecord& candidate) { return candidate.id == pick.previewId; });
    AssetRecord* asset = found != assets.end() ? &*found : nullptr;
    const PreviewMesh* mesh = asset ? previewMeshCache.getOrLoad(*asset, projectDirectory()) : nullptr;
    Vec3 position;
    const bool resolved = pick.result.valid && mesh && pick.pickSlot >= 0 && pick.pickSlot <= 2 &&
                          resolvePencilSurfacePoint(
                              *mesh, PencilSurfacePoint{pick.result.triangle, pick.result.barycentric, true}, position);
    if (!resolved) {
        pose.lastPickedPoint = -1;
        pose.pickFailed = true;
        return;
    }
    commitPendingUndoSnapshot();
    PencilCalibration& calibration = asset->pencilCalibration;
    PencilCalibrationPoint* points[3] = {&calibration.tip, &calibration.back, &calibration.up};
    const auto index = static_cast<std::size_t>(pick.pickSlot);
    calibration.enabled = false;
    *points[index] = PencilCalibrationPoint{position, true, PencilSurfacePoint{}};
    pose.lastPickedPoint = pick.pickSlot;
    pose.pickFailed = false;
    pose.nextCalibrationPoint = (pick.pickSlot + 1) % 3;
    // The point gizmo shows the picked point, and the next click places the next point.
    pose.pointSlots[index] = position;
    pose.pointSlotLoaded[index] = true;
    pose.lastFixedPoint = pick.pickSlot;
    pose.calibrationPoint = pose.nextCalibrationPoint;
    loadCalibrationSlot(*mesh, calibration, pose, pose.calibrationPoint);
    markProjectChanged(kPencilCalibrationChanged, false);
}

// A thumbnail written this frame: its pose learns which revision it shows (the requester passed the
// revision as the context word) and the asset's texture loads again. Preset keys are the preset
// previews' to refresh.
void EditorApp::Runtime::refreshFinishedThumbnail(const std::string& key, void* requestContext)
{
    const bool presetPicture = key.starts_with(kPresetPreviewKeyPrefix);
    const std::string stateKey = presetPicture ? key.substr(kPresetPreviewKeyPrefix.size()) : key;
    const auto pose = ui.previewPoses.find(stateKey);
    if (pose != ui.previewPoses.end())
        pose->second.renderedRevision = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(requestContext));
    if (assetThumbnailTextures.erase(key) > 0) requestedAssetThumbnails.insert(key);
    // The preset's picture was queued with the renderer and may have been loaded from the old file
    // since: it loads again from the file just written.
    if (presetPicture) reloadPresetPreviewTexture(presetPreviews, stateKey);
}

} // namespace kavro_engine
