// Collection and checks of a sequence's preload dependencies.

#include "render/preload_dependencies.hpp"

#include "document/document_constants.hpp"
#include "document/project_records.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <stdexcept>

namespace kavro_engine {
namespace {

void addDistinct(std::vector<std::string>& list, const std::string& value)
{
    if (value.empty()) return;
    if (std::find(list.begin(), list.end(), value) != list.end()) return;
    list.push_back(value);
}

void collectScene(const Scene& scene, PreloadDependencies& result)
{
    const SceneContent& content = scene.content;
    if (content.background.enabled) addDistinct(result.assetIds, content.background.assetId);
    const SceneHand& hand = content.hand;
    if (hand.enabled && hand.visible) {
        addDistinct(result.assetIds, hand.handAssetId);
        addDistinct(result.assetIds, hand.handAlphaAssetId);
        addDistinct(result.assetIds, hand.pencilAssetId);
        addDistinct(result.assetIds, hand.pencilModelAssetId);
    }
    for (const SceneObject& object : scene.objects)
        if (object.enabled) addDistinct(result.assetIds, object.assetId);
    for (const SceneVisualLayer& layer : scene.visualLayers) {
        if (!layer.enabled) continue;
        addDistinct(result.assetIds, layer.assetId);
        if (layer.type != kDepthContourLayerType || !layer.hole.enabled) continue;
        result.depthLayers.push_back({layer.id, layer.assetId, layer.depthContour.rgbBackgroundCutoff});
        addDistinct(result.depthLayerIds, layer.id);
    }
}

const AssetRecord* firstAsset(const Project& project, const std::string& assetId)
{
    for (const AssetRecord& asset : project.assets)
        if (asset.id == assetId) return &asset;
    return nullptr;
}

} // namespace

PreloadDependencies collectPreloadDependencies(const Project& project, const std::vector<int>& sceneIndices)
{
    PreloadDependencies result;
    for (int index : sceneIndices) {
        if (index < 0 || static_cast<size_t>(index) >= project.scenes.size()) continue;
        const Scene& scene = project.scenes[static_cast<size_t>(index)];
        if (scene.enabled) collectScene(scene, result);
    }
    return result;
}

const AssetRecord& requirePreloadAsset(const Project& project, const std::string& assetId)
{
    const AssetRecord* asset = firstAsset(project, assetId);
    if (asset == nullptr) throw std::runtime_error(std::string(kPreloadMissingPrefix) + assetId);
    if (!asset->enabled) throw std::runtime_error(std::string(kPreloadDisabledPrefix) + asset->name);
    return *asset;
}

const AssetRecord& requireDepthSequenceAsset(const Project& project, const PreloadDepthLayer& layer)
{
    const AssetRecord* asset = firstAsset(project, layer.assetId);
    if (asset == nullptr || asset->type != AssetKind::DepthSequence || !asset->enabled)
        throw std::runtime_error(std::string(kPreloadDepthInvalidPrefix) + layer.assetId);
    return *asset;
}

bool preloadMeshNeedsUpload(const AssetRecord& asset, const PreviewMesh* mesh)
{
    const std::string prefix = std::string(kPreloadMeshPrefix) + asset.name + "': ";
    if (mesh == nullptr) throw std::runtime_error(prefix + std::string(kPreloadMeshNull));
    if (mesh->statusText.empty()) {
        if (!mesh->vertices.empty() && !mesh->edges.empty()) return mesh->rasterPixels.empty();
        if (!mesh->rasterPixels.empty()) return false;
    }
    throw std::runtime_error(prefix + mesh->statusText);
}

} // namespace kavro_engine
