#include "assets/depth_sequence_runtime.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/project_file_read.hpp"
#include "document/file_input_stream.hpp"
#include "document/load_budget.hpp"
#include "document/utf8_path.hpp"
#include "mesh/mesh_constants.hpp"
#include "document/path_inside_folder.hpp"

#include "assets/assets_constants.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "assets/file_stamp.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kavro_engine {

namespace {

constexpr std::string_view kDctX0Label = "DCT x0";
constexpr std::string_view kDctY0Label = "DCT y0";
constexpr std::string_view kDctX1Label = "DCT x1";
constexpr std::string_view kDctY1Label = "DCT y1";
constexpr std::string_view kDctBandLabel = "DCT band";
constexpr std::string_view kInvalidHeaderSuffix = " header";
// Frame runtime.
constexpr std::size_t kMinDepthFrameCacheCapacity = 2;
constexpr double kFrameIndexEpsilon = 1e-7;
constexpr uint64_t kFrameKeyGoldenRatio = 0x9E3779B97F4A7C15ull;
constexpr std::string_view kFrameKeyIndexSeparator = "#";
constexpr std::string_view kFrameKeySignatureSeparator = "@";
constexpr std::string_view kStreamSignatureSeparator = "|";
constexpr std::string_view kCannotOpenRuntimeFieldPrefix = "Cannot open DPT field: ";
constexpr std::string_view kCannotOpenRuntimeContoursPrefix = "Cannot open DCT contours: ";
constexpr std::string_view kCannotOpenRuntimeColorPrefix = "Cannot open DVC color stream: ";
constexpr std::string_view kContourFrameCountMismatch = "DCT frame count differs from DPT";
constexpr std::string_view kColorFrameCountMismatch = "DVC frame count differs from DPT";
constexpr std::string_view kContourStreamTruncated = "Truncated DCT segment stream";
constexpr std::string_view kContourSegmentTruncated = "Truncated DCT segment";
constexpr std::string_view kInvalidContourSegment = "DCT segment contains invalid coordinates or band";
constexpr std::string_view kCannotReadDepthFramePrefix = "Cannot read DPT frame ";
// Follows the refusal of a frame past the load budget.
constexpr std::string_view kDepthFrameLoadFailedPrefix = "Depth frame load failed: ";
constexpr std::string_view kCannotReadColorFramePrefix = "Cannot read DVC frame ";
// A resident frame beside its samples: the record with its shared count, and its cache entry with the
// key text (the manifest path and the stream signature).
constexpr uint64_t kResidentFrameRecordBytes = 512;

[[noreturn]] void fail(std::string message)
{
    throw std::runtime_error(std::move(message));
}

// A load of the runtime refused by the load budget, thrown as every error of the runtime is (a
// std::runtime_error); a load around it passes it on as it is.
class DepthLoadRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void refuseDepthLoad(uint64_t budgetBytes, const std::filesystem::path& file)
{
    const std::filesystem::path named = std::filesystem::path(file).make_preferred();
    throw DepthLoadRefused(std::string(kDepthFrameLoadFailedPrefix) +
                           loadBudgetRefusal(budgetBytes, utf8TextOfNative(named.native())));
}

// Runs `load` under the load budget: a load whose allocations pass it is refused by the name of `file`,
// whatever it returned or threw, unless a load inside it was refused first.
template <class Load> void underDepthLoadBudget(const std::filesystem::path& file, Load&& load)
{
    const std::optional<uint64_t> refusedAt =
        loadBudgetRefusedAt(kLoadMemoryBudget, [&](const LoadBudgetScope& budget) {
            try {
                load();
            } catch (const DepthLoadRefused&) {
                throw;
            } catch (...) {
                if (!budget.exceeded()) throw;
            }
        });
    if (refusedAt) refuseDepthLoad(*refusedAt, file);
}

void requireProjectFile(const std::filesystem::path& file, const std::filesystem::path& projectFolder)
{
    if (std::string refusal = projectFileReadRefusal(file, projectFolder); !refusal.empty()) fail(std::move(refusal));
}

std::string invalidHeaderMessage(std::string_view tag)
{
    return std::string(kInvalidStreamPrefix) + std::string(tag) + std::string(kInvalidHeaderSuffix);
}

// The runtime reads the magic once more and reports any problem with it as an invalid header.
void requireStreamMagic(std::istream& in, std::string_view expected, std::string_view tag)
{
    StreamMagic magic{};
    in.read(magic.data(), static_cast<std::streamsize>(magic.size()));
    if (in.gcount() != static_cast<std::streamsize>(magic.size()) || !magicEquals(magic, expected))
        fail(invalidHeaderMessage(tag));
}

// Reads exactly `size` bytes at `offset`; false when the file is shorter or unreadable.
bool readBytesAt(const std::filesystem::path& path, const ProjectFolder& project, int64_t offset, void* out,
                 std::size_t size)
{
    std::unique_ptr<FileInputStream> file;
    if (!openProjectFileStream(path, project, kDepthStreamFileMaxBytes, {}, file).ok()) return false;
    std::istream& in = *file;
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in) return false;
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

// The field that a segment cut short after `available` of its 20 bytes was being read.
std::string truncatedSegmentMessage(uint64_t available)
{
    constexpr std::string_view labels[] = {kDctX0Label, kDctY0Label, kDctX1Label, kDctY1Label};
    if (available < 16) return std::string(kTruncatedFieldPrefix) + std::string(labels[available / 4]);
    if (available < 17) return std::string(kTruncatedFieldPrefix) + std::string(kDctBandLabel);
    return std::string(kContourSegmentTruncated);
}

std::vector<DepthSequenceSegment> readSegments(const DepthSequenceRuntime::Stream& stream, uint32_t index)
{
    const uint32_t count = stream.contourSegmentCounts[index];
    std::vector<DepthSequenceSegment> segments(count);
    if (count == 0) return segments;

    const std::unique_ptr<FileInputStream> file =
        openStreamFile(stream.contoursPath, ProjectFolder(stream.projectFolder), kCannotOpenRuntimeContoursPrefix);
    std::istream& in = *file;
    in.seekg(static_cast<std::streamoff>(stream.contourFrameOffsets[index]));
    // One read for the whole block; count is bounded by the segment limit checked at opening.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * kContourSegmentBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const uint64_t available = in.gcount() > 0 ? static_cast<uint64_t>(in.gcount()) : 0;

    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t start = uint64_t{i} * kContourSegmentBytes;
        if (start + kContourSegmentBytes > available)
            fail(truncatedSegmentMessage(available > start ? available - start : 0));
        const unsigned char* data = bytes.data() + start;
        DepthSequenceSegment& segment = segments[i];
        segment.x0 = std::bit_cast<float>(decodeU32LittleEndian(data));
        segment.y0 = std::bit_cast<float>(decodeU32LittleEndian(data + 4));
        segment.x1 = std::bit_cast<float>(decodeU32LittleEndian(data + 8));
        segment.y1 = std::bit_cast<float>(decodeU32LittleEndian(data + 12));
        segment.band = data[16];
        const bool finite = std::isfinite(segment.x0) && std::isfinite(segment.y0) && std::isfinite(segment.x1) &&
                            std::isfinite(segment.y1);
        if (!finite || segment.band >= stream.bandCount) fail(std::string(kInvalidContourSegment));
    }
    return segments;
}

