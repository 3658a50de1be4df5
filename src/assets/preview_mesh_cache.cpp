// Preview-mesh cache: keys, stamping, invalidation and the dispatch to the loaders.

#include "assets/preview_mesh_cache.hpp"

#include "assets/asset_import.hpp"
#include "assets/assets_constants.hpp"
#include "assets/model_file_scope.hpp"
#include "document/path_inside_folder.hpp"
#include "document/utf8_path.hpp"
#include "procedural/procedural_generator_registry.hpp"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace kavro_engine {
namespace {

// Preview-mesh cache: keys are the asset id, "|" and a stamp of the source.
constexpr char kPreviewKeySeparator = '|';
constexpr std::string_view kRasterKeyUnavailable = "unavailable";

std::string previewKey(std::string_view assetId, std::string_view stamp)
{
    std::string key(assetId);
    key.push_back(kPreviewKeySeparator);
    key += stamp;
    return key;
}

bool hasFileMesh(AssetKind kind)
{
    return kind == AssetKind::Obj || kind == AssetKind::Gltf || kind == AssetKind::Svg || kind == AssetKind::Raster;
}

// The prefix of a load failure that escaped its loader as an exception (out of memory, for example).
std::string_view loadFailedPrefix(AssetKind kind)
{
    switch (kind) {
    case AssetKind::Obj: return kObjLoadFailedPrefix;
    case AssetKind::Gltf: return kGltfLoadFailedPrefix;
    case AssetKind::Svg: return kSvgLoadFailedPrefix;
    default: return kRasterLoadFailedPrefix;
    }
}

PreviewMesh loadFileMesh(const AssetRecord& asset, const std::filesystem::path& source,
                         const std::filesystem::path& projectDirectory, const RasterTraceResult& trace,
                         std::vector<std::string>& unreadPictures, SharedPictureDecode& picture)
{
    switch (asset.type) {
    case AssetKind::Obj: return loadObjPreview(source, projectDirectory);
    case AssetKind::Gltf: return loadGltfPreview(source, projectDirectory, &unreadPictures);
    case AssetKind::Svg: return loadSvgPreview(source);
    default: return loadRasterPreview(source, ProjectFolder(projectDirectory), trace, &picture);
    }
}

// The material libraries of an OBJ in the project that the model-file rule keeps its loader from
// reading, each as modelFileProblemText names it. One that is only missing is the loader's warning
// and the pack leaves it out too, so it is not named.
std::vector<std::string> refusedObjMaterialLibraries(const std::filesystem::path& model,
                                                     const std::filesystem::path& projectDirectory)
{
    std::vector<std::string> refused;
    const ModelFileScope scope = modelFileScope(model, projectDirectory);
    if (!scope.confined) return refused;
    for (const std::string& name : readObjMaterialLibraryNames(model, ProjectFolder(projectDirectory))) {
        std::filesystem::path reference;
        try {
            reference = pathFromUtf8(name);
        } catch (const std::system_error&) {
            // Where paths are wide, bytes that are no UTF-8 name no file the reader could open.
            continue;
        }
        const ModelFileLocation location = locateModelFile(scope, reference, ModelFileNaming::Obj);
        if (const std::string refusal = modelFileRefusal(location); !refusal.empty())
            refused.push_back(modelFileProblemText(location, refusal, model));
    }
    return refused;
}

} // namespace

std::string previewSourceStamp(const AssetRecord& asset, const std::filesystem::path& projectDirectory)
{
    return sourceStampText(readAssetSourceIdentity(previewSourcePath(asset, projectDirectory)));
}

const PreviewMesh* PreviewMeshCache::getOrLoad(const AssetRecord& asset, const std::filesystem::path& projectDirectory)
{
    if (asset.type == AssetKind::Procedural) return getOrLoadProcedural(asset, projectDirectory);
    if (!hasFileMesh(asset.type)) return nullptr;
    // Read when it was first served: while its stamp stays, nothing new is read.
    if (const PreviewMesh* served = findServedFile(asset, projectDirectory)) return served;
    return getOrLoadFile(asset, projectDirectory);
}

