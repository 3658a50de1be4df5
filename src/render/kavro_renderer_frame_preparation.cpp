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

// Turns one evaluated scene into textures and descriptor sets before drawing starts. prepareFrame
// resets the frame's texture pointers, then resolves the background and hand, the depth layers and
// finally the mesh materials, each through an asset lookup by id and the shared texture cache. The
// white texture must exist before the depth layers, which fall back to it. When the cache refuses
// a picture, its reason is fetched by the same key and noted as a renderer problem, and the frame
// carries on without that picture. Depth layers run in two passes: upload every frame first, then
// record the contour post-process and copy its result sets back.
const AssetRecord* findEnabledAsset(const Project& project, const std::string& assetId,
                                    std::initializer_list<AssetKind> kinds)
{
    if (assetId.empty()) return nullptr;
    for (const AssetRecord& asset : project.assets) {
        // A disabled or differently named asset does not end the search, and neither does a match
        // of the wrong kind below. With two assets under one id, the first enabled one of an
        // accepted kind wins.
        if (asset.id != assetId || !asset.enabled) continue;
        if (std::find(kinds.begin(), kinds.end(), asset.type) != kinds.end()) return &asset;
    }
    return nullptr;
}

namespace {

// Two prefixes because the outcomes differ: without its depth field a layer is dropped, while
// without its colour image it is still drawn with white in its place.
constexpr std::string_view kDepthLayerLeftOutPrefix = "Depth layer left out of the frame: ";
constexpr std::string_view kDepthColorLeftOutPrefix = "Depth layer drawn without its colour image: ";
constexpr std::string_view kLayerReasonSeparator = ": ";
// A picture the device refused is named by its asset.
constexpr std::string_view kRasterNotDrawnPrefix = "Cannot draw raster asset '";
constexpr std::string_view kMeshPictureNotDrawnPrefix = "Cannot draw a picture of mesh asset '";
constexpr std::string_view kAssetNotDrawnSeparator = "': ";

bool meshHasGeometry(const PreviewMesh* mesh)
{
    // The null test has to come first, since the rest reads the mesh. A mesh with any status text
    // counts as having no geometry, even when vertices are present.
    if (mesh == nullptr || !mesh->statusText.empty()) return false;
    // Vertices without edges are not enough, but raster pixels alone are.
    return (!mesh->vertices.empty() && !mesh->edges.empty()) || !mesh->rasterPixels.empty();
}

// "<prefix><layer id>: <reason>", once; nothing without a reason.
void noteLayerProblem(RendererProblems& problems, std::string_view prefix, const std::string& layerId,
                      std::string_view reason)
{
    // Callers pass a refusal straight from the cache, so an empty one means there is nothing to
    // report.
    if (reason.empty()) return;
    noteRendererProblem(problems,
                        std::string(prefix) + layerId + std::string(kLayerReasonSeparator) + std::string(reason));
}

// The picture a material samples, or null when it names none.
const PreviewTexture* materialPicture(const PreviewMesh& mesh, int materialIndex)
{
    // Both indices are checked for being negative before the cast to size_t, then against the
    // vector's size. A textureIndex of -1 therefore gives null instead of an element out of range.
    if (materialIndex < 0 || static_cast<size_t>(materialIndex) >= mesh.materials.size()) return nullptr;
    const int32_t textureIndex = mesh.materials[static_cast<size_t>(materialIndex)].textureIndex;
    if (textureIndex < 0 || static_cast<size_t>(textureIndex) >= mesh.textures.size()) return nullptr;
    return &mesh.textures[static_cast<size_t>(textureIndex)];
}

} // namespace

const AssetRecord* findEnabledRasterAsset(const Project& project, const std::string& assetId)
{
    return findEnabledAsset(project, assetId, {AssetKind::Raster});
}

