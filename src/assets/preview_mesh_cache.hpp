#pragma once

// The per-runtime cache of preview meshes: asset + source stamp -> PreviewMesh. A failed load is
// cached like a good one, its reason in the mesh's status text; touching the file changes the stamp
// and so retries it. A raster's key holds its trace key, which is kept per asset while the picture's
// size and write time stay the same, so a repeat call neither hashes nor reads the picture. A file
// asset asked for again with the same source, folder and file stamp is served from what its last
// call found, with one stat of the file and no allocation (the frame asks for every mesh it draws).
// Main thread only.

#include "mesh/preview_mesh.hpp"
#include "assets/asset_source_identity.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "assets/file_stamp.hpp"
#include "assets/raster_trace_cache.hpp"
#include "document/asset_records.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

class ProceduralGeneratorRegistry;

// "size:ticks" of the asset's source file, or "missing" when it cannot be queried. Never throws.
std::string previewSourceStamp(const AssetRecord& asset, const std::filesystem::path& projectDirectory);

class PreviewMeshCache {
public:
    // Node-based: an entry stays at its address until it is erased.
    using MeshMap = std::unordered_map<std::string, PreviewMesh>;

    MeshMap::const_iterator find(const std::string& key) const { return meshes_.find(key); }
    MeshMap::const_iterator end() const { return meshes_.end(); }
    std::size_t size() const { return meshes_.size(); }

    // Null for kinds without a mesh (unknown, wav, mp3, depth_sequence); otherwise never null and never
    // throws. The pointer stays valid until invalidateAsset or syncGeneratorVersions erases the entry.
    const PreviewMesh* getOrLoad(const AssetRecord& asset, const std::filesystem::path& projectDirectory);
    // Erases the keys equal to the id or beginning with the id and "|", and the raster hash kept for it.
    void invalidateAsset(std::string_view assetId);
    // Recomputes the preview plane, stamps the mesh and puts it under the key (in place when the
    // entry exists, so pointers to it stay valid).
    void store(std::string key, PreviewMesh mesh);
    // Takes every registered generator's version (the first of a repeated id) and empties the cache.
    void syncGeneratorVersions(const ProceduralGeneratorRegistry& registry);

    // Log lines about what loads since the last call left out, oldest first; taking them empties the
    // list. A glTF's picture that is not read ("glTF picture not read: " + the file, the reason and the
    // model) or an OBJ's material library the model-file rule refuses ("OBJ material library not read: "
    // + the same), while the mesh still draws; and a source or definition the project's rule refuses
    // (the mesh's status text), which nothing draws. Each once, while its file's stamp stays.
    std::vector<std::string> takeNotes();

    // The files the project lists, which the tidy after a raster trace's cache file is written must
    // leave; asked for only when a picture is traced anew. Unset: none.
    std::function<const std::vector<std::filesystem::path>&()> listedFiles;

private:
    // What the last call for a file asset served, and the source, folder and stamp it was for.
    struct ServedFileMesh {
        AssetKind type = AssetKind::Unknown;
        std::filesystem::path source; // as the asset names it
        std::filesystem::path folder; // the project folder it was resolved in
        std::filesystem::path file;   // the file read, whose stamp is checked again
        FileStamp stamp;
        const PreviewMesh* mesh = nullptr;
    };

    const PreviewMesh* insertStamped(std::string key, PreviewMesh mesh);
    const PreviewMesh* getOrLoadProcedural(const AssetRecord& asset, const std::filesystem::path& projectDirectory);
    const PreviewMesh* getOrLoadFile(const AssetRecord& asset, const std::filesystem::path& projectDirectory);
    // The cached mesh of a raster whose picture has the stamp it had when it was hashed; null otherwise.
    const PreviewMesh* findKnownRaster(const std::string& assetId, const AssetSourceIdentity& picture) const;
    // The mesh served last for this file asset while its source, folder and file stamp are the same.
    const PreviewMesh* findServedFile(const AssetRecord& asset, const std::filesystem::path& projectDirectory) const;
    const PreviewMesh* rememberServed(const AssetRecord& asset, const std::filesystem::path& projectDirectory,
                                      const AssetSourceIdentity& source, const PreviewMesh* mesh);

    MeshMap meshes_;
    std::vector<std::string> notes_;
    // By asset id: a raster's picture, its stamp read before the trace cache hashed it, and that hash.
    std::unordered_map<std::string, AssetSourceIdentity> rasterSources_;
    std::unordered_map<std::string, ServedFileMesh> servedFiles_; // by asset id
    GeneratorVersions generatorVersions_;
    RasterTraceCache rasterTraceCache_;
    uint64_t nextGeneration_ = 1; // 0 means "never entered the cache"
};

} // namespace kavro_engine
