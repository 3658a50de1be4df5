#pragma once

// Writers of depth-sequence stream files and bundles for tests and benchmarks. Every header field can
// be set to any value, so malformed files are as easy to make as good ones. Header-only so that the
// benchmarks, which do not link the test support library, can use it too.

#include "assets/depth_sequence_files.hpp"

#include <nlohmann/json.hpp>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavro_engine::test {

// Deterministic payload contents, so readers can be checked sample by sample.
inline uint16_t fixtureDepthSample(uint32_t frame, uint64_t sample)
{
    return static_cast<uint16_t>(frame * 7919u + sample * 13u);
}

inline uint8_t fixtureColorByte(uint32_t frame, uint64_t byte)
{
    return static_cast<uint8_t>(frame * 31u + byte);
}

struct DptFixture {
    std::string magic = "DPT1";
    uint32_t frameCount = 3;
    uint32_t width = 8;
    uint32_t height = 8;
    uint32_t sourceWidth = 64;
    uint32_t sourceHeight = 48;
    uint32_t reserved = 0;
    float minDepth = 0.25f;
    float maxDepth = 8.0f;
    int64_t payloadFrames = -1; // frames of samples written; -1 writes frameCount
};

struct DctFixture {
    std::string magic = "DCT1";
    uint32_t frameCount = 3;
    uint32_t sourceWidth = 64;
    uint32_t sourceHeight = 48;
    uint32_t bandCount = 4;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
    std::vector<std::vector<DepthSequenceSegment>> frames; // one block per entry, whatever frameCount says
};

struct DvcFixture {
    std::string magic = "DVC1";
    uint32_t frameCount = 3;
    uint32_t width = 4;
    uint32_t height = 2;
    uint32_t sourceWidth = 64;
    uint32_t sourceHeight = 48;
    float fps = 30.0f;
    int64_t payloadFrames = -1;
};

class FixtureWriter {
public:
    explicit FixtureWriter(const std::filesystem::path& path)
    {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        out_.open(path, std::ios::binary | std::ios::trunc);
        if (!out_) throw std::runtime_error("cannot write fixture " + path.string());
    }
    void raw(const std::string& bytes) { out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }
    void u8(uint8_t value) { out_.put(static_cast<char>(value)); }
    void u16(uint16_t value)
    {
        u8(static_cast<uint8_t>(value));
        u8(static_cast<uint8_t>(value >> 8));
    }
    void u32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            u8(static_cast<uint8_t>(value >> shift));
    }
    void f32(float value) { u32(std::bit_cast<uint32_t>(value)); }
    void bytes(const std::vector<uint8_t>& data)
    {
        out_.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }

private:
    std::ofstream out_;
};

inline void writeDptFile(const std::filesystem::path& path, const DptFixture& f)
{
    FixtureWriter out(path);
    out.raw(f.magic);
    for (uint32_t value : {f.frameCount, f.width, f.height, f.sourceWidth, f.sourceHeight, f.reserved})
        out.u32(value);
    out.f32(f.minDepth);
    out.f32(f.maxDepth);
    const uint64_t frames = f.payloadFrames < 0 ? f.frameCount : static_cast<uint64_t>(f.payloadFrames);
    if (frames == 0) return;
    const uint64_t samples = uint64_t{f.width} * f.height;
    std::vector<uint8_t> frame(samples * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint64_t s = 0; s < samples; ++s) {
            const uint16_t value = fixtureDepthSample(i, s);
            frame[2 * s] = static_cast<uint8_t>(value);
            frame[2 * s + 1] = static_cast<uint8_t>(value >> 8);
        }
        out.bytes(frame);
    }
}

inline void writeDctFile(const std::filesystem::path& path, const DctFixture& f)
{
    FixtureWriter out(path);
    out.raw(f.magic);
    for (uint32_t value : {f.frameCount, f.sourceWidth, f.sourceHeight, f.bandCount})
        out.u32(value);
    out.f32(f.minDepth);
    out.f32(f.maxDepth);
    for (const auto& segments : f.frames) {
        out.u32(static_cast<uint32_t>(segments.size()));
        for (const DepthSequenceSegment& s : segments) {
            for (float value : {s.x0, s.y0, s.x1, s.y1})
                out.f32(value);
            out.u8(s.band);
            out.u8(0xAB); // padding: any value
            out.u8(0xCD);
            out.u8(0xEF);
        }
    }
}

