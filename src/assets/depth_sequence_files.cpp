/*
 * Opens the depth, contour and colour streams of a depth sequence and checks that each one's
 * header and length agree before its frames are used. A validator opens the file, reads the magic,
 * then the header fields in file order, applies the limits, and compares the result with the
 * file's length. The depth field comes first, because its summary is what the contour and colour
 * headers are matched against. Contour frames vary in size, so their length is found by walking
 * the blocks, while the other two lengths follow from the header alone. Failures are thrown as
 * exceptions, so a normal return means the checks passed.
 */
#include "assets/depth_sequence_files.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/project_file_read.hpp"
#include "document/file_input_stream.hpp"

#include "assets/assets_constants.hpp"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kavro_engine {

namespace {

// Four magic bytes plus the six 4-byte header fields: 4 + 6 * 4 = 28, the offset of the first
// frame block. It must change together with readContourStreamHeader.
constexpr uint64_t kContourStreamHeaderBytes = 28;
constexpr uint64_t kContourSegmentCountBytes = 4;
constexpr uint32_t kDepthFieldMinFrames = 1;
// The frame and size maxima also keep the file size arithmetic in range: 1024 * 1024 samples of
// two bytes over 2000 frames come to 4,194,304,000 bytes.
constexpr uint32_t kDepthFieldMaxFrames = 2000;
constexpr uint32_t kDepthFieldMinSize = 8;
constexpr uint32_t kDepthFieldMaxSize = 1024;
constexpr uint32_t kColorStreamMinSize = 1;
constexpr uint32_t kColorStreamMaxSize = 1024;
constexpr uint32_t kContourMinBands = 2;
constexpr uint32_t kContourMaxBands = 64;
// At 20 bytes a segment this caps one frame's segment data at 4,000,000 bytes.
constexpr uint32_t kContourMaxSegmentsPerFrame = 200000;
// Each label ends up in the "Truncated ..." message, so a short file is reported by the field at
// which it ran out.
constexpr std::string_view kDptHeaderLabel = "DPT header";
constexpr std::string_view kDptFrameCountLabel = "DPT frame count";
constexpr std::string_view kDptWidthLabel = "DPT width";
constexpr std::string_view kDptHeightLabel = "DPT height";
constexpr std::string_view kDptSourceWidthLabel = "DPT source width";
constexpr std::string_view kDptSourceHeightLabel = "DPT source height";
constexpr std::string_view kDptReservedLabel = "DPT reserved field";
constexpr std::string_view kDptMinDepthLabel = "DPT minimum depth";
constexpr std::string_view kDptMaxDepthLabel = "DPT maximum depth";
constexpr std::string_view kDctHeaderLabel = "DCT header";
constexpr std::string_view kDctFrameCountLabel = "DCT frame count";
constexpr std::string_view kDctSourceWidthLabel = "DCT source width";
constexpr std::string_view kDctSourceHeightLabel = "DCT source height";
constexpr std::string_view kDctBandCountLabel = "DCT band count";
constexpr std::string_view kDctMinDepthLabel = "DCT minimum depth";
constexpr std::string_view kDctMaxDepthLabel = "DCT maximum depth";
constexpr std::string_view kDctSegmentCountLabel = "DCT segment count";
constexpr std::string_view kDvcHeaderLabel = "DVC header";
constexpr std::string_view kDvcFrameCountLabel = "DVC frame count";
constexpr std::string_view kDvcWidthLabel = "DVC width";
constexpr std::string_view kDvcHeightLabel = "DVC height";
constexpr std::string_view kDvcSourceWidthLabel = "DVC source width";
constexpr std::string_view kDvcSourceHeightLabel = "DVC source height";
constexpr std::string_view kDvcFpsLabel = "DVC fps";
// Stream validation failures.
constexpr std::string_view kCannotReadFileSizePrefix = "Cannot read file size: ";
constexpr std::string_view kInvalidMagicSuffix = " magic";
constexpr std::string_view kCannotOpenDepthFieldPrefix = "Cannot open depth field: ";
constexpr std::string_view kDepthFieldLimitsError = "DPT dimensions or frame count are outside supported limits";
constexpr std::string_view kDepthFieldSizeError = "DPT file size does not match its header";
constexpr std::string_view kCannotOpenContourStreamPrefix = "Cannot open contour sequence: ";
constexpr std::string_view kContourHeaderError = "DCT header is incompatible with the DPT field";
constexpr std::string_view kContourSegmentLimitError = "DCT frame exceeds the supported segment limit";
constexpr std::string_view kContourDataTruncatedError = "DCT segment data is truncated";
constexpr std::string_view kContourTrailingDataError = "DCT file contains trailing data";
constexpr std::string_view kCannotOpenColorStreamPrefix = "Cannot open depth color sequence: ";
constexpr std::string_view kColorHeaderError = "DVC header is incompatible with the DPT field";
constexpr std::string_view kColorSizeError = "DVC file size does not match its header";

// The view is copied into a string because runtime_error needs an owned or null-terminated text.
// Being noreturn, it lets callers carry on after a failed check without a return of their own.
[[noreturn]] void fail(std::string_view message)
{
    throw std::runtime_error(std::string(message));
}

[[noreturn]] void failWithPath(std::string_view prefix, const std::filesystem::path& path)
{
    throw std::runtime_error(std::string(prefix) + path.string());
}

// Reads exactly size bytes or fails with "Truncated " + label.
void readFieldBytes(std::istream& in, unsigned char* bytes, std::size_t size, std::string_view label)
{
    in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size));
    // The count of delivered bytes decides, not the stream state. A stream that had already failed
    // delivers 0 bytes, so it is reported here as truncated too.
    if (static_cast<std::size_t>(in.gcount()) != size) {
        throw std::runtime_error(std::string(kTruncatedFieldPrefix) + std::string(label));
    }
}

