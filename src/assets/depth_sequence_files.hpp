#pragma once

// The three stream files of a depth sequence, all little-endian with a four-byte magic and a fixed
// header followed by the frames back to back:
// - DPT1 depth field (".dpt"): one width x height picture of u16 depth samples per frame;
// - DCT1 contour segments (".dct"): per frame a u32 segment count and that many 20-byte segments;
// - DVC1 colour frames (".rgb"): one width x height RGB8 picture per frame.
// The validators check headers and sizes without reading payloads; every failure is a
// std::runtime_error with the message the callers show. No size field is trusted before it has been
// checked against the limits and the file's length.

#include "document/file_input_stream.hpp"
#include "document/project_folder.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string_view>
#include <vector>

namespace kavro_engine {

// One contour segment: a line from (x0, y0) to (x1, y1) on contour band `band`.
struct DepthSequenceSegment {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    uint8_t band = 0;
};

// What validating a depth field yields; the other streams are checked against it.
struct DepthFieldSummary {
    uint32_t frameCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
};

// Header fields after the magic, in file order.
struct DepthFieldHeader {
    uint32_t frameCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    uint32_t reserved = 0;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
};

struct ContourStreamHeader {
    uint32_t frameCount = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    uint32_t bandCount = 0;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
};

struct ColorStreamHeader {
    uint32_t frameCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    float fps = 0.0f;
};

// Where one DCT1 frame block lies: its first segment's position and its segment count.
struct ContourFrameBlock {
    int64_t segmentsOffset = 0;
    uint32_t segmentCount = 0;
};

using StreamMagic = std::array<char, 4>;

// Opens a stream file for binary reading, without blocking: a FIFO, device or folder, or a file
// larger than the stream bound, fails with the bounded-read refusal; any other failure with
// cannotOpenPrefix + path.
// A stream file of `project`, opened through its door (the project's rule, a regular file within the
// stream bound); refused by name, or cannotOpenPrefix + path.
std::unique_ptr<FileInputStream> openStreamFile(const std::filesystem::path& path, const ProjectFolder& project,
                                                std::string_view cannotOpenPrefix);

// The little-endian u32 at bytes[0..3].
uint32_t decodeU32LittleEndian(const unsigned char* bytes);

// Size of the file in bytes; fails with "Cannot read file size: " + path.
uint64_t requireFileSize(const std::filesystem::path& path);

// Field readers: one little-endian field at the stream's position; "Truncated " + label when the
// stream cannot deliver all of its bytes.
uint32_t readU32Field(std::istream& in, std::string_view label);
float readF32Field(std::istream& in, std::string_view label);
uint8_t readU8Field(std::istream& in, std::string_view label);
StreamMagic readMagicField(std::istream& in, std::string_view label);

// Fails with "Invalid " + tag + " magic" when the bytes differ from the expected magic.
void requireMagic(const StreamMagic& bytes, std::string_view expected, std::string_view tag);
bool magicEquals(const StreamMagic& bytes, std::string_view expected);

// Header readers: the fields after the magic, each with its label.
DepthFieldHeader readDepthFieldHeader(std::istream& in);
ContourStreamHeader readContourStreamHeader(std::istream& in);
ColorStreamHeader readColorStreamHeader(std::istream& in);

// Limit checks, each failing with its stream's message.
void requireDepthFieldLimits(const DepthFieldHeader& header);
void requireContourHeaderMatches(const ContourStreamHeader& header, const DepthFieldSummary& field);
void requireColorHeaderMatches(const ColorStreamHeader& header, const DepthFieldSummary& field);

// Exact file sizes that a header announces (computed in 64 bits).
uint64_t depthFieldFileSize(const DepthFieldHeader& header);
uint64_t colorStreamFileSize(const ColorStreamHeader& header);

DepthFieldSummary summarizeDepthField(const DepthFieldHeader& header);

// Walks the frame blocks of a DCT1 file from the stream's position (just after the header) without
// reading segment data. A block announcing more than the segment limit fails with the limit message;
// a block running past fileSize fails with truncatedMessage. Returns the position behind the last block;
// fills blocks when given.
uint64_t walkContourFrames(std::istream& in, uint64_t fileSize, uint32_t frameCount, std::string_view truncatedMessage,
                           std::vector<ContourFrameBlock>* blocks);

// Validators: open the file, check its header and size against the limits (and the field).
DepthFieldSummary validateDepthField(const std::filesystem::path& path, const ProjectFolder& project);
void validateContourStream(const std::filesystem::path& path, const ProjectFolder& project,
                           const DepthFieldSummary& field);
void validateColorStream(const std::filesystem::path& path, const ProjectFolder& project,
                         const DepthFieldSummary& field);

} // namespace kavro_engine
