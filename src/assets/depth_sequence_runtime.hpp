#pragma once

// Turns a depth-sequence manifest path and a time into a decoded frame. Keeps the sequences it has
// opened (re-opened when any of their files changes on disk), a small most-recently-used list of
// frames read on demand and an unbounded set of preloaded frames. Single-threaded; frames are shared
// and immutable, so a holder keeps its frame alive after the runtime dropped it.

#include "assets/depth_sequence_files.hpp"
#include "document/fnv1a.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavro_engine {

struct DepthSequenceFrame {
    uint32_t index = 0;
    uint64_t frameKey = 0;      // signatureHash ^ (index * golden-ratio constant): changes with the files
    uint64_t signatureHash = 0; // FNV-1a of the stream signature
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t colorWidth = 0;
    uint32_t colorHeight = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    uint32_t bandCount = 0;
    float fps = 24.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
    std::vector<uint16_t> depth;                // width x height samples, row after row
    std::vector<uint8_t> color;                 // colorWidth x colorHeight x 3 RGB bytes; empty without colour
    std::vector<DepthSequenceSegment> segments; // file order; empty without contours
};

// What a sequence's files say of its size, before any frame is read: enough to weigh what preloading it
// will hold.
struct DepthSequenceExtent {
    uint32_t frameCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t colorWidth = 0; // 0 without colour
    uint32_t colorHeight = 0;
    uint64_t segmentCount = 0; // of all frames together
};

class DepthSequenceRuntime {
public:
    // One opened sequence; never changed after opening.
    struct Stream {
        std::string format = "kavro-depth-sequence";
        int32_t version = 1;
        std::string name;
        float fps = 24.0f;
        std::filesystem::path field;
        std::filesystem::path contours;
        std::filesystem::path color;
        std::filesystem::path manifestPath;  // lexically normal
        std::filesystem::path projectFolder; // whose rule its files are read under: the project's, else the bundle's
        std::filesystem::path fieldPath;
        std::filesystem::path contoursPath; // empty without contours
        std::filesystem::path colorPath;    // empty without colour
        std::string signature;
        uint32_t frameCount = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t colorWidth = 0;
        uint32_t colorHeight = 0;
        uint32_t sourceWidth = 0;
        uint32_t sourceHeight = 0;
        uint32_t bandCount = 0;
        float minDepth = 0.0f;
        float maxDepth = 1.0f;
        int64_t fieldDataOffset = 0;
        int64_t colorDataOffset = 0;
        std::vector<int64_t> contourFrameOffsets;   // first segment of each frame
        std::vector<uint32_t> contourSegmentCounts; // segment count of each frame
    };

    using FramePtr = std::shared_ptr<const DepthSequenceFrame>;

    // Capacity of the recent-frame list; at least 2.
    explicit DepthSequenceRuntime(std::size_t frameCacheCapacity);

    // The frame shown at `seconds` (looped or held at the ends). Throws when the sequence or the frame
    // cannot be read; a failed read caches nothing.
    FramePtr frameAt(const std::filesystem::path& manifestPath, double seconds, bool loop);

    // Every frame in index order, kept resident until clear() or until the sequence's files change.
    std::vector<FramePtr> preloadFrames(const std::filesystem::path& manifestPath);

    // The sequence's extent, from the headers read when its stream was opened (or reopened, when its
    // files changed); no frame is read. Throws as opening the sequence does.
    DepthSequenceExtent extentOf(const std::filesystem::path& manifestPath);

    void clear();

    // The project whose sequences these are: a manifest or stream file named inside it that leads out
    // of it through a link, or is named with a ".." after a link, is refused, as the pack refuses it
    // (projectFileReadRefusal). Empty (the default): each sequence's own bundle folder.
    void setProjectFolder(const std::filesystem::path& folder) { projectFolder_ = folder; }

    std::size_t frameCacheCapacity() const { return frameCacheCapacity_; }
    std::size_t recentFrameCount() const { return recentFrames_.size(); }
    std::size_t residentFrameCount() const { return residentFrames_.size(); }
    std::size_t streamCount() const { return streams_.size(); }

private:
    using StreamPtr = std::shared_ptr<const Stream>;

    StreamPtr acquireStream(const std::filesystem::path& manifestPath);
    StreamPtr findOrOpenStream(const std::filesystem::path& manifestPath);
    FramePtr lookUpFrame(const std::filesystem::path& manifestPath, double seconds, bool loop);
    StreamPtr openStream(const std::filesystem::path& manifestPath) const;
    FramePtr readFrame(const Stream& stream, uint32_t index) const;
    void forgetStreamFrames(const std::string& streamKey);

    std::size_t frameCacheCapacity_ = 0;
    std::filesystem::path projectFolder_;
    std::unordered_map<std::string, StreamPtr> streams_;
    std::list<std::pair<std::string, FramePtr>> recentFrames_; // most recently used first
    std::unordered_map<std::string, FramePtr> residentFrames_;
};

// The heap preloadFrames keeps for a sequence of this extent: every frame's depth samples, colour bytes
// and contour segments, with its record and its entry in the resident frames.
uint64_t depthSequenceResidentBytes(const DepthSequenceExtent& extent);

// Size "@" last-write ticks, or "missing".
std::string depthSequenceFileSignature(const std::filesystem::path& path);

// Signatures of the manifest, the field and the named optional streams, joined by "|".
std::string depthSequenceStreamSignature(const DepthSequenceRuntime::Stream& stream,
                                         const std::filesystem::path& manifestPath);

// The text key of frame `index` of a stream: manifest path "#" index "@" signature.
std::string depthSequenceFrameKeyText(const DepthSequenceRuntime::Stream& stream, uint32_t index);

// Frame shown at `seconds`: floor(fps * seconds + 1e-7), wrapped when looping, else held at the ends.
// 0 for an empty sequence, a non-positive fps, or a time that is not a number.
uint32_t depthSequenceFrameIndex(uint32_t frameCount, float fps, double seconds, bool loop);

} // namespace kavro_engine
