// Raster trace cache: source hash, cache key and file name, reading and writing the cache file.

#include "assets/raster_trace_cache.hpp"
#include "document/bounded_file_read.hpp"

#include "assets/asset_source_identity.hpp"
#include "assets/assets_constants.hpp"
#include "assets/raster_trace.hpp"
#include "document/atomic_file.hpp"
#include "document/document_constants.hpp"
#include "document/project_file_read.hpp"
#include "document/json_document.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "document/json_depth.hpp"

#include "document/load_budget.hpp"
#include "document/utf8_path.hpp"
#include "mesh/mesh_constants.hpp"
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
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

// Reads a cache file token by token: the key is compared as soon as it is read, so a cache of other
// bytes stops there, and the points go straight into the paths, never into a tree of the file. A file
// holding more paths or points than a trace can make is no trace: reading stops at the first one past
// them. What a file costs is therefore the trace it holds, whatever its size or shape.
class TraceCacheReader {
public:
    explicit TraceCacheReader(const std::string& expectedKey) : expectedKey_(expectedKey) {}

    bool null() { return scalar(Scalar::Null, 0.0); }
    bool boolean(bool value) { return scalar(Scalar::Number, value ? 1.0 : 0.0); }
    bool number_integer(json::number_integer_t value) { return scalar(Scalar::Number, static_cast<double>(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(Scalar::Number, static_cast<double>(value)); }
    bool number_float(json::number_float_t value, const json::string_t&) { return scalar(Scalar::Number, value); }
    bool string(json::string_t& value)
    {
        if (depth_ == 1 && member_ == Member::CacheKey) return (keyMatches_ = value == expectedKey_);
        if (depth_ == 1 && member_ == Member::TracerVersion) return (tracerMatches_ = value == kRasterTracerIdentity);
        return scalar(Scalar::Other, 0.0);
    }
    bool binary(json::binary_t&) { return false; }
    bool key(json::string_t& name)
    {
        if (depth_ != 1) return true;
        member_ = name == kRasterTraceCacheKeyKey        ? Member::CacheKey
                  : name == kRasterTraceTracerVersionKey ? Member::TracerVersion
                  : name == kRasterTracePathsKey         ? Member::Paths
                                                         : Member::Other;
        return true;
    }
    bool start_object(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(true); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // Whether the whole document was a cache for the key: then its paths are moved out.
    bool finish(bool parsed, std::vector<Polyline>& paths)
    {
        if (!parsed || !keyMatches_ || !tracerMatches_ || !pathsRead_) return false;
        paths = std::move(paths_);
        return true;
    }

private:
    enum class Member { Other, CacheKey, TracerVersion, Paths };
    enum class Scalar { Null, Number, Other };
    // The depths, counted in open containers, of the root object, the paths array, a path and a point.
    static constexpr int kRootDepth = 1;
    static constexpr int kPathsDepth = 2;
    static constexpr int kPathDepth = 3;
    static constexpr int kPointDepth = 4;

    // A value inside the container at the current depth.
    bool scalar(Scalar kind, double number)
    {
        if (depth_ == 0) return false;
        if (depth_ == kRootDepth) return member_ == Member::Other;
        if (!inPaths_) return true;
        switch (depth_) {
        case kPathsDepth: return kind == Scalar::Null; // a null path holds no point
        case kPathDepth: return false;                 // a point is an array
        case kPointDepth:
            if (coordinate_ < 2) {
                if (kind != Scalar::Number) return false;
                (coordinate_ == 0 ? point_.x : point_.y) = saturatedFloat(number);
            }
            ++coordinate_;
            return true;
        default: return true;
        }
    }

    bool open(bool isArray)
    {
        if (depth_ == 0 && isArray) return false;
        if (depth_ == kRootDepth) {
            if (member_ == Member::CacheKey || member_ == Member::TracerVersion) return false;
            if (member_ == Member::Paths) {
                if (!isArray) return false;
                inPaths_ = true;
                paths_.clear();
                points_ = 0;
            }
        } else if (inPaths_) {
            if (depth_ == kPathsDepth) {
                path_.clear();
            } else if (depth_ == kPathDepth) {
                if (!isArray) return false;
                coordinate_ = 0;
            } else if (depth_ == kPointDepth) {
                if (coordinate_ < 2) return false;
                ++coordinate_;
            }
        }
        ++depth_;
        return true;
    }

    bool close()
    {
        --depth_;
        if (!inPaths_) return true;
        if (depth_ == kPathDepth) {
            if (coordinate_ < 2 || ++points_ > kRasterTraceMostPoints) return false;
            path_.push_back(point_);
        } else if (depth_ == kPathsDepth) {
            if (path_.size() >= 2) {
                if (paths_.size() >= kRasterTracePathCap) return false;
                paths_.push_back(std::move(path_));
                path_ = {};
            }
        } else if (depth_ == kRootDepth) {
            inPaths_ = false;
            pathsRead_ = true;
        }
        return true;
    }

    static float saturatedFloat(double value)
    {
        constexpr auto high = static_cast<double>(std::numeric_limits<float>::max());
        return value > high ? std::numeric_limits<float>::max()
                            : (value < -high ? std::numeric_limits<float>::lowest() : static_cast<float>(value));
    }

    const std::string& expectedKey_;
    int depth_ = 0;
    Member member_ = Member::Other;
    bool keyMatches_ = false;
    bool tracerMatches_ = false;
    bool pathsRead_ = false;
    bool inPaths_ = false;
    std::size_t points_ = 0;
    int coordinate_ = 0;
    Vec2 point_;
    Polyline path_;
    std::vector<Polyline> paths_;
};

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

// The steps of getOrTrace after the asset's kind is known, into `result`. Ordinary failures are
// reported in the result; a refusal of the budget, or any other exception, raises.
void traceOrReuse(const AssetRecord& asset, const std::filesystem::path& projectFolder,
                  const std::vector<std::filesystem::path>& keep, SharedPictureDecode* sharedPicture,
                  RasterTraceResult& result)
{
    // The picture may lie anywhere the source names (absolute, or relative with ".."); only the cache
    // file is kept inside the project.
    const std::filesystem::path picture = projectFolder / asset.source;
    const ProjectFolder project(projectFolder);

    // A status query that fails for another reason than absence (access denied) is reported, not raised.
    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::status(picture, statusError);
    if (statusError && status.type() != std::filesystem::file_type::not_found) {
        result.error = std::string(kRasterSourceUnreadablePrefix) + picture.string();
        return;
    }
    if (!std::filesystem::is_regular_file(status)) {
        result.error = std::string(kRasterSourceMissingPrefix) + picture.string();
        return;
    }
    // A picture named in the project that leads out of it through a link is neither hashed, decoded nor
    // traced, and nothing of it is written into the project: the pack would refuse it.
    if (std::string refusal = projectFileReadRefusal(picture, projectFolder); !refusal.empty()) {
        result.error = std::move(refusal);
        return;
    }
    // A picture past its bound is refused by name before a byte of it is hashed.
    if (std::string refusal; !isBoundedRegularFile(picture, kPictureFileMaxBytes, &refusal) && !refusal.empty()) {
        result.error = std::move(refusal);
        return;
    }
    result.source = readAssetSourceIdentity(picture, project, {kFnv1aOffsetBasis, kPictureFileMaxBytes});
    result.sourceHash = sourceHashText(result.source);
    if (result.sourceHash.empty()) {
        result.error = std::string(kRasterSourceUnreadablePrefix) + picture.string();
        return;
    }
    result.cacheKey = rasterTraceCacheKey(result.sourceHash);
    result.cacheFile = rasterTraceCacheFile(asset, projectFolder);

    // A cache file that leads out of the project through a link is not read (the pack refuses it); the
    // trace is made afresh, and storing it names the refusal. A cache that is not valid for the key,
    // whatever is wrong with it, is a miss.
    if (readRasterTraceCache(result.cacheFile, project, result.cacheKey, result.paths)) {
        result.traced = true;
        result.fromCache = true;
        return;
    }
    result.paths.clear();
    try {
        result.paths = sharedPicture && sharedPicture->file() == picture ? traceRasterPaths(*sharedPicture)
                                                                         : traceRasterPaths(picture, project);
        storeTrace(asset, projectFolder, keep, result);
    } catch (const LoadBudgetExceeded&) {
        throw;
    } catch (const std::exception& error) {
        result.error = std::string(kRasterTraceFailedPrefix) + error.what();
    }
}

} // namespace

std::string rasterSourceHash(const std::filesystem::path& file, const ProjectFolder& project)
{
    return sourceHashText(readAssetSourceIdentity(file, project, {kFnv1aOffsetBasis, kPictureFileMaxBytes}));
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

bool readRasterTraceCache(const std::filesystem::path& cacheFile, const ProjectFolder& project,
                          const std::string& expectedKey, std::vector<Polyline>& paths)
{
    try {
        // A cache file that leads out of the project through a link is not read (the pack refuses it).
        bool found = false;
        const ProjectFileRead read =
            readProjectFileStream(cacheFile, project, {kJsonCacheFileMaxBytes}, {}, [&](std::istream& in) {
                TraceCacheReader reader(expectedKey);
                // Text after the document's one value is not read. The reader fills plain lists: the
                // load budget may refuse inside the parse.
                bool parsed = false;
                {
                    const LoadBudgetRefusalSection refusable;
                    parsed = json::sax_parse(in, &reader, json::input_format_t::json, false, false);
                }
                found = reader.finish(parsed, paths);
            });
        if (!read.ok()) paths.clear();
        return read.ok() && found;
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
        try {
            result.error = std::string(kRasterTraceNotRasterError);
        } catch (...) {
        }
        return result;
    }
    // Everything from the picture's status to the stored file runs under one budget and one handler:
    // hashing, reading the cache, tracing and writing it may each be refused, and nothing leaves here.
    const std::optional<uint64_t> refusedAt =
        loadBudgetRefusedAt(kLoadMemoryBudget, [&](const LoadBudgetScope& budget) {
            try {
                traceOrReuse(asset, projectFolder, keep, sharedPicture, result);
            } catch (const std::exception& error) {
                // A picture whose pixels the budget refused fails to decode: refused by the budget's name.
                if (!budget.exceeded()) result.error = std::string(kRasterTraceFailedPrefix) + error.what();
            }
        });
    if (!refusedAt) return result;
    // A refused picture keeps no paths and is not stored.
    result.traced = false;
    result.fromCache = false;
    result.paths = {};
    try {
        // Named with the system's own separators, as the loaders' budget refusals are.
        const std::filesystem::path named = (projectFolder / asset.source).make_preferred();
        result.error =
            std::string(kRasterTraceFailedPrefix) + loadBudgetRefusal(*refusedAt, utf8TextOfNative(named.native()));
    } catch (...) {
        // Out of room outside the budget: the bare prefix still says the trace failed.
        result.error = kRasterTraceFailedPrefix;
    }
    return result;
}

} // namespace kavro_engine
