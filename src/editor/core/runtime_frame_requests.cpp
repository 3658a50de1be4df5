// The frame's steps for thumbnail textures, offscreen thumbnails and the inspector's asset preview
// with its calibration pick. The runtime holds none of their state yet, so each step does nothing.

#include "editor/core/runtime.hpp"

namespace kavro_engine {

// Filled with the preset preview textures (presetPreviewThumbnailPath, the pending preset keys).
void EditorApp::Runtime::loadPendingPresetPreviewTextures(VkCommandBuffer, uint32_t) {}

// Filled with the procedural draft preview texture and its load request.
void EditorApp::Runtime::loadDraftPreviewTexture(VkCommandBuffer, uint32_t) {}

// Filled with the asset thumbnail textures (thumbnailPath, the pending asset keys, MeshPreviewPose waiting marks).
void EditorApp::Runtime::loadPendingAssetThumbnailTextures(VkCommandBuffer, uint32_t) {}

// Filled with the inspector's AssetPreviewVulkanRequest (its material textures).
void EditorApp::Runtime::prepareAssetPreviewTextures(VkCommandBuffer, uint32_t) {}

// Filled with the renderer's offscreen thumbnails (recordThumbnail).
void EditorApp::Runtime::recordQueuedThumbnail(VkCommandBuffer, uint32_t) {}

// Filled with the inspector's AssetPreviewVulkanRequest (drawAssetPreview in framebuffer pixels).
bool EditorApp::Runtime::drawAssetPreviewRequest(VkCommandBuffer, const ImDrawData&)
{
    return false;
}

// Filled with the renderer's preview picking (recordPreviewPick).
void EditorApp::Runtime::recordAssetPreviewPick(VkCommandBuffer) {}

// Filled with the pick read-back (readPreviewPick, resolvePencilSurfacePoint, MeshPreviewPose).
void EditorApp::Runtime::applyPreviewPickResult() {}

// Filled with finished thumbnails (finishThumbnail, the texture maps and MeshPreviewPose tokens).
void EditorApp::Runtime::refreshFinishedThumbnail() {}

} // namespace kavro_engine