void swapToHostOrder(std::vector<uint16_t>& samples)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (uint16_t& sample : samples)
            sample = static_cast<uint16_t>((sample >> 8) | (sample << 8));
    }
}

} // namespace

std::string depthSequenceFileSignature(const std::filesystem::path& path)
{
    return fileStampText(path, kFingerprintStampSeparator, kMissingFileStamp);
}

std::string depthSequenceStreamSignature(const DepthSequenceRuntime::Stream& stream,
                                         const std::filesystem::path& manifestPath)
{
    const std::filesystem::path folder = manifestPath.parent_path();
    std::string signature = depthSequenceFileSignature(manifestPath);
    signature += kStreamSignatureSeparator;
    signature += depthSequenceFileSignature(folder / stream.field);
    if (!stream.contours.empty()) {
        signature += kStreamSignatureSeparator;
        signature += depthSequenceFileSignature(folder / stream.contours);
    }
    if (!stream.color.empty()) {
        signature += kStreamSignatureSeparator;
        signature += depthSequenceFileSignature(folder / stream.color);
    }
    return signature;
}

std::string depthSequenceFrameKeyText(const DepthSequenceRuntime::Stream& stream, uint32_t index)
{
    std::string key = stream.manifestPath.string();
    key += kFrameKeyIndexSeparator;
    key += std::to_string(index);
    key += kFrameKeySignatureSeparator;
    key += stream.signature;
    return key;
}

