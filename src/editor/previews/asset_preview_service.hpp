#pragma once

// The editor's source of asset previews and the keeper of the asset thumbnails on disk: counts,
// decimated geometry and colour grids for the panels, metadata.json per asset, and thumbnail PNGs
// made by the renderer (through a hook) or by CPU jobs on asynchronous tasks. Main thread only.

#include "assets/asset_source_identity.hpp"
#include "document/asset_records.hpp"
#include "editor/previews/asset_preview_requests.hpp"
#include "render/thumbnail_request.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

class PreviewMeshCache;
struct PreviewMesh;

class AssetPreviewService {
public:
    // True when the renderer has the thumbnail queued; the request's key is the asset id.
    using GpuThumbnailHook = std::function<bool(const ThumbnailRequest&, const PreviewMesh&)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The length in seconds of a sound file, 0 when unknown; empty means probeAudioDurationSeconds.
    using AudioDurationProbe = std::function<float(const std::filesystem::path&)>;
    // The files the project lists, which the tidy after a metadata or thumbnail write must leave.
    using ListedFiles = std::function<const std::vector<std::filesystem::path>&()>;

    // An empty clock means the steady clock.
    explicit AssetPreviewService(Clock clock = {});
    ~AssetPreviewService();
    AssetPreviewService(const AssetPreviewService&) = delete;
    AssetPreviewService& operator=(const AssetPreviewService&) = delete;

    // edges is the project's previewEdges setting: the thumbnail kind kept up to date. A sound's
    // duration is probed once per source (file, size and write time) and kept until that changes.
    AssetPreviewInfo buildPreviewInfo(const AssetRecord& asset, const std::filesystem::path& projectRoot,
                                      PreviewMeshCache& meshes, bool edges);
    // Forgets the cached metadata, the queued signature and the asset's GPU requests; running CPU
    // jobs finish and their files are then discarded.
    void invalidateAsset(std::string_view assetId);
    // invalidateAsset, then deletes metadata.json and thumbnail.png (the fill thumbnail stays).
    void forgetAsset(std::string_view assetId, const std::filesystem::path& projectRoot);
    // Waits for every CPU job, deletes their files and empties every map; the hook stays.
    void clear();

    std::unordered_map<std::string, PreviewMetadata> metadata;
    std::unordered_map<std::string, ThumbnailJob> jobs; // by job key
    std::unordered_map<std::string, uint64_t> queuedSignatures;
    std::unordered_map<std::string, GpuThumbnailRequest> gpuRequests; // by job key
    GpuThumbnailHook gpuThumbnailHook;
    AudioDurationProbe audioDurationProbe;
    ListedFiles listedFiles; // asked for only when a file is written; unset: none

private:
    void pollThumbnailJobs();
    void expireGpuThumbnailRequests();
    void readPreviewMetadata(const std::string& assetId, const std::filesystem::path& projectRoot, uint64_t signature);
    void writePreviewMetadata(const std::string& assetId, const std::filesystem::path& projectRoot,
                              const PreviewMetadata& entry);
    void queueThumbnail(const AssetRecord& asset, const PreviewMesh& mesh, const std::filesystem::path& projectRoot,
                        uint64_t signature, bool flipY, bool edges);
    void discardJobFiles();
    // previewSourceSignature, with a raster's hash kept while its size and write time stay the same.
    uint64_t sourceSignature(const AssetRecord& asset, const std::filesystem::path& projectRoot);
    // The sound's duration, probed again only when its file, size or write time changed.
    float audioDurationSeconds(const AssetRecord& asset, const std::filesystem::path& projectRoot);

    // A sound's probed duration and the source it was probed from.
    struct AudioDuration {
        AssetSourceIdentity source;
        float seconds = 0.0f;
    };

    // By asset id: a raster's file, its stamp read before hashing and its hash from the raster basis.
    std::unordered_map<std::string, AssetSourceIdentity> rasterSources_;
    // By asset id.
    std::unordered_map<std::string, AudioDuration> audioDurations_;
    Clock clock_;
};

// 0 when there is no usable source: the raster's bytes hashed, else size XOR write time with a
// kind tag.
uint64_t previewSourceSignature(const AssetRecord& asset, const std::filesystem::path& projectRoot);

// Both paths are empty for an asset id that is not one plain file name: such an id must not name a
// folder of the cache. An id too long to name a folder has its hashed name there (cacheFolderNameForId).
std::filesystem::path previewMetadataPath(const std::string& assetId, const std::filesystem::path& projectRoot);
std::filesystem::path thumbnailPath(const std::string& assetId, const std::filesystem::path& projectRoot, bool edges);

bool isTextGeneratorId(std::string_view id);

// "metadata.json" of an entry: sorted keys, two-space indent, one trailing newline.
std::string previewMetadataJson(const PreviewMetadata& entry);
// The entry a metadata.json file holds, when it is of this format and for the given source signature;
// none for a foreign, broken or outdated file. Never throws.
// Read through the door of the project in `projectFolder`: a file its rule refuses is not read.
std::optional<PreviewMetadata> readPreviewMetadataFile(const std::filesystem::path& file, uint64_t signature,
                                                       const std::filesystem::path& projectFolder);

} // namespace kavro_engine