const PreviewMesh* PreviewMeshCache::getOrLoadProcedural(const AssetRecord& asset,
                                                         const std::filesystem::path& projectDirectory)
{
    const auto cached = meshes_.find(asset.id);
    if (cached != meshes_.end()) return &cached->second;
    PreviewMesh mesh;
    // A definition left out by the project's rule is named once, as playback names what it leaves out.
    bool refused = false;
    try {
        // A definition in the project that leads out of it through a link is not read.
        if (std::string refusal = projectFileReadRefusal(previewSourcePath(asset, projectDirectory), projectDirectory);
            !refusal.empty()) {
            refused = true;
            throw std::runtime_error(refusal);
        }
        mesh = loadProceduralPreview(asset, projectDirectory, generatorVersions_);
    } catch (const std::exception& error) {
        mesh = PreviewMesh{};
        mesh.statusText = std::string(kProceduralInvalidPrefix) + error.what();
    }
    if (refused) notes_.push_back(mesh.statusText);
    return insertStamped(asset.id, std::move(mesh));
}

const PreviewMesh* PreviewMeshCache::findKnownRaster(const std::string& assetId,
                                                     const AssetSourceIdentity& picture) const
{
    const auto known = rasterSources_.find(assetId);
    if (known == rasterSources_.end() || !sameSourceStamp(known->second, picture)) return nullptr;
    // The key is formed again so that it always holds the current tracer identity and settings.
    const auto cached = meshes_.find(previewKey(assetId, rasterTraceCacheKey(sourceHashText(known->second))));
    return cached == meshes_.end() ? nullptr : &cached->second;
}

const PreviewMesh* PreviewMeshCache::findServedFile(const AssetRecord& asset,
                                                    const std::filesystem::path& projectDirectory) const
{
    const auto served = servedFiles_.find(asset.id);
    if (served == servedFiles_.end()) return nullptr;
    const ServedFileMesh& last = served->second;
    if (last.type != asset.type || last.source != asset.source || last.folder != projectDirectory) return nullptr;
    const std::optional<FileStamp> stamp = readFileStamp(last.file);
    if (!stamp || *stamp != last.stamp) return nullptr;
    return last.mesh;
}

const PreviewMesh* PreviewMeshCache::rememberServed(const AssetRecord& asset,
                                                    const std::filesystem::path& projectDirectory,
                                                    const AssetSourceIdentity& source, const PreviewMesh* mesh)
{
    // A file whose stamp cannot be read is looked up in full every time.
    if (!source.stamp) {
        servedFiles_.erase(asset.id);
        return mesh;
    }
    ServedFileMesh& served = servedFiles_[asset.id];
    served.type = asset.type;
    served.source = asset.source;
    served.folder = projectDirectory;
    served.file = source.file;
    served.stamp = *source.stamp;
    served.mesh = mesh;
    return mesh;
}