uint32_t depthSequenceFrameIndex(uint32_t frameCount, float fps, double seconds, bool loop)
{
    if (frameCount == 0 || !(fps > 0.0f)) return 0;
    const double x = std::floor(static_cast<double>(fps) * seconds + kFrameIndexEpsilon);
    // A time that is not a number has no frame; converting it to an integer would be undefined.
    if (std::isnan(x)) return 0;
    const auto count = static_cast<double>(frameCount);
    if (loop) {
        if (!std::isfinite(x)) return 0;
        double r = std::fmod(x, count);
        if (r < 0.0) r += count;
        return static_cast<uint32_t>(r);
    }
    if (x <= 0.0) return 0;
    if (x >= count - 1.0) return frameCount - 1;
    return static_cast<uint32_t>(x);
}

DepthSequenceRuntime::DepthSequenceRuntime(std::size_t frameCacheCapacity)
    : frameCacheCapacity_(std::max(kMinDepthFrameCacheCapacity, frameCacheCapacity))
{
}

DepthSequenceRuntime::FramePtr DepthSequenceRuntime::frameAt(const std::filesystem::path& manifestPath, double seconds,
                                                             bool loop)
{
    // The whole lookup counts toward the load: the stream, the frame and the cache's entry for it.
    FramePtr frame;
    underDepthLoadBudget(manifestPath, [&] { frame = lookUpFrame(manifestPath, seconds, loop); });
    return frame;
}

DepthSequenceRuntime::FramePtr DepthSequenceRuntime::lookUpFrame(const std::filesystem::path& manifestPath,
                                                                 double seconds, bool loop)
{
    const StreamPtr stream = acquireStream(manifestPath);
    const uint32_t index = depthSequenceFrameIndex(stream->frameCount, stream->fps, seconds, loop);
    const std::string key = depthSequenceFrameKeyText(*stream, index);

    if (const auto resident = residentFrames_.find(key); resident != residentFrames_.end()) return resident->second;
    for (auto it = recentFrames_.begin(); it != recentFrames_.end(); ++it) {
        if (it->first != key) continue;
        recentFrames_.splice(recentFrames_.begin(), recentFrames_, it);
        return it->second;
    }

    FramePtr frame = readFrame(*stream, index);
    recentFrames_.emplace_front(key, frame);
    while (recentFrames_.size() > frameCacheCapacity_)
        recentFrames_.pop_back();
    return frame;
}

std::vector<DepthSequenceRuntime::FramePtr>
DepthSequenceRuntime::preloadFrames(const std::filesystem::path& manifestPath)
{
    const StreamPtr stream = acquireStream(manifestPath);
    std::vector<FramePtr> frames;
    frames.reserve(stream->frameCount);
    for (uint32_t index = 0; index < stream->frameCount; ++index) {
        std::string key = depthSequenceFrameKeyText(*stream, index);
        if (const auto resident = residentFrames_.find(key); resident != residentFrames_.end()) {
            frames.push_back(resident->second);
            continue;
        }
        FramePtr frame = readFrame(*stream, index);
        residentFrames_.emplace(std::move(key), frame);
        frames.push_back(std::move(frame));
    }
    return frames;
}

DepthSequenceExtent DepthSequenceRuntime::extentOf(const std::filesystem::path& manifestPath)
{
    const StreamPtr stream = acquireStream(manifestPath);
    DepthSequenceExtent extent;
    extent.frameCount = stream->frameCount;
    extent.width = stream->width;
    extent.height = stream->height;
    if (!stream->colorPath.empty()) {
        extent.colorWidth = stream->colorWidth;
        extent.colorHeight = stream->colorHeight;
    }
    for (const uint32_t count : stream->contourSegmentCounts)
        extent.segmentCount += count;
    return extent;
}

uint64_t depthSequenceResidentBytes(const DepthSequenceExtent& extent)
{
    const uint64_t frames = extent.frameCount;
    const uint64_t samples = uint64_t{extent.width} * extent.height;
    const uint64_t colorBytes = uint64_t{extent.colorWidth} * extent.colorHeight * kColorPixelBytes;
    return frames * (samples * sizeof(uint16_t) + colorBytes + kResidentFrameRecordBytes) +
           extent.segmentCount * sizeof(DepthSequenceSegment);
}

