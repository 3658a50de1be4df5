// Collection and checks of a sequence's preload dependencies.

#include "render/preload_dependencies.hpp"

#include "animation/draw_profile_resolution.hpp"
#include "document/document_constants.hpp"
#include "document/utf8_path.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace kavro_engine {
namespace {

// Preload dependency check: each message is followed by the asset id, name or path it names.
constexpr std::string_view kPreloadMissingFromProject = "Preload dependency is missing from project: ";
constexpr std::string_view kPreloadDisabled = "Preload dependency is disabled: ";
constexpr std::string_view kPreloadSourceMissing = "Preload source is missing: ";
// "Preload mesh decode failed for '<name>': <status text>"
constexpr std::string_view kPreloadDecodeFailedPrefix = "Preload mesh decode failed for '";
constexpr std::string_view kPreloadDecodeFailedSeparator = "': ";
constexpr std::string_view kPreloadNullMesh = "null mesh";
constexpr std::string_view kPreloadMeshPrefix = "Cannot preload mesh asset '";
constexpr std::string_view kPreloadMeshNull = "mesh cache returned null";
constexpr std::string_view kPreloadDepthInvalidPrefix = "Depth sequence preload dependency is invalid: ";
// "Cannot preload depth sequence asset '<name>': the preload's depth sequences need <total> MB of
// memory with it, more than the load budget of <budget> MB"
constexpr std::string_view kPreloadDepthPrefix = "Cannot preload depth sequence asset '";
constexpr std::string_view kPreloadDepthBudgetTotal = "': the preload's depth sequences need ";
constexpr std::string_view kPreloadDepthBudgetLimit = " MB of memory with it, more than the load budget of ";
constexpr std::string_view kPreloadDepthBudgetUnit = " MB";
// Decimal megabytes, not units of 1,048,576 bytes.
constexpr uint64_t kBytesPerMegabyte = 1'000'000;
// A preloaded texture's RGBA8 pixels are held twice until the preload's frame is done: the image and
// its staging copy.
constexpr uint64_t kPreloadTextureCopies = 2;
constexpr uint64_t kTextureBytesPerPixel = 4;

// An empty id counts as no reference. The set drops duplicates, so an asset used by several scenes
// is checked once.
void insertId(std::set<std::string>& ids, const std::string& id)
{
    if (!id.empty()) ids.insert(id);
}

// Follows the enabled flags at every level, so a switched-off background, object or layer may name
// a missing or disabled asset without failing the preload by itself.
void collectScene(const Scene& scene, PreloadDependencies& result)
{
    const SceneBackground& background = scene.content.background;
    if (background.enabled) insertId(result.assetIds, background.assetId);
    const SceneHand& hand = scene.content.hand;
    // Both flags must be set. The four ids are independent of each other, and those left empty are
    // skipped.
    if (hand.visible && hand.enabled) {
        insertId(result.assetIds, hand.handAssetId);
        insertId(result.assetIds, hand.handAlphaAssetId);
        insertId(result.assetIds, hand.pencilAssetId);
        insertId(result.assetIds, hand.pencilModelAssetId);
    }
    for (const SceneObject& object : scene.objects)
        if (object.enabled) insertId(result.assetIds, object.assetId);
    for (const SceneVisualLayer& layer : scene.visualLayers) {
        if (!layer.enabled) continue;
        insertId(result.assetIds, layer.assetId);
        // The asset of every enabled layer is already recorded at this point; only depth contours
        // with an enabled hole are also listed as depth layers.
        if (layer.type != VisualLayerType::DepthContour || !layer.hole.enabled) continue;
        // This list gains an entry for each visit, so a scene that occurs twice in the order adds
        // its layers twice. The id list below holds each id once, in the order first met, which is
        // why it is a searched vector and not a sorted set.
        result.depthLayers.push_back({layer.id, layer.assetId, layer.depthContour.rgbBackgroundCutoff});
        std::vector<std::string>& ids = result.depthLayerIds;
        if (std::find(ids.begin(), ids.end(), layer.id) == ids.end()) ids.push_back(layer.id);
    }
}

bool isAudio(AssetKind kind)
{
    return kind == AssetKind::Wav || kind == AssetKind::Mp3;
}

// The kinds whose preview mesh has to decode before the preload may go on; for others checkAsset
// stops after looking for the source file.
bool hasPreviewMesh(AssetKind kind)
{
    return kind == AssetKind::Obj || kind == AssetKind::Gltf || kind == AssetKind::Svg || kind == AssetKind::Raster ||
           kind == AssetKind::Procedural;
}

// Returns quietly when the asset passes and throws at the first problem. A relative source is
// taken from the project directory. Audio skips the file test and has no preview mesh, so a
// missing sound does not stop the preload here.
void checkAsset(const AssetRecord& asset, const std::filesystem::path& projectDirectory, PreviewMeshCache& meshCache)
{
    const std::filesystem::path source = asset.source.is_absolute() ? asset.source : projectDirectory / asset.source;
    if (!isAudio(asset.type)) {
        // Only a file that is not there is missing. Any other answer of the file system (a name it
        // refuses, a folder it may not enter) is left to the asset's loader, which names the asset.
        std::error_code error;
        if (std::filesystem::status(source, error).type() == std::filesystem::file_type::not_found)
            throw std::runtime_error(std::string(kPreloadSourceMissing) + pathToUtf8(source));
    }
    if (!hasPreviewMesh(asset.type)) return;
    const PreviewMesh* mesh = meshCache.getOrLoad(asset, projectDirectory);
    if (mesh && mesh->isDrawable()) return;
    // A mesh that exists but cannot be drawn explains itself through its status text; a null one
    // has none, so a fixed reason stands in.
    const std::string reason = mesh ? mesh->statusText : std::string(kPreloadNullMesh);
    throw std::runtime_error(std::string(kPreloadDecodeFailedPrefix) + asset.name +
                             std::string(kPreloadDecodeFailedSeparator) + reason);
}

} // namespace

