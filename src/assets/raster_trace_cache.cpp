// Raster trace cache: source hash, cache key and file name, reading and writing the cache file.

#include "assets/raster_trace_cache.hpp"
#include "document/bounded_file_read.hpp"

#include "assets/asset_source_identity.hpp"
#include "assets/assets_constants.hpp"
#include "assets/raster_trace.hpp"
#include "document/atomic_file.hpp"
#include "document/document_constants.hpp"
#include "document/json_document.hpp"
#include "document/json_rules.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "document/json_depth.hpp"

#include "document/load_budget.hpp"
#include "document/utf8_path.hpp"
#include "mesh/mesh_constants.hpp"
#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kavro_engine {
namespace {

// Raster tracing.
constexpr std::string_view kRasterTracerIdentity = "marching-squares-v2";
// Raster trace cache: one JSON file per raster asset under the project's cache folder.
constexpr std::string_view kRasterTraceCacheSuffix = ".raster-trace.json";
static_assert(kRasterTraceCacheSuffix.size() <= kLongestIdNameAddition,
              "a cache name built from an id of the longest kept length must still fit a file name");
constexpr std::string_view kRasterTraceCacheFallbackName = "raster";
constexpr std::string_view kRasterTraceCacheFormat = "kavro-raster-trace-cache";
constexpr int32_t kRasterTraceCacheVersion = 2;
constexpr std::string_view kRasterTraceCacheStatus = "traced";
// The key is the source hash, then the tracer and its settings; any change re-traces.
constexpr std::string_view kRasterTraceKeyTracer = ":tracer=";
constexpr std::string_view kRasterTraceKeySettings = ":maxDimension=96:threshold=0.52:simplify=0.0025";
constexpr std::string_view kRasterTraceFormatKey = "format";
constexpr std::string_view kRasterTraceVersionKey = "version";
constexpr std::string_view kRasterTraceAssetIdKey = "assetId";
constexpr std::string_view kRasterTraceSourceKey = "source";
constexpr std::string_view kRasterTraceSourceHashKey = "sourceHash";
constexpr std::string_view kRasterTraceCacheKeyKey = "cacheKey";
constexpr std::string_view kRasterTraceTracerVersionKey = "tracerVersion";
constexpr std::string_view kRasterTraceSettingsKey = "settings";
constexpr std::string_view kRasterTraceMaxDimensionKey = "maxDimension";
constexpr std::string_view kRasterTraceThresholdKey = "threshold";
constexpr std::string_view kRasterTraceSimplifyKey = "simplifyTolerance";
constexpr std::string_view kRasterTracePathCountKey = "pathCount";
constexpr std::string_view kRasterTracePathsKey = "paths";
constexpr std::string_view kRasterTraceStatusKey = "status";
constexpr std::string_view kRasterTraceNotRasterError = "Raster trace cache received a non-raster asset";
constexpr std::string_view kRasterSourceMissingPrefix = "Raster source is missing: ";
constexpr std::string_view kRasterSourceUnreadablePrefix = "Raster source cannot be read: ";
constexpr std::string_view kRasterTraceFailedPrefix = "Raster trace failed: ";
constexpr std::string_view kRasterCacheNotWritablePrefix = "Raster cache cannot be written: ";
constexpr std::string_view kRasterCacheWriteFailedPrefix = "Raster cache write failed: ";

using nlohmann::json;

bool isCacheNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

json rasterTraceDocument(const AssetRecord& asset, const RasterTraceResult& result)
{
    json settings = json::object();
    settings[kRasterTraceMaxDimensionKey] = kRasterTraceLongestGridSide;
    settings[kRasterTraceThresholdKey] = static_cast<double>(kRasterTraceInkThreshold);
    settings[kRasterTraceSimplifyKey] = static_cast<double>(kRasterTraceSimplifyTolerance);

    json document = json::object();
    document[kRasterTraceFormatKey] = kRasterTraceCacheFormat;
    document[kRasterTraceVersionKey] = kRasterTraceCacheVersion;
    document[kRasterTraceAssetIdKey] = asset.id;
    document[kRasterTraceSourceKey] = assetSourceText(asset.source);
    document[kRasterTraceSourceHashKey] = result.sourceHash;
    document[kRasterTraceCacheKeyKey] = result.cacheKey;
    document[kRasterTraceTracerVersionKey] = kRasterTracerIdentity;
    document[kRasterTraceSettingsKey] = std::move(settings);
    document[kRasterTracePathCountKey] = static_cast<uint64_t>(result.paths.size());
    document[kRasterTracePathsKey] = writeTracedPaths(result.paths);
    document[kRasterTraceStatusKey] = kRasterTraceCacheStatus;
    return document;
}

// The text of a string member, or empty when it is absent.
std::string optionalText(const json& document, std::string_view key)
{
    const auto it = document.find(key);
    return it == document.end() ? std::string() : it->get<std::string>();
}

// Writes the cache file through its temporary file and sets the result's error when that fails.
// Failures other than opening or writing the temporary file raise.
void storeTrace(const AssetRecord& asset, const std::filesystem::path& projectFolder,
                const std::vector<std::filesystem::path>& keep, RasterTraceResult& result)
{
    // A cache folder that links out of the project is not written through.
    if (!isRealPathInsideFolder(result.cacheFile, projectFolder)) {
        result.error = std::string(kPathLeavesFolderPrefix) + result.cacheFile.string();
        return;
    }
    std::filesystem::create_directories(result.cacheFile.parent_path());
    const std::string text = writeJsonDocument(rasterTraceDocument(asset, result));
    AtomicWriteMessages messages{kRasterCacheNotWritablePrefix, kRasterCacheWriteFailedPrefix, true};
    messages.keep = keep;
    try {
        writeFileAtomically(result.cacheFile, text, messages);
    } catch (const AtomicWriteError& error) {
        result.error = error.what();
        return;
    }
    result.traced = true;
}

} // namespace