void DepthSequenceRuntime::clear()
{
    recentFrames_.clear();
    residentFrames_.clear();
    streams_.clear();
}

void DepthSequenceRuntime::forgetStreamFrames(const std::string& streamKey)
{
    const std::string prefix = streamKey + std::string(kFrameKeyIndexSeparator);
    recentFrames_.remove_if([&](const auto& entry) { return entry.first.starts_with(prefix); });
    std::erase_if(residentFrames_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

DepthSequenceRuntime::StreamPtr DepthSequenceRuntime::acquireStream(const std::filesystem::path& manifestPath)
{
    // Finding a stream, or opening it (its headers and its frame table): a load under the budget.
    StreamPtr stream;
    underDepthLoadBudget(manifestPath, [&] { stream = findOrOpenStream(manifestPath); });
    return stream;
}

DepthSequenceRuntime::StreamPtr DepthSequenceRuntime::findOrOpenStream(const std::filesystem::path& manifestPath)
{
    const std::filesystem::path normal = manifestPath.lexically_normal();
    // A ".." after a link in the manifest's name leads elsewhere here than in an unpacked copy.
    if (!projectFolder_.empty() && normal != manifestPath) requireProjectFile(manifestPath, projectFolder_);
    const std::string key = normal.string();
    if (const auto found = streams_.find(key); found != streams_.end()) {
        if (depthSequenceStreamSignature(*found->second, normal) == found->second->signature) return found->second;
        forgetStreamFrames(key);
        streams_.erase(found);
    }
    StreamPtr stream = openStream(normal);
    streams_.emplace(key, stream);
    return stream;
}

DepthSequenceRuntime::StreamPtr DepthSequenceRuntime::openStream(const std::filesystem::path& manifestPath) const
{
    auto stream = std::make_shared<Stream>();
    stream->manifestPath = manifestPath.lexically_normal();
    // None of the sequence's files is read when one of them leads out of the project, or is named with a
    // ".." after a link (projectFileReadRefusal).
    stream->projectFolder = projectFolder_.empty() ? stream->manifestPath.parent_path() : projectFolder_;
    const ProjectFolder project(stream->projectFolder);
    const DepthSequenceInfo info = openDepthSequence(stream->manifestPath, project);
    stream->format = info.format;
    stream->version = info.version;
    stream->name = info.name;
    stream->fps = info.fps;
    stream->field = info.field;
    stream->contours = info.contours;
    stream->color = info.color;
    stream->signature = depthSequenceStreamSignature(*stream, stream->manifestPath);

    const std::filesystem::path folder = stream->manifestPath.parent_path();
    stream->fieldPath = folder / stream->field;
    if (!stream->contours.empty()) stream->contoursPath = folder / stream->contours;
    if (!stream->color.empty()) stream->colorPath = folder / stream->color;

    // The headers are read again rather than trusted from the validation: the files may have been
    // rewritten since, so the limits that bound every later allocation are checked once more.
    DepthFieldSummary field;
    {
        const std::unique_ptr<FileInputStream> file =
            openStreamFile(stream->fieldPath, project, kCannotOpenRuntimeFieldPrefix);
        std::istream& in = *file;
        requireStreamMagic(in, kDepthFieldMagic, kDepthFieldTag);
        const DepthFieldHeader header = readDepthFieldHeader(in);
        requireDepthFieldLimits(header);
        field = summarizeDepthField(header);
        stream->frameCount = header.frameCount;
        stream->width = header.width;
        stream->height = header.height;
        stream->sourceWidth = header.sourceWidth;
        stream->sourceHeight = header.sourceHeight;
        stream->minDepth = header.minDepth;
        stream->maxDepth = header.maxDepth;
        stream->fieldDataOffset = static_cast<int64_t>(kDepthFieldHeaderBytes);
    }
    if (!stream->contoursPath.empty()) {
        const std::unique_ptr<FileInputStream> file =
            openStreamFile(stream->contoursPath, project, kCannotOpenRuntimeContoursPrefix);
        std::istream& in = *file;
        requireStreamMagic(in, kContourStreamMagic, kContourStreamTag);
        const ContourStreamHeader header = readContourStreamHeader(in);
        stream->bandCount = header.bandCount;
        if (header.frameCount != stream->frameCount) fail(std::string(kContourFrameCountMismatch));
        std::vector<ContourFrameBlock> blocks;
        walkContourFrames(in, requireFileSize(stream->contoursPath), header.frameCount, kContourStreamTruncated,
                          &blocks);
        stream->contourFrameOffsets.reserve(blocks.size());
        stream->contourSegmentCounts.reserve(blocks.size());
        for (const ContourFrameBlock& block : blocks) {
            stream->contourFrameOffsets.push_back(block.segmentsOffset);
            stream->contourSegmentCounts.push_back(block.segmentCount);
        }
    }
    if (!stream->colorPath.empty()) {
        const std::unique_ptr<FileInputStream> file =
            openStreamFile(stream->colorPath, project, kCannotOpenRuntimeColorPrefix);
        std::istream& in = *file;
        requireStreamMagic(in, kColorStreamMagic, kColorStreamTag);
        const ColorStreamHeader header = readColorStreamHeader(in);
        if (header.frameCount != stream->frameCount) fail(std::string(kColorFrameCountMismatch));
        requireColorHeaderMatches(header, field);
        stream->colorWidth = header.width;
        stream->colorHeight = header.height;
        stream->colorDataOffset = static_cast<int64_t>(kColorStreamHeaderBytes);
    }
    return stream;
}

namespace {

// One frame of the stream, read without a bound of its own.
DepthSequenceRuntime::FramePtr readFrameData(const DepthSequenceRuntime::Stream& stream, uint32_t index)
{
    auto frame = std::make_shared<DepthSequenceFrame>();
    frame->index = index;
    frame->signatureHash = fnv1a64(stream.signature);
    frame->frameKey = frame->signatureHash ^ (uint64_t{index} * kFrameKeyGoldenRatio);
    frame->width = stream.width;
    frame->height = stream.height;
    frame->colorWidth = stream.colorWidth;
    frame->colorHeight = stream.colorHeight;
    frame->sourceWidth = stream.sourceWidth;
    frame->sourceHeight = stream.sourceHeight;
    frame->bandCount = stream.bandCount;
    frame->fps = stream.fps;
    frame->minDepth = stream.minDepth;
    frame->maxDepth = stream.maxDepth;

    const uint64_t samples = uint64_t{stream.width} * uint64_t{stream.height};
    frame->depth.resize(samples);
    const int64_t depthOffset = stream.fieldDataOffset + static_cast<int64_t>(index * samples * kDepthSampleBytes);
    if (!readBytesAt(stream.fieldPath, ProjectFolder(stream.projectFolder), depthOffset, frame->depth.data(),
                     samples * kDepthSampleBytes))
        fail(std::string(kCannotReadDepthFramePrefix) + std::to_string(index));
    swapToHostOrder(frame->depth);

    if (!stream.colorPath.empty() && stream.colorWidth != 0 && stream.colorHeight != 0) {
        const uint64_t colorBytes = uint64_t{stream.colorWidth} * uint64_t{stream.colorHeight} * kColorPixelBytes;
        frame->color.resize(colorBytes);
        const int64_t colorOffset = stream.colorDataOffset + static_cast<int64_t>(index * colorBytes);
        if (!readBytesAt(stream.colorPath, ProjectFolder(stream.projectFolder), colorOffset, frame->color.data(),
                         colorBytes))
            fail(std::string(kCannotReadColorFramePrefix) + std::to_string(index));
    }

    if (!stream.contoursPath.empty()) frame->segments = readSegments(stream, index);
    return frame;
}

} // namespace

DepthSequenceRuntime::FramePtr DepthSequenceRuntime::readFrame(const Stream& stream, uint32_t index) const
{
    // A frame whose reading passes the load budget is refused; the frames before it stay.
    FramePtr frame;
    const std::optional<uint64_t> refusedAt =
        loadBudgetRefusedAt(kLoadMemoryBudget, [&](const LoadBudgetScope& budget) {
            // Plain buffers read from the files: the load budget may refuse while they are read. A read
            // that failed for it (a stream that took the refusal as a failed read) is refused by name.
            const LoadBudgetRefusalSection refusable;
            try {
                frame = readFrameData(stream, index);
            } catch (...) {
                if (!budget.exceeded()) throw;
            }
        });
    if (!refusedAt) return frame;
    frame.reset();
    refuseDepthLoad(*refusedAt, stream.fieldPath);
}
} // namespace kavro_engine