// Indices outside the scene list and disabled scenes are passed over without an error, so an order
// with no usable scene gives empty results.
PreloadDependencies collectPreloadDependencies(const Project& project, const std::vector<int32_t>& order)
{
    PreloadDependencies result;
    for (const int32_t index : order) {
        if (index < 0 || static_cast<std::size_t>(index) >= project.scenes.size()) continue;
        const Scene& scene = project.scenes[static_cast<std::size_t>(index)];
        if (scene.enabled) collectScene(scene, result);
    }
    return result;
}

std::set<std::string> collectPreloadAssetIds(const Project& project, const std::vector<int32_t>& order)
{
    return collectPreloadDependencies(project, order).assetIds;
}

// The set is walked in sorted id order and the first failure throws. With several bad assets the
// message therefore names the one with the lowest id, not the one met first in the scene order.
// The ids are returned only when all of them pass.
std::set<std::string> checkPreloadDependencies(const Project& project, const std::filesystem::path& projectDirectory,
                                               const std::vector<int32_t>& order, PreviewMeshCache& meshCache)
{
    std::set<std::string> ids = collectPreloadAssetIds(project, order);
    for (const std::string& id : ids)
        checkAsset(requirePreloadAsset(project, id), projectDirectory, meshCache);
    return ids;
}

// Returns the found record itself, not a copy, so the reference must not outlive it. A missing
// asset is reported by id because there is no record to take a name from.
const AssetRecord& requirePreloadAsset(const Project& project, const std::string& assetId)
{
    const AssetRecord* asset = findAsset(project, assetId);
    if (asset == nullptr) throw std::runtime_error(std::string(kPreloadMissingFromProject) + assetId);
    if (!asset->enabled) throw std::runtime_error(std::string(kPreloadDisabled) + asset->name);
    return *asset;
}

// A missing, disabled or differently typed asset gives the same message, which uses the id because
// the record may be null.
const AssetRecord& requireDepthSequenceAsset(const Project& project, const PreloadDepthLayer& layer)
{
    const AssetRecord* asset = findAsset(project, layer.assetId);
    if (asset == nullptr || asset->type != AssetKind::DepthSequence || !asset->enabled)
        throw std::runtime_error(std::string(kPreloadDepthInvalidPrefix) + layer.assetId);
    return *asset;
}

// True means the mesh has vertices and edges but no raster pixels; a mesh with raster pixels gives
// false, with or without geometry. Any status text throws, even when geometry is present, and so
// does a mesh that has neither geometry nor pixels.
bool preloadMeshNeedsUpload(const AssetRecord& asset, const PreviewMesh* mesh)
{
    if (mesh == nullptr) throw std::runtime_error(preloadMeshFailure(asset, kPreloadMeshNull));
    if (mesh->statusText.empty()) {
        if (!mesh->vertices.empty() && !mesh->edges.empty()) return mesh->rasterPixels.empty();
        if (!mesh->rasterPixels.empty()) return false;
    }
    throw std::runtime_error(preloadMeshFailure(asset, mesh->statusText));
}

// Adds the field textures, one per frame and each held twice, to the resident size of the
// sequence. For 10 frames of 512 x 512 the textures take 10 * 1,048,576 * 2 = 20,971,520 bytes.
// The leading uint64_t in each product keeps it from being computed in 32 bits.
uint64_t depthPreloadSequenceBytes(const DepthSequenceExtent& extent)
{
    const uint64_t fieldTexture = uint64_t{extent.width} * extent.height * kTextureBytesPerPixel;
    return depthSequenceResidentBytes(extent) + uint64_t{extent.frameCount} * fieldTexture * kPreloadTextureCopies;
}

// Counts only the colour textures, which have their own width and height; the sum is 0 when either
// is 0. Thirty frames of 1920 x 1080 take 30 * 8,294,400 * 2 = 497,664,000 bytes.
uint64_t depthPreloadColorBytes(const DepthSequenceExtent& extent)
{
    const uint64_t colorTexture = uint64_t{extent.colorWidth} * extent.colorHeight * kTextureBytesPerPixel;
    return uint64_t{extent.frameCount} * colorTexture * kPreloadTextureCopies;
}

std::string depthPreloadBudgetFailure(const AssetRecord& asset, uint64_t totalBytes, uint64_t budgetBytes)
{
    // Rounded up while the budget below is rounded down, so a total just over the limit never
    // reads as equal to it: 500,000,001 bytes against 500,000,000 shows 501 and 500. Testing the
    // remainder avoids the overflow that adding 999,999 first could cause.
    const uint64_t totalMegabytes = totalBytes / kBytesPerMegabyte + (totalBytes % kBytesPerMegabyte != 0 ? 1 : 0);
    return std::string(kPreloadDepthPrefix) + asset.name + std::string(kPreloadDepthBudgetTotal) +
           std::to_string(totalMegabytes) + std::string(kPreloadDepthBudgetLimit) +
           std::to_string(budgetBytes / kBytesPerMegabyte) + std::string(kPreloadDepthBudgetUnit);
}

std::string preloadMeshFailure(const AssetRecord& asset, std::string_view reason)
{
    return std::string(kPreloadMeshPrefix) + asset.name + "': " + std::string(reason);
}

} // namespace kavro_engine