// A raster asset named Paper refused with "too large" gives: Cannot draw raster asset 'Paper': too
// large. Any other asset type gets the mesh wording.
std::string pictureNotDrawnMessage(const AssetRecord& asset, std::string_view refusal)
{
    const std::string_view prefix =
        asset.type == AssetKind::Raster ? kRasterNotDrawnPrefix : kMeshPictureNotDrawnPrefix;
    return std::string(prefix) + asset.name + std::string(kAssetNotDrawnSeparator) + std::string(refusal);
}

// Drops empty refusals, so callers can report after every null texture without first finding out
// whether the device refused it or there was simply no picture.
void KavroRenderer::notePictureNotDrawn(const AssetRecord& asset, std::string_view refusal)
{
    if (!refusal.empty()) noteRendererProblem(problems, pictureNotDrawnMessage(asset, refusal));
}

// Loads either the plain picture or the picture combined with its alpha asset. The two are cached
// under different keys, so on failure the refusal is looked up under the key that belongs to the
// path taken. Returns null after noting the problem, and the caller stores that null.
CachedTexture* KavroRenderer::frameAssetTexture(const AssetRecord& asset, const AssetRecord* alphaAsset,
                                                const std::filesystem::path& projectDirectory,
                                                VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    if (alphaAsset == nullptr) {
        CachedTexture* texture = textureCache.textureForAsset(asset, projectDirectory, commandBuffer, frameSlot);
        if (texture == nullptr) notePictureNotDrawn(asset, textureCache.refusal(asset.id));
        return texture;
    }
    CachedTexture* texture =
        textureCache.getOrLoadWithAlpha(asset, *alphaAsset, projectDirectory, commandBuffer, frameSlot);
    // The combined picture has the colour picture's size: a refusal is the colour asset's.
    if (texture == nullptr) notePictureNotDrawn(asset, textureCache.refusal(alphaTextureKey(asset.id, alphaAsset->id)));
    return texture;
}

void KavroRenderer::prepareFrame(VkCommandBuffer commandBuffer, const Project& project,
                                 const std::filesystem::path& projectDirectory, const SceneEvaluation& evaluation,
                                 PreviewMeshCache& meshCache, uint32_t frameSlot)
{
    // Opens the frame slot in the cache before any texture is requested for it.
    textureCache.beginFrame(frameSlot);
    whiteTexture = textureCache.white(commandBuffer, frameSlot);
    // Cleared on every call, so a background or hand that was switched off, or whose asset is
    // gone, does not keep the texture of the previous frame.
    backgroundTexture = nullptr;
    handTexture = nullptr;
    pencilTexture = nullptr;
    depthLayerFrames.clear();

    const SceneContentState& content = evaluation.content;
    if (content.background.enabled) {
        if (const AssetRecord* background = findEnabledRasterAsset(project, content.background.assetId))
            backgroundTexture = frameAssetTexture(*background, nullptr, projectDirectory, commandBuffer, frameSlot);
    }
    const SceneHand& hand = content.hand;
    // Kept in a variable because the pencil model's materials, at the end, depend on the same
    // condition as the hand pictures.
    const bool handShown = hand.enabled && hand.visible;
    if (handShown) {
        if (const AssetRecord* handAsset = findEnabledRasterAsset(project, hand.handAssetId)) {
            // Null when no alpha asset is named or it is disabled; frameAssetTexture then loads
            // the hand picture by itself.
            const AssetRecord* alpha = findEnabledRasterAsset(project, hand.handAlphaAssetId);
            handTexture = frameAssetTexture(*handAsset, alpha, projectDirectory, commandBuffer, frameSlot);
        }
        if (const AssetRecord* pencil = findEnabledRasterAsset(project, hand.pencilAssetId))
            pencilTexture = frameAssetTexture(*pencil, nullptr, projectDirectory, commandBuffer, frameSlot);
    }

    prepareDepthLayers(commandBuffer, projectDirectory, project, evaluation, frameSlot);

    // Objects that share an asset prepare its materials once.
    preparedAssets.assign(project.assets.size(), false);
    for (const RenderObjectSnapshot& object : evaluation.objects) {
        // Hidden objects upload nothing, so an asset used only by hidden objects is not prepared
        // here.
        if (!object.visible) continue;
        const AssetRecord* asset = findEnabledAsset(project, object.assetId, {AssetKind::Obj, AssetKind::Gltf});
        if (asset == nullptr) continue;
        // The lookup returns a pointer into project.assets, so subtracting the start of the vector
        // gives the asset's index. The fourth asset gives 3, which is its flag in preparedAssets.
        const auto index = static_cast<size_t>(asset - project.assets.data());
        if (preparedAssets[index]) continue;
        preparedAssets[index] = true;
        prepareObjectMaterials(commandBuffer, project, projectDirectory, object.assetId, meshCache, frameSlot);
    }
    if (handShown)
        prepareObjectMaterials(commandBuffer, project, projectDirectory, hand.pencilModelAssetId, meshCache, frameSlot);
}

