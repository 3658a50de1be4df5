// Frame access of the depth-sequence runtime over a 300-frame 512x512 sequence played forward at
// 24 fps, against reading the same frame's bytes straight from the files.
// Targets: a cached frame under 50 us; a frame the runtime has not cached within 2x of the raw read.

#include "assets/depth_sequence_runtime.hpp"
#include "support/depth_fixture.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>

namespace {

using namespace kavro_engine;

constexpr uint32_t kFrames = 300;
constexpr uint32_t kSize = 512;
constexpr uint32_t kSegmentsPerFrame = 1000;
constexpr double kFps = 24.0;

// The bundle, written once per run under the temporary folder and removed at exit.
class SequenceOnDisk {
public:
    SequenceOnDisk()
    {
        std::random_device device;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-depth-bench-" + std::to_string(device()) + std::to_string(device()));
        test::BundleFixture bundle;
        bundle.field.frameCount = kFrames;
        bundle.field.width = kSize;
        bundle.field.height = kSize;
        test::DctFixture contours;
        contours.frameCount = kFrames;
        contours.bandCount = 8;
        contours.frames = test::fixtureSegments(kFrames, kSegmentsPerFrame, contours.bandCount);
        bundle.contours = contours;
        manifest_ = test::writeBundle(folder_, bundle);
    }
    ~SequenceOnDisk()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& manifest() const { return manifest_; }
    std::filesystem::path member(const char* name) const { return folder_ / name; }

private:
    std::filesystem::path folder_;
    std::filesystem::path manifest_;
};

const SequenceOnDisk& sequence()
{
    static const SequenceOnDisk onDisk;
    return onDisk;
}

// The same frame over and over: served from the recent-frame list after its signature check.
void BM_FrameAtCached(benchmark::State& state)
{
    DepthSequenceRuntime runtime(8);
    runtime.frameAt(sequence().manifest(), 1.0, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(runtime.frameAt(sequence().manifest(), 1.0, false));
}
BENCHMARK(BM_FrameAtCached)->Unit(benchmark::kMicrosecond);

// Playback at 24 fps, one request per frame period: every request is a frame not yet cached.
void BM_FrameAtForward(benchmark::State& state)
{
    DepthSequenceRuntime runtime(8);
    runtime.frameAt(sequence().manifest(), 0.0, true); // opening the stream is not part of a frame
    uint64_t tick = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(runtime.frameAt(sequence().manifest(), static_cast<double>(tick) / kFps, true));
        ++tick;
    }
}
BENCHMARK(BM_FrameAtForward)->Unit(benchmark::kMicrosecond);

// The floor: open, seek and read one frame's depth samples and contour block, nothing decoded.
void BM_ReadFrameBytes(benchmark::State& state)
{
    const uint64_t depthBytes = uint64_t{kSize} * kSize * 2;
    const uint64_t contourBlock = 4 + uint64_t{kSegmentsPerFrame} * 20;
    std::vector<char> depth(depthBytes);
    std::vector<char> contours(contourBlock);
    uint64_t frame = 1;
    for (auto _ : state) {
        const uint64_t index = frame % kFrames;
        std::ifstream field(sequence().member("walk.dpt"), std::ios::binary);
        field.seekg(static_cast<std::streamoff>(36 + index * depthBytes));
        field.read(depth.data(), static_cast<std::streamsize>(depth.size()));
        std::ifstream segments(sequence().member("walk.dct"), std::ios::binary);
        segments.seekg(static_cast<std::streamoff>(28 + index * contourBlock));
        segments.read(contours.data(), static_cast<std::streamsize>(contours.size()));
        benchmark::DoNotOptimize(depth.data());
        benchmark::DoNotOptimize(contours.data());
        ++frame;
    }
}
BENCHMARK(BM_ReadFrameBytes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