std::string rasterSourceHash(const std::filesystem::path& file)
{
    return sourceHashText(readAssetSourceIdentity(file, kFnv1aOffsetBasis));
}

std::string rasterTraceCacheName(const AssetRecord& asset)
{
    if (takesHashedCacheName(asset.id)) return hashedNameForId(asset.id);
    std::string name = asset.id;
    for (char& c : name) {
        if (!isCacheNameByte(static_cast<unsigned char>(c))) c = '_';
    }
    return name.empty() ? std::string(kRasterTraceCacheFallbackName) : name;
}

std::string rasterTraceCacheKey(const std::string& sourceHash)
{
    return sourceHash + std::string(kRasterTraceKeyTracer) + std::string(kRasterTracerIdentity) +
           std::string(kRasterTraceKeySettings);
}

std::filesystem::path rasterTraceCacheFile(const AssetRecord& asset, const std::filesystem::path& projectFolder)
{
    return projectCacheFolder(projectFolder) / (rasterTraceCacheName(asset) + std::string(kRasterTraceCacheSuffix));
}

json writeTracedPaths(const std::vector<Polyline>& paths)
{
    json out = json::array();
    for (const Polyline& path : paths) {
        json points = json::array();
        for (const Vec2& point : path)
            points.push_back(json::array({static_cast<double>(point.x), static_cast<double>(point.y)}));
        out.push_back(std::move(points));
    }
    return out;
}

bool readTracedPaths(const json& document, std::vector<Polyline>& paths)
{
    if (!document.is_object()) return false;
    const auto stored = document.find(kRasterTracePathsKey);
    if (stored == document.end() || !stored->is_array()) return false;
    paths.clear();
    try {
        for (const json& storedPath : *stored) {
            Polyline path;
            for (const json& point : storedPath) {
                if (!point.is_array() || point.size() < 2) throw std::runtime_error("invalid point");
                Vec2 value;
                readNumber(point[0], value.x);
                readNumber(point[1], value.y);
                path.push_back(value);
            }
            if (path.size() >= 2) paths.push_back(std::move(path));
        }
    } catch (const std::exception&) {
        paths.clear();
        return false;
    }
    return true;
}