// Fills depthLayerFrames with one entry per layer that could be read and uploaded, then runs the
// contour post-process over them. Needs whiteTexture set and depthLayerFrames emptied, both done
// by prepareFrame.
void KavroRenderer::prepareDepthLayers(VkCommandBuffer commandBuffer, const std::filesystem::path& projectDirectory,
                                       const Project& project, const SceneEvaluation& evaluation, uint32_t frameSlot)
{
    // Set before the loop, ahead of the first frameAt call.
    depthSequences.setProjectFolder(projectDirectory);
    for (const RenderVisualLayerSnapshot& layer : evaluation.visualLayers) {
        if (!layer.visible || layer.type != VisualLayerType::DepthContour || !layer.hole.enabled) continue;
        // A layer whose frame cannot be read or uploaded is only left out of this frame.
        try {
            const AssetRecord* asset = findEnabledAsset(project, layer.assetId, {AssetKind::DepthSequence});
            if (asset == nullptr) continue;
            const std::filesystem::path manifest = resolveAssetSourcePath(*asset, projectDirectory);
            DepthSequenceRuntime::FramePtr frame =
                depthSequences.frameAt(manifest, static_cast<double>(layer.mediaSeconds), layer.loop);
            // A missing frame or one without depth values skips the layer without noting a
            // problem.
            if (!frame || frame->depth.empty()) continue;

            // A preloaded sequence has one texture per frame, uploaded once; otherwise each frame slot
            // has its own, uploaded again when the frame (or the cutoff) changes.
            const auto upload = [&](const std::string& key, const std::vector<uint8_t>& pixels, uint32_t width,
                                    uint32_t height, uint64_t stamp, bool srgb) {
                // The stamp matters only on the createFromPixels path, where the same key is
                // reused for changing pixels. The preloaded path ignores it, so whatever changes
                // the pixels has to be part of the key there.
                return preloaded ? textureCache.createFromPixelsOnce(key, pixels.data(), static_cast<int32_t>(width),
                                                                     static_cast<int32_t>(height), commandBuffer,
                                                                     frameSlot, srgb)
                                 : textureCache.createFromPixels(key, pixels.data(), static_cast<int32_t>(width),
                                                                 static_cast<int32_t>(height), stamp, commandBuffer,
                                                                 frameSlot, srgb);
            };
            // Preloaded textures belong to the sequence, shared by every asset naming its manifest.
            const std::string sequenceKey =
                preloaded ? preloadedDepthSequenceKey(manifest, frame->signatureHash) : std::string();
            // Without preloading the key holds the layer id and the frame slot, so two slots do
            // not share a texture. With preloading it holds the frame index instead.
            const std::string fieldKey =
                preloaded ? preloadedDepthFieldKey(sequenceKey, frame->index) : frameDepthFieldKey(layer.id, frameSlot);
            // The last argument is false because the field holds data, not colour, and must not go
            // through sRGB decoding when sampled. The colour image below passes true.
            CachedTexture* fieldTexture =
                upload(fieldKey, depthFrameFieldImage(*frame), frame->width, frame->height, frame->frameKey, false);
            if (fieldTexture == nullptr) {
                noteLayerProblem(problems, kDepthLayerLeftOutPrefix, layer.id, textureCache.refusal(fieldKey));
                continue;
            }

            CachedTexture* colorTexture = nullptr;
            if (!frame->color.empty()) {
                const float cutoff = layer.depthContour.rgbBackgroundCutoff;
                const std::vector<uint8_t> color = depthFrameColorImage(*frame, cutoff);
                // The cutoff changes the pixels of the colour image, so its key goes into the
                // preloaded texture key and into the upload stamp. Without it a changed cutoff
                // would keep showing the old image.
                const int64_t cutoffKey = depthCutoffKey(cutoff);
                const std::string colorKey = preloaded ? preloadedDepthColorKey(sequenceKey, frame->index, cutoffKey)
                                                       : frameDepthColorKey(layer.id, frameSlot);
                // An empty colour image is not reported; colorTexture stays null and the layer
                // uses white.
                if (!color.empty()) {
                    colorTexture = upload(colorKey, color, frame->colorWidth, frame->colorHeight,
                                          depthColorStamp(frame->frameKey, cutoffKey), true);
                    if (colorTexture == nullptr)
                        noteLayerProblem(problems, kDepthColorLeftOutPrefix, layer.id, textureCache.refusal(colorKey));
                }
            }
            const CachedTexture* colorSource = colorTexture != nullptr ? colorTexture : whiteTexture;
            // Reached with null only when the white texture is missing too, as the descriptor set
            // is read from it below.
            if (colorSource == nullptr) continue;

            // Length of one sequence frame, used to fetch the one before. At 25 fps it is 0.04 s,
            // so a layer at 2.0 s asks for 1.96 s. Rates below 1 count as 1, which avoids dividing
            // by zero. Close to the start the requested time is negative.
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
            // A 1920 by 1080 source gives about 1.78. A height of 0 is raised to 1 to avoid a
            // division by zero.
            prepared.aspect =
                static_cast<float>(frame->sourceWidth) / static_cast<float>(std::max(frame->sourceHeight, 1u));
            prepared.hasColor = colorTexture != nullptr;
            // The frame is moved away here, so every read of it has to stay above this line.
            prepared.frame = std::move(frame);
            prepared.previousFrame = std::move(previous);
            // Added only once complete: an exception earlier in the try block leaves no
            // half-filled entry for the second pass.
            depthLayerFrames.push_back(std::move(prepared));
        } catch (const std::exception& error) {
            noteLayerProblem(problems, kDepthLayerLeftOutPrefix, layer.id, error.what());
            continue;
        }
    }

    // Built after the loop, when depthLayerFrames no longer grows and its entries stay at their
    // addresses.
    std::vector<DepthContourLayerInput> inputs;
    for (const DepthLayerFrame& prepared : depthLayerFrames) {
        // Finds the layer again by id, taking the first match, so layer ids need to be unique
        // within an evaluation.
        const auto layer = std::find_if(evaluation.visualLayers.begin(), evaluation.visualLayers.end(),
                                        [&](const RenderVisualLayerSnapshot& l) { return l.id == prepared.layerId; });
        if (layer == evaluation.visualLayers.end() || !prepared.frame) continue;
        inputs.push_back(makeDepthContourLayerInput(project, *layer, prepared));
    }
    // Clamped to at least 1 before the cast, because a negative size would turn into a huge
    // unsigned one. The call is made even when no layer is left.
    depthContour.record(commandBuffer, static_cast<uint32_t>(std::max(project.settings.width, 1)),
                        static_cast<uint32_t>(std::max(project.settings.height, 1)), frameSlot, inputs);
    // The sets are asked for only after record has run for this frame's inputs.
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
    // May be null; meshHasGeometry below covers that case.
    const PreviewMesh* mesh = meshCache.getOrLoad(*asset, projectDirectory);
    if (!meshHasGeometry(mesh)) return;
    // A picture the device refused leaves its material untextured.
    for (size_t i = 0; i < mesh->materials.size(); ++i) {
        const int material = static_cast<int>(i);
        // Null also means that the material names no picture. The refusal is then empty and
        // notePictureNotDrawn reports nothing.
        if (uploadMaterialTexture(asset->id, *mesh, material, commandBuffer, frameSlot) == nullptr)
            notePictureNotDrawn(*asset, materialTextureRefusal(asset->id, *mesh, material));
    }
}

