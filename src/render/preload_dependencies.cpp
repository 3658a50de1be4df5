// The dependency check of the playback preload.

#include "render/preload_dependencies.hpp"

#include "animation/draw_profile_resolution.hpp"
#include "document/utf8_path.hpp"
#include "render/render_constants.hpp"

#include <stdexcept>

namespace kavro_engine {

namespace {

void insertId(std::set<std::string>& ids, const std::string& id)
{
    if (!id.empty()) ids.insert(id);
}

void collectSceneAssetIds(const Scene& scene, std::set<std::string>& ids)
{
    const SceneBackground& background = scene.content.background;
    if (background.enabled) insertId(ids, background.assetId);
    const SceneHand& hand = scene.content.hand;
    if (hand.visible && hand.enabled) {
        insertId(ids, hand.handAssetId);
        insertId(ids, hand.handAlphaAssetId);
        insertId(ids, hand.pencilAssetId);
        insertId(ids, hand.pencilModelAssetId);
    }
    for (const SceneObject& object : scene.objects) {
        if (object.enabled) insertId(ids, object.assetId);
    }
    for (const SceneVisualLayer& layer : scene.visualLayers) {
        if (layer.enabled) insertId(ids, layer.assetId);
    }
}

bool isAudio(AssetKind kind)
{
    return kind == AssetKind::Wav || kind == AssetKind::Mp3;
}

bool hasPreviewMesh(AssetKind kind)
{
    return kind == AssetKind::Obj || kind == AssetKind::Gltf || kind == AssetKind::Svg || kind == AssetKind::Raster ||
           kind == AssetKind::Procedural;
}

void checkAsset(const AssetRecord& asset, const std::filesystem::path& projectDirectory, PreviewMeshCache& meshCache)
{
    if (!asset.enabled) throw std::runtime_error(std::string(kPreloadDisabled) + asset.name);
    const std::filesystem::path source = asset.source.is_absolute() ? asset.source : projectDirectory / asset.source;
    if (!isAudio(asset.type)) {
        // std::filesystem::exists(path) throws "status" for every error but "not found".
        if (!std::filesystem::exists(source))
            throw std::runtime_error(std::string(kPreloadSourceMissing) + pathToUtf8(source));
    }
    if (!hasPreviewMesh(asset.type)) return;
    const PreviewMesh* mesh = meshCache.getOrLoad(asset, projectDirectory);
    if (mesh && mesh->isDrawable()) return;
    const std::string reason = mesh ? mesh->statusText : std::string(kPreloadNullMesh);
    throw std::runtime_error(std::string(kPreloadDecodeFailedPrefix) + asset.name +
                             std::string(kPreloadDecodeFailedSeparator) + reason);
}

} // namespace

std::set<std::string> collectPreloadAssetIds(const Project& project, const std::vector<int32_t>& order)
{
    std::set<std::string> ids;
    for (const int32_t index : order) {
        if (index < 0 || static_cast<std::size_t>(index) >= project.scenes.size()) continue;
        const Scene& scene = project.scenes[static_cast<std::size_t>(index)];
        if (scene.enabled) collectSceneAssetIds(scene, ids);
    }
    return ids;
}

std::set<std::string> checkPreloadDependencies(const Project& project, const std::filesystem::path& projectDirectory,
                                               const std::vector<int32_t>& order, PreviewMeshCache& meshCache)
{
    std::set<std::string> ids = collectPreloadAssetIds(project, order);
    for (const std::string& id : ids) {
        const AssetRecord* asset = findAsset(project, id);
        if (!asset) throw std::runtime_error(std::string(kPreloadMissingFromProject) + id);
        checkAsset(*asset, projectDirectory, meshCache);
    }
    return ids;
}

} // namespace kavro_engine