const PreviewMesh* PreviewMeshCache::getOrLoadFile(const AssetRecord& asset,
                                                   const std::filesystem::path& projectDirectory)
{
    // A raster key holds the trace's key. The trace cache, which hashes the whole picture, is asked
    // only when the picture's stamp differs from the one its kept hash was taken at.
    // Read before hashing: a picture rewritten meanwhile gets a new stamp and is hashed again.
    const AssetSourceIdentity source = readAssetSourceIdentity(previewSourcePath(asset, projectDirectory));
    // A source in the project that leads out of it through a link is not read (nor traced): the pack
    // would refuse it.
    if (std::string refusal = projectFileReadRefusal(source.file, projectDirectory); !refusal.empty()) {
        std::string key = previewKey(asset.id, sourceStampText(source));
        if (const auto cached = meshes_.find(key); cached != meshes_.end()) return &cached->second;
        PreviewMesh mesh;
        mesh.statusText = std::string(loadFailedPrefix(asset.type)) + refusal;
        // Nothing draws it, so only this names it: once, while its stamp stays.
        notes_.push_back(mesh.statusText);
        return insertStamped(std::move(key), std::move(mesh));
    }
    RasterTraceResult trace;
    std::string key;
    // A raster's trace and its preview read one decode of the picture.
    SharedPictureDecode rasterPicture(source.file, ProjectFolder(projectDirectory));
    if (asset.type == AssetKind::Raster) {
        if (const PreviewMesh* known = findKnownRaster(asset.id, source))
            return rememberServed(asset, projectDirectory, source, known);
        static const std::vector<std::filesystem::path> kNoListedFiles;
        trace = rasterTraceCache_.getOrTrace(asset, projectDirectory, listedFiles ? listedFiles() : kNoListedFiles,
                                             &rasterPicture);
        if (source.stamp && trace.source.contentHash)
            rasterSources_[asset.id] = {source.file, source.stamp, trace.source.contentHash};
        else
            rasterSources_.erase(asset.id);
        key = previewKey(asset.id, trace.cacheKey.empty() ? kRasterKeyUnavailable : std::string_view(trace.cacheKey));
    } else {
        key = previewKey(asset.id, sourceStampText(source));
    }
    const auto cached = meshes_.find(key);
    if (cached != meshes_.end()) return rememberServed(asset, projectDirectory, source, &cached->second);

    PreviewMesh mesh;
    try {
        std::vector<std::string> unreadPictures;
        mesh = loadFileMesh(asset, source.file, projectDirectory, trace, unreadPictures, rasterPicture);
        // A picture the loader does not read leaves the model drawable, so only this tells.
        for (const std::string& picture : unreadPictures)
            notes_.push_back(std::string(kGltfPictureNotReadPrefix) + picture);
        if (asset.type == AssetKind::Obj && mesh.statusText.empty()) {
            for (const std::string& library : refusedObjMaterialLibraries(source.file, projectDirectory))
                notes_.push_back(std::string(kObjMaterialLibraryNotReadPrefix) + library);
        }
    } catch (const std::exception& error) {
        mesh = PreviewMesh{};
        mesh.statusText = std::string(loadFailedPrefix(asset.type)) + error.what();
    }
    return rememberServed(asset, projectDirectory, source, insertStamped(std::move(key), std::move(mesh)));
}

const PreviewMesh* PreviewMeshCache::insertStamped(std::string key, PreviewMesh mesh)
{
    mesh.generation = nextGeneration_++;
    const auto [entry, inserted] = meshes_.try_emplace(std::move(key));
    entry->second = std::move(mesh);
    return &entry->second;
}

std::vector<std::string> PreviewMeshCache::takeNotes()
{
    return std::exchange(notes_, {});
}

void PreviewMeshCache::invalidateAsset(std::string_view assetId)
{
    rasterSources_.erase(std::string(assetId));
    servedFiles_.erase(std::string(assetId));
    std::erase_if(meshes_, [assetId](const MeshMap::value_type& entry) {
        const std::string_view key = entry.first;
        if (key == assetId) return true;
        return key.size() > assetId.size() && key.starts_with(assetId) && key[assetId.size()] == kPreviewKeySeparator;
    });
}

void PreviewMeshCache::store(std::string key, PreviewMesh mesh)
{
    mesh.updatePreviewPlane();
    // The stored mesh may stand under another key than the one an asset was last served from.
    servedFiles_.clear();
    insertStamped(std::move(key), std::move(mesh));
}

void PreviewMeshCache::syncGeneratorVersions(const ProceduralGeneratorRegistry& registry)
{
    generatorVersions_.clear();
    for (const ProceduralGeneratorDescriptor& descriptor : registry.list())
        generatorVersions_.emplace(descriptor.id, descriptor.version);
    meshes_.clear();
    rasterSources_.clear();
    servedFiles_.clear();
}

} // namespace kavro_engine
