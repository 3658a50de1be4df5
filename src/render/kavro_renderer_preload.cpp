// KavroRenderer::preload: everything a played sequence uses, validated and uploaded before the
// first frame, so that playback never waits on the disk or on decoding.

#include "render/kavro_renderer.hpp"

#include "assets/preview_mesh_cache.hpp"
#include "document/project_records.hpp"
#include "render/depth_frame_images.hpp"
#include "render/preload_dependencies.hpp"
#include "render/texture_keys.hpp"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace kavro_engine {
namespace {

// The renderer's preload: messages of what cannot be uploaded.
constexpr std::string_view kPreloadRasterPrefix = "Cannot preload raster asset: ";

using Frames = std::vector<DepthSequenceRuntime::FramePtr>;

} // namespace

void KavroRenderer::preload(VkCommandBuffer commandBuffer, const Project& project,
                            const std::filesystem::path& projectDirectory, const std::vector<int>& sceneIndices,
                            PreviewMeshCache& meshCache, uint32_t frameSlot)
{
    textureCache.beginFrame(frameSlot);
    whiteTexture = textureCache.white(commandBuffer, frameSlot);
    preloaded = true;

    const PreloadDependencies dependencies = collectPreloadDependencies(project, sceneIndices);
    depthContour.prepareTargets(static_cast<uint32_t>(std::max(project.settings.width, 1)),
                                static_cast<uint32_t>(std::max(project.settings.height, 1)),
                                dependencies.depthLayerIds);

    for (const std::string& assetId : dependencies.assetIds) {
        const AssetRecord& asset = requirePreloadAsset(project, assetId);
        switch (asset.type) {
        case AssetKind::Raster:
            if (textureCache.textureForAsset(asset, projectDirectory, commandBuffer, frameSlot) == nullptr)
                throw std::runtime_error(std::string(kPreloadRasterPrefix) + asset.source.string());
            break;
        case AssetKind::Wav:
        case AssetKind::Mp3:
        case AssetKind::DepthSequence: break;
        default: {
            const PreviewMesh* mesh = meshCache.getOrLoad(asset, projectDirectory);
            if (!preloadMeshNeedsUpload(asset, mesh)) break;
            // A stream past the device's limits would leave the mesh undrawn in every frame.
            const EdgeMeshBuffers& edges = uploadEdgeMesh(asset.id, *mesh);
            if (!edges.refusal.empty()) throw std::runtime_error(preloadMeshFailure(asset, edges.refusal));
            const FillMeshBuffers& fills = uploadFillMesh(asset.id, *mesh);
            if (!fills.refusal.empty()) throw std::runtime_error(preloadMeshFailure(asset, fills.refusal));
            for (size_t i = 0; i < mesh->materials.size(); ++i)
                uploadMaterialTexture(asset.id, *mesh, static_cast<int>(i), commandBuffer, frameSlot);
            break;
        }
        }
    }

    std::unordered_map<std::string, Frames> framesByAsset;
    for (const PreloadDepthLayer& layer : dependencies.depthLayers) {
        const AssetRecord& asset = requireDepthSequenceAsset(project, layer);
        auto found = framesByAsset.find(asset.id);
        if (found == framesByAsset.end())
            found =
                framesByAsset
                    .emplace(asset.id, depthSequences.preloadFrames(resolveAssetSourcePath(asset, projectDirectory)))
                    .first;
        const int64_t cutoffKey = depthCutoffKey(layer.rgbBackgroundCutoff);
        for (const DepthSequenceRuntime::FramePtr& frame : found->second) {
            if (!frame || frame->depth.empty()) continue;
            const std::vector<uint8_t> field = depthFrameFieldImage(*frame);
            textureCache.createFromPixelsOnce(preloadedDepthFieldKey(asset.id, frame->index), field.data(),
                                              static_cast<int32_t>(frame->width), static_cast<int32_t>(frame->height),
                                              commandBuffer, frameSlot, false);
            if (frame->color.empty()) continue;
            const std::vector<uint8_t> color = depthFrameColorImage(*frame, layer.rgbBackgroundCutoff);
            if (color.empty()) continue;
            textureCache.createFromPixelsOnce(preloadedDepthColorKey(asset.id, frame->index, cutoffKey), color.data(),
                                              static_cast<int32_t>(frame->colorWidth),
                                              static_cast<int32_t>(frame->colorHeight), commandBuffer, frameSlot, true);
        }
    }
}

} // namespace kavro_engine
