// KavroRenderer::prepareFrame and the texture lookups it shares with the preview and thumbnail
// code: the frame's background, hand and pencil textures, the depth-contour layers with their
// post-process, and material textures under the one key scheme.

#include "render/kavro_renderer.hpp"

#include "animation/scene_evaluation_records.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "document/document_constants.hpp"
#include "document/project_records.hpp"
#include "render/depth_frame_images.hpp"
#include "render/frame_preparation.hpp"
#include "render/texture_keys.hpp"

#include <algorithm>
#include <exception>

namespace kavro_engine {

const AssetRecord* findEnabledAsset(const Project& project, const std::string& assetId,
                                    std::initializer_list<AssetKind> kinds)
{
    if (assetId.empty()) return nullptr;
    for (const AssetRecord& asset : project.assets) {
        if (asset.id != assetId || !asset.enabled) continue;
        if (std::find(kinds.begin(), kinds.end(), asset.type) != kinds.end()) return &asset;
    }
    return nullptr;
}

namespace {

constexpr std::string_view kDepthLayerLeftOutPrefix = "Depth layer left out of the frame: ";

bool meshHasGeometry(const PreviewMesh* mesh)
{
    if (mesh == nullptr || !mesh->statusText.empty()) return false;
    return (!mesh->vertices.empty() && !mesh->edges.empty()) || !mesh->rasterPixels.empty();
}

} // namespace

const AssetRecord* findEnabledRasterAsset(const Project& project, const std::string& assetId)
{
    return findEnabledAsset(project, assetId, {AssetKind::Raster});
}

void KavroRenderer::prepareFrame(VkCommandBuffer commandBuffer, const Project& project,
                                 const std::filesystem::path& projectDirectory, const SceneEvaluation& evaluation,
                                 PreviewMeshCache& meshCache, uint32_t frameSlot)
{
    textureCache.beginFrame(frameSlot);
    whiteTexture = textureCache.white(commandBuffer, frameSlot);
    backgroundTexture = nullptr;
    handTexture = nullptr;
    pencilTexture = nullptr;
    depthLayerFrames.clear();

    const SceneContentState& content = evaluation.content;
    if (content.background.enabled) {
        if (const AssetRecord* background = findEnabledRasterAsset(project, content.background.assetId))
            backgroundTexture = textureCache.textureForAsset(*background, projectDirectory, commandBuffer, frameSlot);
    }
    const SceneHand& hand = content.hand;
    const bool handShown = hand.enabled && hand.visible;
    if (handShown) {
        if (const AssetRecord* handAsset = findEnabledRasterAsset(project, hand.handAssetId)) {
            const AssetRecord* alpha = findEnabledRasterAsset(project, hand.handAlphaAssetId);
            handTexture =
                alpha != nullptr
                    ? textureCache.getOrLoadWithAlpha(*handAsset, *alpha, projectDirectory, commandBuffer, frameSlot)
                    : textureCache.textureForAsset(*handAsset, projectDirectory, commandBuffer, frameSlot);
        }
        if (const AssetRecord* pencil = findEnabledRasterAsset(project, hand.pencilAssetId))
            pencilTexture = textureCache.textureForAsset(*pencil, projectDirectory, commandBuffer, frameSlot);
    }

    prepareDepthLayers(commandBuffer, projectDirectory, project, evaluation, frameSlot);

    // Objects that share an asset prepare its materials once.
    preparedAssets.assign(project.assets.size(), false);
    for (const RenderObjectSnapshot& object : evaluation.objects) {
        if (!object.visible) continue;
        const AssetRecord* asset = findEnabledAsset(project, object.assetId, {AssetKind::Obj, AssetKind::Gltf});
        if (asset == nullptr) continue;
        const auto index = static_cast<size_t>(asset - project.assets.data());
        if (preparedAssets[index]) continue;
        preparedAssets[index] = true;
        prepareObjectMaterials(commandBuffer, project, projectDirectory, object.assetId, meshCache, frameSlot);
    }
    if (handShown)
        prepareObjectMaterials(commandBuffer, project, projectDirectory, hand.pencilModelAssetId, meshCache, frameSlot);
}

void KavroRenderer::prepareDepthLayers(VkCommandBuffer commandBuffer, const std::filesystem::path& projectDirectory,
                                       const Project& project, const SceneEvaluation& evaluation, uint32_t frameSlot)
{
    for (const RenderVisualLayerSnapshot& layer : evaluation.visualLayers) {
        if (!layer.visible || layer.type != VisualLayerType::DepthContour || !layer.hole.enabled) continue;
        // A layer whose frame cannot be read or uploaded is only left out of this frame.
        try {
            const AssetRecord* asset = findEnabledAsset(project, layer.assetId, {AssetKind::DepthSequence});
            if (asset == nullptr) continue;
            const std::filesystem::path manifest = resolveAssetSourcePath(*asset, projectDirectory);
            DepthSequenceRuntime::FramePtr frame =
                depthSequences.frameAt(manifest, static_cast<double>(layer.mediaSeconds), layer.loop);
            if (!frame || frame->depth.empty()) continue;

            const auto width = static_cast<int32_t>(frame->width);
            const auto height = static_cast<int32_t>(frame->height);
            const std::vector<uint8_t> field = depthFrameFieldImage(*frame);
            CachedTexture* fieldTexture =
                preloaded
                    ? textureCache.createFromPixelsOnce(preloadedDepthFieldKey(asset->id, frame->index), field.data(),
                                                        width, height, commandBuffer, frameSlot, false)
                    : textureCache.createFromPixels(frameDepthFieldKey(layer.id, frameSlot), field.data(), width,
                                                    height, frame->frameKey, commandBuffer, frameSlot, false);
            if (fieldTexture == nullptr) continue;

            CachedTexture* colorTexture = nullptr;
            if (!frame->color.empty()) {
                const float cutoff = layer.depthContour.rgbBackgroundCutoff;
                const std::vector<uint8_t> color = depthFrameColorImage(*frame, cutoff);
                const int64_t cutoffKey = depthCutoffKey(cutoff);
                const auto colorWidth = static_cast<int32_t>(frame->colorWidth);
                const auto colorHeight = static_cast<int32_t>(frame->colorHeight);
                if (!color.empty())
                    colorTexture = preloaded
                                       ? textureCache.createFromPixelsOnce(
                                             preloadedDepthColorKey(asset->id, frame->index, cutoffKey), color.data(),
                                             colorWidth, colorHeight, commandBuffer, frameSlot, true)
                                       : textureCache.createFromPixels(frameDepthColorKey(layer.id, frameSlot),
                                                                       color.data(), colorWidth, colorHeight,
                                                                       depthColorStamp(frame->frameKey, cutoffKey),
                                                                       commandBuffer, frameSlot, true);
            }
            const CachedTexture* colorSource = colorTexture != nullptr ? colorTexture : whiteTexture;
            if (colorSource == nullptr) continue;

            const double period = 1.0 / std::max(static_cast<double>(frame->fps), 1.0);
            DepthSequenceRuntime::FramePtr previous =
                depthSequences.frameAt(manifest, static_cast<double>(layer.mediaSeconds) - period, layer.loop);

            DepthLayerFrame prepared;
            prepared.layerId = layer.id;
            prepared.fieldSet = fieldTexture->descriptorSet;
            prepared.colorSet = colorSource->descriptorSet;
            prepared.frameIndex = frame->index;
            prepared.fieldWidth = frame->width;
            prepared.fieldHeight = frame->height;
            prepared.aspect =
                static_cast<float>(frame->sourceWidth) / static_cast<float>(std::max(frame->sourceHeight, 1u));
            prepared.hasColor = colorTexture != nullptr;
            prepared.frame = std::move(frame);
            prepared.previousFrame = std::move(previous);
            depthLayerFrames.push_back(std::move(prepared));
        } catch (const std::exception& error) {
            noteRendererProblem(problems, std::string(kDepthLayerLeftOutPrefix) + layer.id + ": " + error.what());
            continue;
        }
    }

    std::vector<DepthContourLayerInput> inputs;
    for (const DepthLayerFrame& prepared : depthLayerFrames) {
        const auto layer = std::find_if(evaluation.visualLayers.begin(), evaluation.visualLayers.end(),
                                        [&](const RenderVisualLayerSnapshot& l) { return l.id == prepared.layerId; });
        if (layer == evaluation.visualLayers.end() || !prepared.frame) continue;
        inputs.push_back(makeDepthContourLayerInput(project, *layer, prepared));
    }
    depthContour.record(commandBuffer, static_cast<uint32_t>(std::max(project.settings.width, 1)),
                        static_cast<uint32_t>(std::max(project.settings.height, 1)), frameSlot, inputs);
    for (DepthLayerFrame& prepared : depthLayerFrames) {
        const DepthContourResult result = depthContour.resultFor(prepared.layerId);
        prepared.feedbackSet = result.feedbackSet;
        prepared.blurredSet = result.blurredSet;
    }
}

void KavroRenderer::prepareObjectMaterials(VkCommandBuffer commandBuffer, const Project& project,
                                           const std::filesystem::path& projectDirectory, const std::string& assetId,
                                           PreviewMeshCache& meshCache, uint32_t frameSlot)
{
    const AssetRecord* asset = findEnabledAsset(project, assetId, {AssetKind::Obj, AssetKind::Gltf});
    if (asset == nullptr) return;
    const PreviewMesh* mesh = meshCache.getOrLoad(*asset, projectDirectory);
    if (!meshHasGeometry(mesh)) return;
    for (size_t i = 0; i < mesh->materials.size(); ++i)
        uploadMaterialTexture(asset->id, *mesh, static_cast<int>(i), commandBuffer, frameSlot);
}

CachedTexture* KavroRenderer::uploadMaterialTexture(std::string_view assetId, const PreviewMesh& mesh,
                                                    int materialIndex, VkCommandBuffer commandBuffer,
                                                    uint32_t frameSlot)
{
    if (materialIndex < 0 || static_cast<size_t>(materialIndex) >= mesh.materials.size()) return nullptr;
    const int32_t textureIndex = mesh.materials[static_cast<size_t>(materialIndex)].textureIndex;
    if (textureIndex < 0 || static_cast<size_t>(textureIndex) >= mesh.textures.size()) return nullptr;
    const PreviewTexture& texture = mesh.textures[static_cast<size_t>(textureIndex)];
    if (texture.pixels.empty() || texture.width <= 0 || texture.height <= 0) return nullptr;
    // A block shorter than its size says would be read past its end by the upload.
    if (texture.pixels.size() < static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height) * 4)
        return nullptr;
    writeMaterialTextureKey(materialKey, assetId, mesh.generation, static_cast<uint32_t>(materialIndex), texture.name);
    return textureCache.createFromPixelsOnce(materialKey, texture.pixels.data(), static_cast<int32_t>(texture.width),
                                             static_cast<int32_t>(texture.height), commandBuffer, frameSlot, true);
}

void KavroRenderer::prepareMaterialTextures(const PreviewMesh* mesh, const std::string& id,
                                            VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    if (!meshHasGeometry(mesh)) return;
    for (size_t i = 0; i < mesh->materials.size(); ++i)
        uploadMaterialTexture(id, *mesh, static_cast<int>(i), commandBuffer, frameSlot);
}

CachedTexture* KavroRenderer::assetTexture(const AssetRecord& asset, const std::filesystem::path& projectDirectory,
                                           VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    return textureCache.textureForAsset(asset, projectDirectory, commandBuffer, frameSlot);
}

CachedTexture* KavroRenderer::presetThumbnailTexture(const std::filesystem::path& file, VkCommandBuffer commandBuffer,
                                                     uint32_t frameSlot)
{
    return textureCache.getOrLoad(presetThumbnailKey(file), file, commandBuffer, frameSlot);
}

} // namespace kavro_engine
