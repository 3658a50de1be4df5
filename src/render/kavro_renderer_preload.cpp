// KavroRenderer::preload: everything a played sequence uses, validated and uploaded before the
// first frame, so that playback never waits on the disk or on decoding.

#include "render/kavro_renderer.hpp"

#include "assets/preview_mesh_cache.hpp"
#include "document/project_records.hpp"
#include "render/depth_frame_images.hpp"
#include "render/preload_dependencies.hpp"
#include "render/texture_keys.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace kavro_engine {
namespace {

// The renderer's preload: messages of what cannot be uploaded.
constexpr std::string_view kPreloadRasterPrefix = "Cannot preload raster asset: ";
// A picture the device refused, in the mesh preload's form: "Cannot preload <kind> asset '<name>': <refusal>".
constexpr std::string_view kPreloadRasterPicturePrefix = "Cannot preload raster asset '";
constexpr std::string_view kPreloadDepthPicturePrefix = "Cannot preload depth sequence asset '";
constexpr std::string_view kPreloadPictureSeparator = "': ";

using Frames = std::vector<DepthSequenceRuntime::FramePtr>;

[[noreturn]] void throwPictureRefused(std::string_view prefix, const AssetRecord& asset, std::string_view refusal)
{
    throw std::runtime_error(std::string(prefix) + asset.name + std::string(kPreloadPictureSeparator) +
                             std::string(refusal));
}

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
            if (textureCache.textureForAsset(asset, projectDirectory, commandBuffer, frameSlot) != nullptr) break;
            // A picture the device refused would be left out of every frame.
            if (const std::string_view refusal = pictureRefusal(asset); !refusal.empty())
                throwPictureRefused(kPreloadRasterPicturePrefix, asset, refusal);
            throw std::runtime_error(std::string(kPreloadRasterPrefix) + asset.source.string());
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
            for (size_t i = 0; i < mesh->materials.size(); ++i) {
                const int material = static_cast<int>(i);
                if (uploadMaterialTexture(asset.id, *mesh, material, commandBuffer, frameSlot) != nullptr) continue;
                const std::string_view refusal = materialTextureRefusal(asset.id, *mesh, material);
                if (!refusal.empty()) throw std::runtime_error(preloadMeshFailure(asset, refusal));
            }
            break;
        }
        }
    }

    depthSequences.setProjectFolder(projectDirectory);
    preloadDepthSequences(commandBuffer, project, projectDirectory, dependencies.depthLayers, frameSlot);
}

void KavroRenderer::preloadDepthSequences(VkCommandBuffer commandBuffer, const Project& project,
                                          const std::filesystem::path& projectDirectory,
                                          const std::vector<PreloadDepthLayer>& layers, uint32_t frameSlot)
{
    // One entry per sequence, by the lexically normal path of its manifest: every asset naming it shares
    // its frames and textures, and what they hold is counted once.
    struct Sequence {
        DepthSequenceExtent extent;
        Frames frames;
        std::set<int64_t> cutoffKeys; // colour images uploaded
    };
    std::unordered_map<std::string, Sequence> sequences;
    uint64_t heldBytes = 0;

    for (const PreloadDepthLayer& layer : layers) {
        const AssetRecord& asset = requireDepthSequenceAsset(project, layer);
        const std::filesystem::path manifest = resolveAssetSourcePath(asset, projectDirectory);
        // Counted before any of it is read or made: past the budget the asset is refused by name.
        const auto hold = [&](uint64_t bytes) {
            if (bytes > loadMemoryBudget || heldBytes > loadMemoryBudget - bytes)
                throw std::runtime_error(depthPreloadBudgetFailure(asset, heldBytes + bytes, loadMemoryBudget));
            heldBytes += bytes;
        };
        auto [found, first] = sequences.try_emplace(manifest.lexically_normal().string());
        Sequence& sequence = found->second;
        if (first) {
            try {
                sequence.extent = depthSequences.extentOf(manifest);
                hold(depthPreloadSequenceBytes(sequence.extent));
                sequence.frames = depthSequences.preloadFrames(manifest);
            } catch (...) {
                sequences.erase(found);
                throw;
            }
        }
        const int64_t cutoffKey = depthCutoffKey(layer.rgbBackgroundCutoff);
        const bool newColor = sequence.extent.colorWidth != 0 && sequence.extent.colorHeight != 0 &&
                              !sequence.cutoffKeys.contains(cutoffKey);
        if (newColor) hold(depthPreloadColorBytes(sequence.extent));
        if (!first && !newColor) continue; // this layer's textures are there already
        sequence.cutoffKeys.insert(cutoffKey);

        // A frame picture the device refused would leave the layer out of the frames that show it.
        const auto upload = [&](const std::string& key, const std::vector<uint8_t>& pixels, uint32_t width,
                                uint32_t height, bool srgb) {
            if (textureCache.createFromPixelsOnce(key, pixels.data(), static_cast<int32_t>(width),
                                                  static_cast<int32_t>(height), commandBuffer, frameSlot,
                                                  srgb) != nullptr)
                return;
            if (const std::string_view refusal = textureCache.refusal(key); !refusal.empty())
                throwPictureRefused(kPreloadDepthPicturePrefix, asset, refusal);
        };
        for (const DepthSequenceRuntime::FramePtr& frame : sequence.frames) {
            if (!frame || frame->depth.empty()) continue;
            const std::string sequenceKey = preloadedDepthSequenceKey(manifest, frame->signatureHash);
            if (first)
                upload(preloadedDepthFieldKey(sequenceKey, frame->index), depthFrameFieldImage(*frame), frame->width,
                       frame->height, false);
            if (!newColor || frame->color.empty()) continue;
            const std::vector<uint8_t> color = depthFrameColorImage(*frame, layer.rgbBackgroundCutoff);
            if (color.empty()) continue;
            upload(preloadedDepthColorKey(sequenceKey, frame->index, cutoffKey), color, frame->colorWidth,
                   frame->colorHeight, true);
        }
    }
}

} // namespace kavro_engine
