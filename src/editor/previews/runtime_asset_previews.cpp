// EditorApp::Runtime's asset previews: preview info through the preview service, thumbnail
// textures requested for the frame renderer, and the invalidation after a rescan or deletion.

#include "editor/core/runtime.hpp"
#include "editor/previews/asset_preview_requests.hpp"
#include "editor/previews/asset_preview_service.hpp"
#include "render/kavro_renderer.hpp"

namespace kavro_engine {

AssetPreviewInfo EditorApp::Runtime::assetPreviewInfo(const AssetRecord& asset)
{
    // A sound's duration comes with the preview metadata, probed once per source.
    AssetPreviewInfo info = assetPreviews.buildPreviewInfo(asset, projectDirectory(), previewMeshCache,
                                                           document.project.settings.previewEdges);
    // A mesh or a picture the device cannot hold is shown with the reason instead of a preview, and
    // logged once.
    const std::string_view meshRefusal = info.mesh ? renderer.meshRefusal(asset.id, *info.mesh) : std::string_view{};
    const std::string_view pictureRefusal = renderer.pictureRefusal(asset);
    if (meshRefusal.empty() && pictureRefusal.empty()) return info;
    info.error = meshRefusal.empty() ? pictureNotDrawnMessage(asset, pictureRefusal)
                                     : meshNotDrawnMessage(asset.name, meshRefusal);
    info.mesh = nullptr;
    info.available = false;
    noteRendererProblem(renderer.problems, info.error);
    return info;
}

uint64_t EditorApp::Runtime::assetThumbnailTexture(const AssetRecord& asset)
{
    if (asset.type == AssetKind::Wav || asset.type == AssetKind::Mp3) return 0;
    const auto found = assetThumbnailTextures.find(asset.id);
    if (found != assetThumbnailTextures.end()) return found->second;
    requestedAssetThumbnails.insert(asset.id);
    return 0;
}

// The asset's metadata and queued thumbnails are forgotten, and its texture loads again from the
// file the next thumbnail writes.
void EditorApp::Runtime::invalidateAssetPreview(const std::string& assetId)
{
    assetPreviews.invalidateAsset(assetId);
    if (assetThumbnailTextures.erase(assetId) > 0) requestedAssetThumbnails.insert(assetId);
}

} // namespace kavro_engine
