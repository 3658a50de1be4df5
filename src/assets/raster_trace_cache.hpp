#pragma once

// Traced outlines of raster assets, kept in one JSON file per asset under the project's "cache"
// folder and reused while the picture's bytes, the tracer and its settings stay the same.

#include "assets/asset_source_identity.hpp"
#include "assets/image_decode.hpp"
#include "mesh/preview_mesh.hpp"
#include "document/asset_records.hpp"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace kavro_engine {

struct RasterTraceResult {
    bool traced = false;        // paths are valid and stored on disk (a cache hit, or a fresh trace written)
    bool fromCache = false;     // paths were read from the cache file
    AssetSourceIdentity source; // the picture's stamp and byte hash; empty until the picture is hashed
    std::string sourceHash;     // "fnv1a64:" + 16 hex digits; empty when the picture was not hashed
    std::string cacheKey;       // sourceHash + tracer identity and settings; empty until the hash is known
    std::filesystem::path cacheFile;
    std::vector<Polyline> paths; // longest first
    std::string error;           // empty, or why the paths are not usable
};

// Holds no state: everything lives in the cache files. Never throws: every failure, file-system
// errors included, is reported in the result's error. The tidy of leftover temporary files after a
// cache file is written leaves every file of `keep` (what the project lists). A trace takes its
// pixels from `picture` when that is the asset's own picture, so that a caller that needs them too
// decodes the file once.
class RasterTraceCache {
public:
    RasterTraceResult getOrTrace(const AssetRecord& asset, const std::filesystem::path& projectFolder,
                                 const std::vector<std::filesystem::path>& keep = {},
                                 SharedPictureDecode* picture = nullptr) const;
};

// 64-bit FNV-1a of the picture's bytes as "fnv1a64:<16 hex digits>"; empty when the picture cannot be
// read, is refused by the project's rule or is larger than a picture's bound.
std::string rasterSourceHash(const std::filesystem::path& file, const ProjectFolder& project);
// The asset id with every byte other than ASCII letters, digits, '-' and '_' replaced by '_';
// "raster" when the id is empty; the id's hashed name ("hashed-" + 16 hexadecimal digits) when the id
// is too long to name a file or itself begins with "hashed-" (takesHashedCacheName).
std::string rasterTraceCacheName(const AssetRecord& asset);
std::string rasterTraceCacheKey(const std::string& sourceHash);
std::filesystem::path rasterTraceCacheFile(const AssetRecord& asset, const std::filesystem::path& projectFolder);

// True when the file is a valid cache for the key; the paths are then filled. Never throws.
bool readRasterTraceCache(const std::filesystem::path& cacheFile, const ProjectFolder& project,
                          const std::string& expectedKey, std::vector<Polyline>& paths);
nlohmann::json writeTracedPaths(const std::vector<Polyline>& paths);

} // namespace kavro_engine
