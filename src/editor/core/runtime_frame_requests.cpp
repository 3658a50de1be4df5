// The frame's steps for the inspector's asset preview and for thumbnail textures: preset and draft
// preview pictures become GUI textures here.

#include "document/utf8_path.hpp"
#include "editor/core/runtime.hpp"

#include <imgui.h>

#include <cstdint>

namespace kavro_engine {

namespace {

// The GUI's texture handle of a loaded picture: the Vulkan back end draws descriptor sets.
uint64_t guiTextureId(const CachedTexture& texture)
{
    return static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(texture.descriptorSet));
}

} // namespace

// A requested preset picture that cannot be loaded yet stays requested for the next frame.
void EditorApp::Runtime::loadPendingPresetPreviewTextures(VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    for (auto key = requestedPresetPreviewTextures.begin(); key != requestedPresetPreviewTextures.end();) {
        const CachedTexture* texture =
            renderer.presetThumbnailTexture(presetPreviewThumbnailPath(pathFromUtf8(*key)), commandBuffer, frameSlot);
        if (!texture) {
            ++key;
            continue;
        }
        presetPreviewTextures[*key] = guiTextureId(*texture);
        key = requestedPresetPreviewTextures.erase(key);
    }
}

void EditorApp::Runtime::loadDraftPreviewTexture(VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    if (!draftTextureRequested || draftPreviewPath.empty()) return;
    const CachedTexture* texture = renderer.presetThumbnailTexture(draftPreviewPath, commandBuffer, frameSlot);
    if (!texture) return;
    draftTexture = guiTextureId(*texture);
    draftTextureRequested = false;
}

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