// Both ends are included: for 8 to 1024, 8 and 1024 pass while 7 and 1025 do not.
bool inRange(uint32_t value, uint32_t low, uint32_t high)
{
    return value >= low && value <= high;
}

} // namespace

std::unique_ptr<FileInputStream> openStreamFile(const std::filesystem::path& path, const ProjectFolder& project,
                                                std::string_view cannotOpenPrefix)
{
    // Streams are read piece by piece, but only from a regular file: a FIFO or device would block
    // or never end.
    std::unique_ptr<FileInputStream> in;
    ProjectFileRead opened = openProjectFileStream(path, project, kDepthStreamFileMaxBytes, {}, in);
    // A refusal is thrown with its own text, which says why the file was turned down. Another
    // failure gets the caller's prefix and the path. The text is copied into the exception before
    // `opened` goes away.
    if (opened.status == ProjectFileReadStatus::Refused) fail(std::move(opened.error));
    if (!opened.ok()) failWithPath(cannotOpenPrefix, path);
    return in;
}

// Built by shifts, so the result is the same on any host byte order: the bytes 00 04 00 00 give 4
// << 8 = 1024. The caller must supply four readable bytes.
uint32_t decodeU32LittleEndian(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint64_t requireFileSize(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code overload keeps filesystem_error from being thrown, so callers see the message
    // with the prefix and path. The size is asked by path, which leaves an open stream's position
    // alone.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) failWithPath(kCannotReadFileSizePrefix, path);
    return static_cast<uint64_t>(size);
}

uint32_t readU32Field(std::istream& in, std::string_view label)
{
    unsigned char bytes[4];
    readFieldBytes(in, bytes, sizeof bytes, label);
    return decodeU32LittleEndian(bytes);
}

float readF32Field(std::istream& in, std::string_view label)
{
    // The bits are reinterpreted, not converted: 00 00 80 3F becomes 0x3F800000, which is 1.0f.
    // NaN and infinity pass through, as no range is checked here.
    return std::bit_cast<float>(readU32Field(in, label));
}

uint8_t readU8Field(std::istream& in, std::string_view label)
{
    unsigned char byte = 0;
    readFieldBytes(in, &byte, 1, label);
    return byte;
}

StreamMagic readMagicField(std::istream& in, std::string_view label)
{
    unsigned char bytes[4];
    readFieldBytes(in, bytes, sizeof bytes, label);
    StreamMagic magic{};
    std::memcpy(magic.data(), bytes, magic.size());
    return magic;
}

bool magicEquals(const StreamMagic& bytes, std::string_view expected)
{
    // The length is compared first, so memcmp cannot read past a shorter expected text.
    return expected.size() == bytes.size() && std::memcmp(bytes.data(), expected.data(), bytes.size()) == 0;
}

void requireMagic(const StreamMagic& bytes, std::string_view expected, std::string_view tag)
{
    if (magicEquals(bytes, expected)) return;
    throw std::runtime_error(std::string(kInvalidStreamPrefix) + std::string(tag) + std::string(kInvalidMagicSuffix));
}

// Expects the stream just behind the magic, as readMagicField leaves it. The order of these reads
// is the file layout: most fields are plain u32 values, so swapping two would still read without
// error but mix up their meaning.
DepthFieldHeader readDepthFieldHeader(std::istream& in)
{
    DepthFieldHeader header;
    header.frameCount = readU32Field(in, kDptFrameCountLabel);
    header.width = readU32Field(in, kDptWidthLabel);
    header.height = readU32Field(in, kDptHeightLabel);
    header.sourceWidth = readU32Field(in, kDptSourceWidthLabel);
    header.sourceHeight = readU32Field(in, kDptSourceHeightLabel);
    // Has to be consumed even though no check here uses it, because the two depth values follow
    // it.
    header.reserved = readU32Field(in, kDptReservedLabel);
    header.minDepth = readF32Field(in, kDptMinDepthLabel);
    header.maxDepth = readF32Field(in, kDptMaxDepthLabel);
    return header;
}

// This header has no picture width or height, since contours are lines; it carries a band count
// instead. After it the stream stands at byte 28, where the first frame block begins.
ContourStreamHeader readContourStreamHeader(std::istream& in)
{
    ContourStreamHeader header;
    header.frameCount = readU32Field(in, kDctFrameCountLabel);
    header.sourceWidth = readU32Field(in, kDctSourceWidthLabel);
    header.sourceHeight = readU32Field(in, kDctSourceHeightLabel);
    header.bandCount = readU32Field(in, kDctBandCountLabel);
    header.minDepth = readF32Field(in, kDctMinDepthLabel);
    header.maxDepth = readF32Field(in, kDctMaxDepthLabel);
    return header;
}

ColorStreamHeader readColorStreamHeader(std::istream& in)
{
    ColorStreamHeader header;
    header.frameCount = readU32Field(in, kDvcFrameCountLabel);
    header.width = readU32Field(in, kDvcWidthLabel);
    header.height = readU32Field(in, kDvcHeightLabel);
    header.sourceWidth = readU32Field(in, kDvcSourceWidthLabel);
    header.sourceHeight = readU32Field(in, kDvcSourceHeightLabel);
    header.fps = readF32Field(in, kDvcFpsLabel);
    return header;
}

// Must run before depthFieldFileSize: with unchecked u32 values the product could wrap even in 64
// bits. Zero source dimensions are refused, but they have no upper limit here.
void requireDepthFieldLimits(const DepthFieldHeader& header)
{
    const bool within = inRange(header.frameCount, kDepthFieldMinFrames, kDepthFieldMaxFrames) &&
                        inRange(header.width, kDepthFieldMinSize, kDepthFieldMaxSize) &&
                        inRange(header.height, kDepthFieldMinSize, kDepthFieldMaxSize) && header.sourceWidth != 0 &&
                        header.sourceHeight != 0;
    if (!within) fail(kDepthFieldLimitsError);
}

// The frame count must equal the field's, which also bounds the later walk when the field came
// from validateDepthField.
void requireContourHeaderMatches(const ContourStreamHeader& header, const DepthFieldSummary& field)
{
    const bool matches = header.frameCount == field.frameCount && header.sourceWidth == field.sourceWidth &&
                         header.sourceHeight == field.sourceHeight &&
                         inRange(header.bandCount, kContourMinBands, kContourMaxBands);
    if (!matches) fail(kContourHeaderError);
}

// The colour picture may have another size than the depth field, from 1 to 1024 a side; frame
// count and source size must be equal.
void requireColorHeaderMatches(const ColorStreamHeader& header, const DepthFieldSummary& field)
{
    const bool matches = header.frameCount == field.frameCount &&
                         inRange(header.width, kColorStreamMinSize, kColorStreamMaxSize) &&
                         inRange(header.height, kColorStreamMinSize, kColorStreamMaxSize) &&
                         header.sourceWidth == field.sourceWidth && header.sourceHeight == field.sourceHeight;
    if (!matches) fail(kColorHeaderError);
}

// The factors are widened before multiplying, so no step is done in 32 bits. One 8 x 8 frame of
// two-byte samples adds 128 bytes to the header.
uint64_t depthFieldFileSize(const DepthFieldHeader& header)
{
    return kDepthFieldHeaderBytes +
           kDepthSampleBytes * uint64_t{header.width} * uint64_t{header.height} * uint64_t{header.frameCount};
}

// Needs 64 bits within the limits already: 3 * 1024 * 1024 * 2000 = 6,291,456,000 bytes, more than
// a u32 holds. Call it after requireColorHeaderMatches.
uint64_t colorStreamFileSize(const ColorStreamHeader& header)
{
    return kColorStreamHeaderBytes +
           kColorPixelBytes * uint64_t{header.width} * uint64_t{header.height} * uint64_t{header.frameCount};
}

DepthFieldSummary summarizeDepthField(const DepthFieldHeader& header)
{
    // The values are matched by position and all are u32, so their order must follow the
    // declaration of DepthFieldSummary.
    return DepthFieldSummary{header.frameCount, header.width, header.height, header.sourceWidth, header.sourceHeight};
}

uint64_t walkContourFrames(std::istream& in, uint64_t fileSize, uint32_t frameCount, std::string_view truncatedMessage,
                           std::vector<ContourFrameBlock>* blocks)
{
    uint64_t position = kContourStreamHeaderBytes;
    // Old entries are dropped before the first check. If the walk throws later, the list holds the
    // frames before the bad one.
    if (blocks) {
        blocks->clear();
        blocks->reserve(frameCount); // the callers have bounded frameCount by the depth field's limits
    }
    for (uint32_t frame = 0; frame < frameCount; ++frame) {
        // An absolute seek jumps over the previous frame's segments, so just the four count bytes
        // of each frame are read.
        in.seekg(static_cast<std::streamoff>(position));
        const uint32_t segmentCount = readU32Field(in, kDctSegmentCountLabel);
        if (segmentCount > kContourMaxSegmentsPerFrame) fail(kContourSegmentLimitError);
        position += kContourSegmentCountBytes;
        const uint64_t segmentBytes = kContourSegmentBytes * uint64_t{segmentCount};
        // The first test keeps the subtraction from wrapping below zero. Example: a 72-byte file
        // with one frame of 2 segments has position 32 after the count, and its 40 bytes fit
        // exactly in 72 - 32; 3 segments would need 60 and fail.
        if (position > fileSize || segmentBytes > fileSize - position) fail(truncatedMessage);
        // The stored offset points behind the count, at the first segment. A frame without
        // segments still gets an entry, so the index in the list equals the frame number.
        if (blocks) blocks->push_back(ContourFrameBlock{static_cast<int64_t>(position), segmentCount});
        position += segmentBytes;
    }
    return position;
}

DepthFieldSummary validateDepthField(const std::filesystem::path& path, const ProjectFolder& project)
{
    const std::unique_ptr<FileInputStream> stream = openStreamFile(path, project, kCannotOpenDepthFieldPrefix);
    std::istream& in = *stream;
    requireMagic(readMagicField(in, kDptHeaderLabel), kDepthFieldMagic, kDepthFieldTag);
    const DepthFieldHeader header = readDepthFieldHeader(in);
    requireDepthFieldLimits(header);
    // Equality is required, so a file that is too long fails just like one that is too short.
    if (requireFileSize(path) != depthFieldFileSize(header)) fail(kDepthFieldSizeError);
    return summarizeDepthField(header);
}

void validateContourStream(const std::filesystem::path& path, const ProjectFolder& project,
                           const DepthFieldSummary& field)
{
    const std::unique_ptr<FileInputStream> stream = openStreamFile(path, project, kCannotOpenContourStreamPrefix);
    std::istream& in = *stream;
    requireMagic(readMagicField(in, kDctHeaderLabel), kContourStreamMagic, kContourStreamTag);
    const ContourStreamHeader header = readContourStreamHeader(in);
    requireContourHeaderMatches(header, field);
    const uint64_t fileSize = requireFileSize(path);
    // No block list is wanted here, so null is passed and the walk serves as a length check alone.
    const uint64_t end = walkContourFrames(in, fileSize, header.frameCount, kContourDataTruncatedError, nullptr);
    // The walk has already refused blocks that run past the end, so what remains to catch is bytes
    // left over behind the last frame.
    if (end < fileSize) fail(kContourTrailingDataError);
}

// `field` should come from validateDepthField on the same sequence: its frame count is what limits
// the colour header's count before the size is computed.
void validateColorStream(const std::filesystem::path& path, const ProjectFolder& project,
                         const DepthFieldSummary& field)
{
    const std::unique_ptr<FileInputStream> stream = openStreamFile(path, project, kCannotOpenColorStreamPrefix);
    std::istream& in = *stream;
    requireMagic(readMagicField(in, kDvcHeaderLabel), kColorStreamMagic, kColorStreamTag);
    const ColorStreamHeader header = readColorStreamHeader(in);
    requireColorHeaderMatches(header, field);
    if (requireFileSize(path) != colorStreamFileSize(header)) fail(kColorSizeError);
}

} // namespace kavro_engine
