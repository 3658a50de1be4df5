// AssetPreviewService: per-asset preview info, metadata.json and the thumbnail jobs behind it.

#include "editor/previews/asset_preview_service.hpp"
#include "document/atomic_file.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/json_depth.hpp"
#include "document/json_rules.hpp"
#include "document/json_top_level_scalars.hpp"

#include "assets/asset_source_identity.hpp"
#include "assets/audio_player.hpp"
#include "assets/mesh_orientation.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "document/json_document.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_file_read.hpp"
#include "editor/core/authoring_constants.hpp"
#include "editor/previews/mesh_thumbnail.hpp"
#include "mesh/mesh_bounds.hpp"
#include "mesh/preview_mesh.hpp"
#include "procedural/procedural_constants.hpp"
#include "document/project_layout.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

namespace kavro_engine {

namespace {

constexpr std::string_view kPreviewsFolder = "previews";
constexpr std::string_view kPreviewMetadataFile = "metadata.json";
constexpr std::string_view kEdgesThumbnailFile = "thumbnail.png";
constexpr std::string_view kFillThumbnailFile = "thumbnail-fill.png";
// Stored with every metadata.json and compared on reading. Raising it makes the stored files of
// earlier formats count as absent, so counts are taken from the mesh again and thumbnails are
// queued anew.
constexpr int kPreviewMetadataFormat = 8;
constexpr int kCpuThumbnailWidth = 1024;
constexpr int kCpuThumbnailHeight = 768;
// While a GPU request is pending, queueThumbnail refuses the same key. This limit frees the key
// when no file appears, so the thumbnail can be asked for again.
constexpr double kGpuThumbnailTimeoutSeconds = 30.0;
// Source signatures: the raster hash starts from its own basis; other kinds mix a kind tag into
// size XOR write time.
constexpr uint64_t kRasterSignatureBasis = 0x14650fb0739d0383ULL;
// Mixed in by signatureOf for OBJ, glTF and SVG sources. Changing any tag changes the signatures
// of its kinds, which makes their cached metadata and thumbnails stale.
constexpr uint64_t kMeshSignatureTag = 0xf1bbcdcbfa53e0a8ULL;
constexpr uint64_t kTextSignatureTag = 0xd6e8feb86659fd93ULL;
// Preview geometry handed to the panels.
constexpr uint64_t kPreviewEdgeBudget = 900;
constexpr float kPreviewSpan = 1.8f;
constexpr std::string_view kPreviewUnavailableError = "Preview is not available for this asset type";
constexpr std::string_view kPreviewNoGeometryError = "Mesh preview contains no drawable geometry";

} // namespace

namespace fs = std::filesystem;

namespace {

// Tags glTF and procedural signatures, so thumbnails saved while those kinds were drawn mirrored
// are redrawn.
constexpr uint64_t kUprightSignatureTag = 0x5bd1e9955bd1e995ULL;
// Tags every mesh signature, so thumbnails saved while their copy of the mesh lost its bounds and
// preview plane (and so showed a piece of it, or showed it turned) are redrawn.
constexpr uint64_t kWholeFitSignatureTag = 0x9e3779b97f4a7c15ULL;

// Builds the key shared by jobs and gpuRequests: asset "tree" with signature 42 and edges gives
// "tree:42:edges". The id must stay first and be followed by the colon, because invalidateAsset
// finds an asset's requests by that prefix.
std::string jobKey(const std::string& assetId, uint64_t signature, bool edges)
{
    return assetId + ":" + std::to_string(signature) + (edges ? ":edges" : ":fill");
}

// A failed status query counts as missing: the frame must not fail over it.
bool fileExists(const fs::path& path)
{
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

// Failures are ignored, including a file that is already gone, since the callers only clean up and
// the destructor is among them.
void removeQuietly(const fs::path& path)
{
    std::error_code error;
    if (!path.empty()) fs::remove(path, error);
}

// Preview files are written and deleted only where the project's cache folder really is: a "cache"
// that links elsewhere gets no previews.
bool previewPathWritable(const fs::path& path, const fs::path& projectRoot)
{
    // The empty test covers ids that are not plain file names, for which the path functions return
    // an empty path.
    return !path.empty() && isRealPathInsideFolder(path, projectRoot);
}

// A raster's byte hash from the raster basis, any other kind's size and write time with its kind's
// tags; 0 when the one it needs could not be read.
uint64_t signatureOf(const AssetRecord& asset, const AssetSourceIdentity& source)
{
    // Only rasters are identified by content. A result of 0 means "unknown": readPreviewMetadata
    // and queueThumbnail both do nothing for it.
    if (asset.type == AssetKind::Raster) return source.contentHash.value_or(0);
    if (!source.stamp) return 0;
    // Detects a changed source without reading its bytes: size 12 and write time 10 give 6 before
    // the tags. The tags are combined by XOR too, so their order does not matter; a glTF file
    // takes the mesh, upright and whole-fit tags together.
    uint64_t signature = source.stamp->size ^ static_cast<uint64_t>(source.stamp->writeTicks);
    if (asset.type == AssetKind::Obj || asset.type == AssetKind::Gltf || asset.type == AssetKind::Svg)
        signature ^= kMeshSignatureTag;
    if (asset.type == AssetKind::Procedural && isTextGeneratorId(asset.generatorId)) signature ^= kTextSignatureTag;
    // glTF, text and tree thumbnails saved while those kinds were drawn mirrored must be redrawn.
    if (asset.type == AssetKind::Gltf || asset.type == AssetKind::Procedural) signature ^= kUprightSignatureTag;
    return signature ^ kWholeFitSignatureTag;
}

// The job's own mesh: geometry, materials and textures, and the bounds and preview plane that fit
// and turn it, so the thumbnail shows the whole asset as its preview does. Clusters, raster data and
// outlines, which no thumbnail draws, stay behind.
PreviewMesh thumbnailMeshCopy(const PreviewMesh& source)
{
    // The copy lets a task run on after the cache has replaced or erased its entry. Fields are
    // copied by name, so a mesh field that thumbnails come to depend on must be added here, or the
    // task sees its default.
    PreviewMesh copy;
    copy.vertices = source.vertices;
    copy.edges = source.edges;
    copy.triangles = source.triangles;
    copy.materials = source.materials;
    copy.triangleMaterials = source.triangleMaterials;
    copy.textures = source.textures;
    copy.triangleUvs = source.triangleUvs;
    copy.boundsWidth = source.boundsWidth;
    copy.boundsHeight = source.boundsHeight;
    copy.previewPlaneAxis = source.previewPlaneAxis;
    copy.previewPlaneRotation = source.previewPlaneRotation;
    copy.generation = source.generation;
    return copy;
}

struct PreviewSpace {
    float centreX = 0.0f;
    float centreY = 0.0f;
    float scale = 1.0f;

    // Projects onto the XY plane: z is dropped and y keeps its direction, so any flip is left to
    // whoever draws the result.
    Vec2 operator()(const Vec3& v) const { return {(v.x - centreX) * scale, (v.y - centreY) * scale}; }
};

PreviewSpace makePreviewSpace(const std::vector<Vec3>& vertices)
{
    const MeshBounds box = vertexBounds(vertices);
    const Vec3 centre = boundsCentre(box);
    const Vec3 extent = boundsExtent(box);
    PreviewSpace space;
    space.centreX = centre.x;
    space.centreY = centre.y;
    // One scale for both axes keeps the proportions. A box 4 wide and 2 high gets 1.8 / 4 = 0.45,
    // so x spans -0.9..0.9 and y spans -0.45..0.45. The 1e-4 floor prevents a division by zero for
    // a single point or a mesh seen edge-on.
    space.scale = kPreviewSpan / std::max(std::max(extent.x, 1e-4f), std::max(extent.y, 1e-4f));
    return space;
}

void fillPreviewGeometry(AssetPreviewInfo& info, const PreviewMesh& mesh)
{
    const PreviewSpace map = makePreviewSpace(mesh.vertices);
    const std::size_t vertexCount = mesh.vertices.size();
    // Thins large meshes by taking every n-th edge. The division rounds down, so the budget is a
    // target and not a ceiling: 2000 edges give stride 2 and 1000 samples, while 1799 give stride
    // 1 and are all taken.
    const std::size_t edgeStride = std::max<std::size_t>(1, mesh.edges.size() / kPreviewEdgeBudget);
    for (std::size_t e = 0; e < mesh.edges.size(); e += edgeStride) {
        const MeshEdge& edge = mesh.edges[e];
        // Indices come from loaded data, so one past the vertex list is skipped before it is used.
        // The stride does not make up for skipped entries.
        if (edge[0] >= vertexCount || edge[1] >= vertexCount) continue;
        const Vec2 a = map(mesh.vertices[edge[0]]);
        const Vec2 b = map(mesh.vertices[edge[1]]);
        info.edges.push_back({a.x, a.y, b.x, b.y});
    }
    const std::size_t triangleStride = std::max<std::size_t>(1, mesh.triangles.size() / kPreviewTriangleBudget);
    for (std::size_t t = 0; t < mesh.triangles.size(); t += triangleStride) {
        const MeshTriangle& triangle = mesh.triangles[t];
        if (triangle[0] >= vertexCount || triangle[1] >= vertexCount || triangle[2] >= vertexCount) continue;
        Color4 color{0.42f, 0.38f, 0.32f, 0.92f};
        // triangleMaterials runs parallel to triangles but may be shorter or empty. A triangle
        // without an entry, or with a negative or out-of-range material index, keeps the default
        // colour.
        if (t < mesh.triangleMaterials.size()) {
            const int32_t material = mesh.triangleMaterials[t];
            if (material >= 0 && static_cast<std::size_t>(material) < mesh.materials.size()) {
                color = mesh.materials[static_cast<std::size_t>(material)].baseColor;
                // Keeps nearly transparent materials visible in the flat preview: an alpha of 0.1
                // is drawn as 0.35.
                color.a = std::clamp(color.a, 0.35f, 1.0f);
            }
        }
        const Vec2 a = map(mesh.vertices[triangle[0]]);
        const Vec2 b = map(mesh.vertices[triangle[1]]);
        const Vec2 c = map(mesh.vertices[triangle[2]]);
        info.triangles.push_back({a.x, a.y, b.x, b.y, c.x, c.y, color});
    }
}

void fillMaterials(AssetPreviewInfo& info, const PreviewMesh& mesh)
{
    // Counts over all triangles, not over the thinned sample of fillPreviewGeometry. Indices that
    // match no material are left out, so the counts can add up to less than the triangle total,
    // and a material without triangles is still listed with 0.
    std::vector<uint64_t> faces(mesh.materials.size(), 0);
    for (const int32_t material : mesh.triangleMaterials)
        if (material >= 0 && static_cast<std::size_t>(material) < faces.size())
            ++faces[static_cast<std::size_t>(material)];
    for (std::size_t m = 0; m < mesh.materials.size(); ++m) {
        const PreviewMaterial& material = mesh.materials[m];
        info.materials.push_back({material.id, material.name, material.baseColor, faces[m]});
    }
}

// Turns a loader exception into null, which buildPreviewInfo reports as an unavailable preview, so
// one bad asset cannot break the frame. The returned mesh still belongs to the cache.
const PreviewMesh* loadMesh(PreviewMeshCache& meshes, const AssetRecord& asset, const fs::path& projectRoot)
{
    try {
        return meshes.getOrLoad(asset, projectRoot);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

// The stateless form: it reads the source's identity on every call and, for a picture, hashes all
// its bytes. AssetPreviewService::sourceSignature avoids the repeated hashing.
uint64_t previewSourceSignature(const AssetRecord& asset, const fs::path& projectRoot)
{
    const fs::path source = previewSourcePath(asset, projectRoot);
    if (asset.type != AssetKind::Raster) return signatureOf(asset, readAssetSourceIdentity(source));
    // A picture's bytes are hashed through the project's door: never one the rule refuses or past its bound.
    return signatureOf(asset, readAssetSourceIdentity(source, ProjectFolder(projectRoot),
                                                      {kRasterSignatureBasis, kPictureFileMaxBytes}));
}

// Returns an empty path for an id that is not a plain file name, which keeps such an id from
// forming a path outside the previews folder. Callers must treat empty as "no file".
fs::path previewMetadataPath(const std::string& assetId, const fs::path& projectRoot)
{
    if (!isPlainFileName(assetId)) return {};
    return projectRoot / kProjectCacheFolder / kPreviewsFolder / cacheFolderNameForId(assetId) / kPreviewMetadataFile;
}

// The two drawing styles have separate files in the folder that also holds the asset's
// metadata.json, so one style does not overwrite the other.
fs::path thumbnailPath(const std::string& assetId, const fs::path& projectRoot, bool edges)
{
    if (!isPlainFileName(assetId)) return {};
    return projectRoot / kProjectCacheFolder / kPreviewsFolder / cacheFolderNameForId(assetId) /
           (edges ? kEdgesThumbnailFile : kFillThumbnailFile);
}

bool isTextGeneratorId(std::string_view id)
{
    return id == kTextGeneratorId;
}

// The keys must match kPreviewMetadataKeys, since the reader drops every other member. When the
// meaning of a field changes, raise kPreviewMetadataFormat as well.
std::string previewMetadataJson(const PreviewMetadata& entry)
{
    nlohmann::json json = nlohmann::json::object();
    json["format"] = kPreviewMetadataFormat;
    json["sourceSignature"] = entry.signature;
    json["raster"] = entry.raster;
    json["width"] = entry.width;
    json["height"] = entry.height;
    json["vertexCount"] = entry.vertexCount;
    json["edgeCount"] = entry.edgeCount;
    json["triangleCount"] = entry.triangleCount;
    return writeJsonDocument(json);
}

AssetPreviewService::AssetPreviewService(Clock clock) : clock_(std::move(clock))
{
    // An empty clock would throw when called, so it is replaced by the steady clock. A supplied
    // clock controls when GPU requests expire.
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

AssetPreviewService::~AssetPreviewService()
{
    discardJobFiles();
}

void AssetPreviewService::discardJobFiles()
{
    for (auto& [key, job] : jobs) {
        // The task must end before its file is removed, or it could write the PNG after the
        // removal and leave it behind. This makes clear() and the destructor block until every
        // running render is done.
        if (job.result.valid()) job.result.wait();
        removeQuietly(job.jobPath);
    }
}

// Keeps a picture's hash next to the file stamp it was read under, so that calling this every
// frame costs a stamp query instead of a full read. Other kinds need no such cache, as their
// signature is made from the stamp itself.
uint64_t AssetPreviewService::sourceSignature(const AssetRecord& asset, const fs::path& projectRoot)
{
    if (asset.type != AssetKind::Raster) return previewSourceSignature(asset, projectRoot);
    // The stamp is read before the bytes are hashed: a picture rewritten meanwhile is hashed again.
    const AssetSourceIdentity current = readAssetSourceIdentity(previewSourcePath(asset, projectRoot));
    // Without a stamp there is nothing to compare later, so the kept hash is dropped instead of
    // being trusted when the file returns.
    if (!current.stamp) {
        rasterSources_.erase(asset.id);
        return previewSourceSignature(asset, projectRoot);
    }
    const auto known = rasterSources_.find(asset.id);
    if (known != rasterSources_.end() && sameSourceStamp(known->second, current))
        return signatureOf(asset, known->second);
    const AssetSourceIdentity hashed = readAssetSourceIdentity(current.file, ProjectFolder(projectRoot),
                                                               {kRasterSignatureBasis, kPictureFileMaxBytes});
    // A picture whose bytes could not be hashed is kept as well, with an empty hash. Its signature
    // then stays 0, and the read is not repeated until the stamp changes.
    AssetSourceIdentity& kept = rasterSources_[asset.id];
    kept = {current.file, current.stamp, hashed.contentHash};
    return signatureOf(asset, kept);
}

float AssetPreviewService::audioDurationSeconds(const AssetRecord& asset, const fs::path& projectRoot)
{
    const AssetSourceIdentity current = readAssetSourceIdentity(previewSourcePath(asset, projectRoot));
    const auto known = audioDurations_.find(asset.id);
    // The length is reused while the stamp matches, so a sound is not probed on every frame. When
    // audioDurationProbe is set it replaces the built-in probe.
    if (known != audioDurations_.end() && sameSourceStamp(known->second.source, current)) return known->second.seconds;
    const float seconds = audioDurationProbe ? audioDurationProbe(current.file)
                                             : probeAudioDurationSeconds(current.file, ProjectFolder(projectRoot));
    // A file without a stamp (missing, unreadable) is probed again on the next call.
    if (current.stamp)
        audioDurations_[asset.id] = {current, seconds};
    else
        audioDurations_.erase(asset.id);
    return seconds;
}

void AssetPreviewService::clear()
{
    // Must come before jobs.clear(), because it takes the futures to wait for and the files to
    // delete from that map.
    discardJobFiles();
    rasterSources_.clear();
    audioDurations_.clear();
    jobs.clear();
    metadata.clear();
    queuedSignatures.clear();
    gpuRequests.clear();
}

// Drops only what is held in memory; files stay on disk. A CPU job already running is not stopped,
// but with its queued signature gone pollThumbnailJobs deletes its output unless the same
// signature is queued again first.
void AssetPreviewService::invalidateAsset(std::string_view assetId)
{
    const std::string id(assetId);
    metadata.erase(id);
    queuedSignatures.erase(id);
    rasterSources_.erase(id);
    audioDurations_.erase(id);
    // The colon keeps asset "tree" from also dropping the requests of "tree2".
    const std::string prefix = id + ":";
    std::erase_if(gpuRequests, [&](const auto& request) { return request.first.starts_with(prefix); });
}

void AssetPreviewService::forgetAsset(std::string_view assetId, const fs::path& projectRoot)
{
    invalidateAsset(assetId);
    const std::string id(assetId);
    for (const fs::path& path : {previewMetadataPath(id, projectRoot), thumbnailPath(id, projectRoot, true)}) {
        if (previewPathWritable(path, projectRoot)) removeQuietly(path);
    }
}

AssetPreviewInfo AssetPreviewService::buildPreviewInfo(const AssetRecord& asset, const fs::path& projectRoot,
                                                       PreviewMeshCache& meshes, bool edges)
{
    // Finished jobs are collected first, so a thumbnail that has just been completed is already in
    // place when its file is looked for further down.
    pollThumbnailJobs();
    expireGpuThumbnailRequests();

    AssetPreviewInfo info;
    const uint64_t signature = sourceSignature(asset, projectRoot);
    readPreviewMetadata(asset.id, projectRoot, signature);
    const auto cachedEntry = metadata.find(asset.id);
    // The signature is compared again because readPreviewMetadata leaves an existing entry alone,
    // even one made from an older state of the source.
    const bool cached = cachedEntry != metadata.end() && cachedEntry->second.signature == signature;

    // Sounds return before any mesh is loaded, and they write no metadata and queue no thumbnail.
    if (asset.type == AssetKind::Wav || asset.type == AssetKind::Mp3) {
        info.available = true;
        info.audio = true;
        info.audioDurationSeconds = audioDurationSeconds(asset, projectRoot);
        return info;
    }
    const PreviewMesh* mesh = loadMesh(meshes, asset, projectRoot);
    if (!mesh) {
        info.error = kPreviewUnavailableError;
        return info;
    }
    // A mesh can exist and still carry a message from its loader; that message is shown in place
    // of a picture.
    if (!mesh->statusText.empty()) {
        info.error = mesh->statusText;
        return info;
    }
    if (!mesh->rasterPixels.empty()) {
        info.available = true;
        info.raster = true;
        info.width = mesh->rasterWidth;
        info.height = mesh->rasterHeight;
        info.rasterColors = mesh->rasterPixels;
        if (!cached) writePreviewMetadata(asset.id, projectRoot, {signature, true, info.width, info.height, 0, 0, 0});
        return info;
    }
    // Vertices alone are not enough: a mesh without edges and triangles has nothing to draw.
    if (mesh->vertices.empty() || (mesh->edges.empty() && mesh->triangles.empty())) {
        info.error = kPreviewNoGeometryError;
        return info;
    }

    info.available = true;
    info.mesh = mesh;
    if (cached) {
        info.vertexCount = cachedEntry->second.vertexCount;
        info.edgeCount = cachedEntry->second.edgeCount;
        info.triangleCount = cachedEntry->second.triangleCount;
    } else {
        info.vertexCount = mesh->vertices.size();
        info.edgeCount = mesh->edges.size();
        info.triangleCount = mesh->triangles.size();
    }
    fillMaterials(info, *mesh);
    if (!cached)
        writePreviewMetadata(asset.id, projectRoot,
                             {signature, false, 0, 0, info.vertexCount, info.edgeCount, info.triangleCount});
    // A changed source is redrawn although an old thumbnail exists, and an unchanged one is drawn
    // when the file for this style is missing. The second case can hold for many frames while a
    // job runs; queueThumbnail rejects the repeats.
    if (!cached || !fileExists(thumbnailPath(asset.id, projectRoot, edges)))
        queueThumbnail(asset, *mesh, projectRoot, signature, meshIsYDown(asset), edges);
    fillPreviewGeometry(info, *mesh);
    return info;
}

void AssetPreviewService::pollThumbnailJobs()
{
    for (auto it = jobs.begin(); it != jobs.end();) {
        ThumbnailJob& job = it->second;
        // A zero wait only asks for the state, so the frame never blocks on a render.
        if (!job.result.valid() || job.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        bool ok = false;
        try {
            // get() rethrows what the task threw, which here counts as a failed render.
            ok = job.result.get();
        } catch (...) {
            ok = false;
        }
        const auto queued = queuedSignatures.find(job.assetId);
        // A result counts only if its signature is still the latest queued for the asset. If the
        // source changes from 41 to 42 during a render, the late result for 41 is deleted instead
        // of replacing the newer picture.
        const bool current = queued != queuedSignatures.end() && queued->second == job.signature;
        bool moved = false;
        if (ok && current) {
            std::error_code error;
            fs::create_directories(job.finalPath.parent_path(), error);
            if (!error) {
                removeQuietly(job.finalPath);
                // The task wrote into the same folder under its own name, so a reader of finalPath
                // does not meet a half-written PNG from it.
                fs::rename(job.jobPath, job.finalPath, error);
                moved = !error;
            }
        }
        if (!moved) {
            removeQuietly(job.jobPath);
            // After a failure the signature no longer counts as queued. For an outdated job the
            // entry belongs to newer work and must stay.
            if (current) queuedSignatures.erase(queued);
        }
        it = jobs.erase(it);
    }
}

void AssetPreviewService::expireGpuThumbnailRequests()
{
    const auto now = clock_();
    const auto timeout = std::chrono::duration<double>(kGpuThumbnailTimeoutSeconds);
    std::erase_if(gpuRequests, [&](const auto& entry) {
        // A request made at 100 s is dropped by the first call after 130 s, or earlier once its
        // file exists.
        return fileExists(entry.second.output) || now - entry.second.requestedAt > timeout;
    });
}

void AssetPreviewService::readPreviewMetadata(const std::string& assetId, const fs::path& projectRoot,
                                              uint64_t signature)
{
    // The disk is consulted only while memory holds no entry for the asset; a stale entry is
    // replaced later by writePreviewMetadata.
    if (signature == 0 || metadata.contains(assetId)) return;
    const fs::path path = previewMetadataPath(assetId, projectRoot);
    if (path.empty()) return;
    if (std::optional<PreviewMetadata> entry = readPreviewMetadataFile(path, signature, projectRoot))
        metadata[assetId] = *entry;
}

namespace {

// The metadata file's own keys: the only members its reader keeps.
constexpr std::string_view kPreviewMetadataKeys[] = {"format", "width",     "height",        "sourceSignature",
                                                     "raster", "edgeCount", "triangleCount", "vertexCount"};

} // namespace

// Returns a value only for a readable file of the current format whose signature matches. Every
// other outcome is nullopt, which callers treat like a missing file.
std::optional<PreviewMetadata> readPreviewMetadataFile(const fs::path& file, uint64_t signature,
                                                       const fs::path& projectFolder)
{
    std::optional<PreviewMetadata> read;
    try {
        const ProjectFileRead opened =
            readProjectFile(file, ProjectFolder(projectFolder), {kJsonCacheFileMaxBytes}, {}, [&](std::string&& bytes) {
                // Read without building the file's tree: a file of any size takes no more than the fields.
                ParsedJsonTree fields;
                readJsonTopLevelScalars(bytes, kPreviewMetadataKeys, fields);
                // Numbers go through the shared reader, which range-checks them before any conversion.
                const nlohmann::json& json = fields.document;
                int64_t format = 0;
                uint64_t sourceSignature = 0;
                readOptional(json, "format", format, 0);
                readOptional(json, "sourceSignature", sourceSignature, uint64_t{0});
                // Leaving the callback here keeps `read` empty, so a mismatch ends as nullopt
                // although the file itself was read successfully. A missing format falls back to 0
                // and is rejected too.
                if (format != kPreviewMetadataFormat || sourceSignature != signature) return;
                PreviewMetadata entry;
                entry.signature = signature;
                readOptional(json, "raster", entry.raster, false);
                readOptional(json, "width", entry.width, 0);
                readOptional(json, "height", entry.height, 0);
                readOptional(json, "vertexCount", entry.vertexCount, uint64_t{0});
                readOptional(json, "edgeCount", entry.edgeCount, uint64_t{0});
                readOptional(json, "triangleCount", entry.triangleCount, uint64_t{0});
                read = entry;
            });
        if (!opened.ok()) return std::nullopt;
    } catch (const std::exception&) {
        // A foreign or broken file is overwritten the next time the metadata is written.
        return std::nullopt;
    }
    return read;
}

void AssetPreviewService::writePreviewMetadata(const std::string& assetId, const fs::path& projectRoot,
                                               const PreviewMetadata& entry)
{
    // Memory is updated before the disk, so a folder that cannot be written does not cause a new
    // attempt on every frame.
    metadata[assetId] = entry;
    const fs::path path = previewMetadataPath(assetId, projectRoot);
    // Checked before create_directories, so that no folder is made through a cache folder that
    // links elsewhere.
    if (!previewPathWritable(path, projectRoot)) return;
    try {
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error) return;
        AtomicWriteMessages messages{kAtomicWriteOpenError, kAtomicWriteError, false, projectRoot};
        if (listedFiles) messages.keep = listedFiles();
        writeFileAtomically(path, previewMetadataJson(entry), messages);
    } catch (const std::exception&) {
        // The in-memory entry stays; the file is written again after the signature changes.
    }
}

// Offers the drawing to the GPU hook first and otherwise starts a CPU task. Calling it again for
// the same work is cheap, since a pending key or a finished file ends it before the mesh is
// copied.
void AssetPreviewService::queueThumbnail(const AssetRecord& asset, const PreviewMesh& mesh, const fs::path& projectRoot,
                                         uint64_t signature, bool flipY, bool edges)
{
    if (signature == 0) return;
    const fs::path finalPath = thumbnailPath(asset.id, projectRoot, edges);
    if (finalPath.empty()) return;
    // Signature and style are part of the name, as in "thumbnail-42-edges.png", so jobs of one
    // asset that overlap write to different files.
    const fs::path jobPath =
        finalPath.parent_path() / ("thumbnail-" + std::to_string(signature) + (edges ? "-edges" : "-fill") + ".png");
    const std::string key = jobKey(asset.id, signature, edges);
    if (jobs.contains(key) || gpuRequests.contains(key)) return;
    const auto queued = queuedSignatures.find(asset.id);
    // The queued signature alone is not enough: it is shared by both styles, and the file may have
    // been deleted, so the file must exist too.
    if (queued != queuedSignatures.end() && queued->second == signature && fileExists(finalPath)) return;

    if (!previewPathWritable(finalPath, projectRoot)) return;
    PreviewMesh copy = thumbnailMeshCopy(mesh);
    queuedSignatures[asset.id] = signature;
    std::vector<fs::path> keep;
    if (listedFiles) keep = listedFiles();
    // The hook answers false to decline. The mesh and the keep list are therefore not moved into
    // it: the CPU task below still needs them.
    if (gpuThumbnailHook &&
        gpuThumbnailHook(
            ThumbnailRequest{.key = asset.id, .output = finalPath, .flipY = flipY, .edges = edges, .keep = keep},
            copy)) {
        gpuRequests[key] = {finalPath, clock_()};
        return;
    }
    try {
        // std::launch::async is required: a deferred task would never report ready to the zero
        // wait in pollThumbnailJobs. The captures are values, so the task does not depend on the
        // service or the mesh cache.
        std::future<bool> result =
            std::async(std::launch::async, [copy = std::move(copy), jobPath, flipY, edges, keep = std::move(keep)] {
                return renderMeshThumbnail(copy, jobPath, flipY, kCpuThumbnailWidth, kCpuThumbnailHeight, edges, keep);
            });
        jobs[key] = ThumbnailJob{asset.id, signature, jobPath, finalPath, std::move(result)};
    } catch (const std::exception&) {
        // Starting a thread can fail. Taking the mark back leaves the asset as not queued, so a
        // later call can try again.
        queuedSignatures.erase(asset.id);
    }
}

} // namespace kavro_engine
