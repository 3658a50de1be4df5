// Where the procedural workflow meets the asset previews: the GPU thumbnail path, an asset's preview
// made again after a new mesh, and preview poses that start over.

#include "editor/core/runtime.hpp"
#include "editor/previews/asset_preview_service.hpp"
#include "render/kavro_renderer.hpp"

namespace kavro_engine {

void EditorApp::Runtime::installAssetPreviewHook()
{
    assetPreviews.gpuThumbnailHook = [this](const ThumbnailRequest& request, const PreviewMesh& mesh) {
        return requestGpuThumbnail(request, mesh);
    };
    assetPreviews.listedFiles = [this]() -> const std::vector<std::filesystem::path>& { return listedProjectFiles(); };
}

bool EditorApp::Runtime::requestGpuThumbnail(const ThumbnailRequest& request, const PreviewMesh& mesh)
{
    if (!ui.useVulkanAssetPreview) return false;
    return renderer.requestThumbnail(request, mesh);
}

// The asset's metadata and edge thumbnail are made again from its new mesh, and its texture reloads.
void EditorApp::Runtime::forgetRegeneratedAssetPreview(const std::string& assetId)
{
    assetPreviews.forgetAsset(assetId, projectDirectory());
    assetThumbnailTextures.erase(assetId);
    requestedAssetThumbnails.insert(assetId);
}

// A pose kept under the key goes back to the default, keeping its key; a key without one stays without.
void EditorApp::Runtime::resetPreviewPose(const std::string& key)
{
    const auto pose = ui.previewPoses.find(key);
    if (pose == ui.previewPoses.end()) return;
    pose->second = MeshPreviewPose{};
    pose->second.key = key;
}

} // namespace kavro_engine