// Uploads one material's picture once and returns the cached texture, or null if there is no
// usable picture. Pixels are four bytes each, so a 64 by 64 picture needs at least 16384 bytes.
CachedTexture* KavroRenderer::uploadMaterialTexture(std::string_view assetId, const PreviewMesh& mesh,
                                                    int materialIndex, VkCommandBuffer commandBuffer,
                                                    uint32_t frameSlot)
{
    const PreviewTexture* picture = materialPicture(mesh, materialIndex);
    if (picture == nullptr) return nullptr;
    const PreviewTexture& texture = *picture;
    if (texture.pixels.empty() || texture.width <= 0 || texture.height <= 0) return nullptr;
    // A block shorter than its size says would be read past its end by the upload.
    if (texture.pixels.size() < static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height) * 4)
        return nullptr;
    // materialKey is a member reused as a buffer, and each call overwrites it. The mesh generation
    // is part of the key, so a mesh with a new generation gets its own textures instead of those
    // uploaded earlier.
    writeMaterialTextureKey(materialKey, assetId, mesh.generation, static_cast<uint32_t>(materialIndex), texture.name);
    return textureCache.createFromPixelsOnce(materialKey, texture.pixels.data(), static_cast<int32_t>(texture.width),
                                             static_cast<int32_t>(texture.height), commandBuffer, frameSlot, true);
}

