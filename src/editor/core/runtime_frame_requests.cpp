// The frame's steps for the inspector's asset preview and for thumbnail textures. The thumbnail
// texture maps, the draft preview and the per-key preview poses are not part of the runtime yet,
// so the steps that would fill them do nothing.

#include "editor/core/runtime.hpp"

#include <imgui.h>

namespace kavro_engine {

// Filled with the preset preview textures (presetPreviewThumbnailPath, the pending preset keys).
void EditorApp::Runtime::loadPendingPresetPreviewTextures(VkCommandBuffer, uint32_t) {}

// Filled with the procedural draft preview texture and its load request.
void EditorApp::Runtime::loadDraftPreviewTexture(VkCommandBuffer, uint32_t) {}

// Filled with the asset thumbnail textures (thumbnailPath, the pending asset keys, MeshPreviewPose waiting marks).
void EditorApp::Runtime::loadPendingAssetThumbnailTextures(VkCommandBuffer, uint32_t) {}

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

// Filled with the preview poses and resolvePencilSurfacePoint: the picked point becomes the pencil
// model's calibration point, or the pose records a failed pick.
void EditorApp::Runtime::applyPreviewPick(const PreviewPick&) {}

// Filled with the thumbnail texture maps and MeshPreviewPose tokens: the key's texture reloads.
void EditorApp::Runtime::refreshFinishedThumbnail(const std::string&, void*) {}

} // namespace kavro_engine