bool readRasterTraceCache(const std::filesystem::path& cacheFile, const std::string& expectedKey,
                          std::vector<Polyline>& paths)
{
    const BoundedFileRead read = readBoundedFile(cacheFile, kJsonCacheFileMaxBytes);
    if (read.status != FileReadStatus::Ok) return false;
    try {
        const json document = parseJsonText(read.bytes);
        if (optionalText(document, kRasterTraceCacheKeyKey) != expectedKey) return false;
        if (optionalText(document, kRasterTraceTracerVersionKey) != kRasterTracerIdentity) return false;
        return readTracedPaths(document, paths);
    } catch (const std::exception&) {
        return false;
    }
}

RasterTraceResult RasterTraceCache::getOrTrace(const AssetRecord& asset, const std::filesystem::path& projectFolder,
                                               const std::vector<std::filesystem::path>& keep,
                                               SharedPictureDecode* sharedPicture) const
{
    RasterTraceResult result;
    if (asset.type != AssetKind::Raster) {
        result.error = std::string(kRasterTraceNotRasterError);
        return result;
    }
    // The picture may lie anywhere the source names (absolute, or relative with ".."); only the cache
    // file is kept inside the project.
    const std::filesystem::path picture = projectFolder / asset.source;

    // A status query that fails for another reason than absence (access denied) is reported, not raised.
    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::status(picture, statusError);
    if (statusError && status.type() != std::filesystem::file_type::not_found) {
        result.error = std::string(kRasterSourceUnreadablePrefix) + picture.string();
        return result;
    }
    if (!std::filesystem::is_regular_file(status)) {
        result.error = std::string(kRasterSourceMissingPrefix) + picture.string();
        return result;
    }
    result.source = readAssetSourceIdentity(picture, kFnv1aOffsetBasis);
    result.sourceHash = sourceHashText(result.source);
    if (result.sourceHash.empty()) {
        result.error = std::string(kRasterSourceUnreadablePrefix) + picture.string();
        return result;
    }
    result.cacheKey = rasterTraceCacheKey(result.sourceHash);
    result.cacheFile = rasterTraceCacheFile(asset, projectFolder);

    // A cache file that leads out of the project through a link is not read (the pack refuses it); the
    // trace is made afresh, and storing it names the refusal.
    if (projectFileReadRefusal(result.cacheFile, projectFolder).empty() &&
        readRasterTraceCache(result.cacheFile, result.cacheKey, result.paths)) {
        result.traced = true;
        result.fromCache = true;
        return result;
    }
    result.paths.clear();
    try {
        uint64_t refusedAt = 0;
        {
            // A picture whose decoding and tracing pass the load budget is refused and keeps no paths.
            LoadBudgetScope budget(kLoadMemoryBudget);
            try {
                result.paths = sharedPicture && sharedPicture->file() == picture ? traceRasterPaths(*sharedPicture)
                                                                                 : traceRasterPaths(picture);
            } catch (const LoadBudgetExceeded&) {
            } catch (const std::exception&) {
                // A picture whose pixels the budget refused fails to decode: refused by the budget's name.
                if (!budget.exceeded()) throw;
            }
            if (budget.exceeded()) refusedAt = budget.budgetBytes();
        }
        if (refusedAt != 0) {
            result.paths = {};
            // Named with the system's own separators, as the loaders' budget refusals are.
            const std::filesystem::path named = std::filesystem::path(picture).make_preferred();
            result.error =
                std::string(kRasterTraceFailedPrefix) + loadBudgetRefusal(refusedAt, utf8TextOfNative(named.native()));
            return result;
        }
        storeTrace(asset, projectFolder, keep, result);
    } catch (const std::exception& error) {
        result.error = std::string(kRasterTraceFailedPrefix) + error.what();
    }
    return result;
}

} // namespace kavro_engine