inline void writeDvcFile(const std::filesystem::path& path, const DvcFixture& f)
{
    FixtureWriter out(path);
    out.raw(f.magic);
    for (uint32_t value : {f.frameCount, f.width, f.height, f.sourceWidth, f.sourceHeight})
        out.u32(value);
    out.f32(f.fps);
    const uint64_t frames = f.payloadFrames < 0 ? f.frameCount : static_cast<uint64_t>(f.payloadFrames);
    if (frames == 0) return;
    std::vector<uint8_t> frame(uint64_t{f.width} * f.height * 3);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint64_t b = 0; b < frame.size(); ++b)
            frame[b] = fixtureColorByte(i, b);
        out.bytes(frame);
    }
}

// `perFrame` segments per frame; segment k of frame i runs from (i, k) to (k, i) on band k % bands.
inline std::vector<std::vector<DepthSequenceSegment>> fixtureSegments(uint32_t frames, uint32_t perFrame,
                                                                      uint32_t bands)
{
    std::vector<std::vector<DepthSequenceSegment>> result(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t k = 0; k < perFrame; ++k) {
            result[i].push_back(DepthSequenceSegment{static_cast<float>(i), static_cast<float>(k),
                                                     static_cast<float>(k), static_cast<float>(i),
                                                     static_cast<uint8_t>(k % bands)});
        }
    }
    return result;
}

// Overwrites four bytes of an existing file with a little-endian u32.
inline void patchU32(const std::filesystem::path& path, uint64_t offset, uint32_t value)
{
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    for (int shift = 0; shift < 32; shift += 8)
        file.put(static_cast<char>(value >> shift));
    if (!file) throw std::runtime_error("cannot patch fixture " + path.string());
}

// The message of the exception that the action throws; empty when it throws none.
inline std::string failureMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// A whole bundle: the streams under their member names and a manifest naming them.
struct BundleFixture {
    DptFixture field;
    std::optional<DctFixture> contours;
    std::optional<DvcFixture> color;
    std::string fieldName = "walk.dpt";
    std::string contoursName = "walk.dct";
    std::string colorName = "walk.rgb";
    std::string name = "walk";
    double fps = 24.0;
};

inline std::string manifestText(const nlohmann::json& manifest)
{
    return manifest.dump(2) + "\n";
}

inline void writeTextFile(const std::filesystem::path& path, const std::string& text)
{
    FixtureWriter out(path);
    out.raw(text);
}

// Writes the bundle into `folder` and returns its manifest path.
inline std::filesystem::path writeBundle(const std::filesystem::path& folder, const BundleFixture& b)
{
    nlohmann::json manifest = {
        {"format", "kavro-depth-sequence"}, {"version", 1}, {"name", b.name}, {"fps", b.fps}, {"field", b.fieldName}};
    writeDptFile(folder / b.fieldName, b.field);
    if (b.contours) {
        writeDctFile(folder / b.contoursName, *b.contours);
        manifest["contours"] = b.contoursName;
    }
    if (b.color) {
        writeDvcFile(folder / b.colorName, *b.color);
        manifest["color"] = b.colorName;
    }
    const std::filesystem::path manifestPath = folder / "sequence.kavrodepth.json";
    writeTextFile(manifestPath, manifestText(manifest));
    return manifestPath;
}

// A bundle with all three streams of three frames, two segments per frame.
inline BundleFixture fullBundleFixture()
{
    BundleFixture bundle;
    DctFixture contours;
    contours.frames = fixtureSegments(contours.frameCount, 2, contours.bandCount);
    bundle.contours = contours;
    bundle.color = DvcFixture{};
    return bundle;
}

} // namespace kavro_engine::test