std::string_view KavroRenderer::materialTextureRefusal(std::string_view assetId, const PreviewMesh& mesh,
                                                       int materialIndex)
{
    const PreviewTexture* picture = materialPicture(mesh, materialIndex);
    if (picture == nullptr) return {};
    // Must be built from the same parts as in uploadMaterialTexture, or the refusal would be
    // looked up under a key that was never used.
    writeMaterialTextureKey(materialKey, assetId, mesh.generation, static_cast<uint32_t>(materialIndex), picture->name);
    return textureCache.refusal(materialKey);
}

// Uploads every material like prepareObjectMaterials, but for a mesh the caller already holds, and
// notes no problems. The id becomes part of the texture keys, so a later materialTextureRefusal
// needs the same one.
void KavroRenderer::prepareMaterialTextures(const PreviewMesh* mesh, const std::string& id,
                                            VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    if (!meshHasGeometry(mesh)) return;
    for (size_t i = 0; i < mesh->materials.size(); ++i)
        uploadMaterialTexture(id, *mesh, static_cast<int>(i), commandBuffer, frameSlot);
}

// Unlike frameAssetTexture this notes no problem on null; the reason for a raster asset can be
// read with pictureRefusal.
CachedTexture* KavroRenderer::assetTexture(const AssetRecord& asset, const std::filesystem::path& projectDirectory,
                                           VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    return textureCache.textureForAsset(asset, projectDirectory, commandBuffer, frameSlot);
}

std::string_view KavroRenderer::pictureRefusal(const AssetRecord& asset) const
{
    // Only raster assets are looked up under their bare id. Mesh pictures use material keys, so
    // other types get an empty answer.
    if (asset.type != AssetKind::Raster) return {};
    return textureCache.refusal(asset.id);
}

CachedTexture* KavroRenderer::presetThumbnailTexture(const std::filesystem::path& file, VkCommandBuffer commandBuffer,
                                                     uint32_t frameSlot)
{
    return textureCache.getOrLoadPresetThumbnail(presetThumbnailKey(file), file, commandBuffer, frameSlot);
}

} // namespace kavro_engine
