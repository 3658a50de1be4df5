// Raster tracing of a large line-art PNG, against stb_image's decode of the same file. The trace
// after decoding should stay a small share of the decode, and the whole call close to the decode.

#include "assets/image_decode.hpp"
#include "assets/raster_trace.hpp"

#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Side of the square picture in pixels. As RGBA it takes 4096 * 4096 * 4 = 67,108,864 bytes, and
// the dash pattern's 512 px period fits it exactly 8 times each way.
constexpr int kSide = 4096;

// White paper with black strokes about 8 px wide: rings, spokes and a grid of short dashes.
std::vector<uint8_t> drawLineArt()
{
    // Filling with 255 makes the paper white and opaque, so a stroke pixel below clears only its
    // three colour bytes and keeps its alpha.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide * 4, 255);
    const float centre = kSide / 2.0f;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float dx = x - centre;
            const float dy = y - centre;
            const float radius = std::sqrt(dx * dx + dy * dy);
            // A ring starts at each multiple of 380 px from the centre: radius 765 leaves 5 and is
            // black, 770 leaves 10 and stays white. Radii under 8 give a solid dot.
            const bool ring = std::fmod(radius, 380.0f) < 8.0f;
            // Scaled so that whole numbers lie 15 degrees apart, from -12 to 12; both ends are the
            // same direction, which makes 24 spokes.
            const float angle = std::atan2(dy, dx) * 12.0f / 3.14159265f;
            // Multiplying by the radius keeps a spoke equally wide along its length instead of
            // widening outwards. The 200 px limit stops the spokes from merging at the centre.
            const bool spoke = std::fabs(angle - std::round(angle)) * radius < 4.0f && radius > 200.0f;
            const bool dash = (x % 512) < 160 && (y % 512) > 250 && (y % 512) < 258;
            if (!ring && !spoke && !dash) continue;
            uint8_t* pixel = pixels.data() + (static_cast<std::size_t>(y) * kSide + x) * 4;
            pixel[0] = pixel[1] = pixel[2] = 0;
        }
    }
    return pixels;
}

// The picture, written once per run to the temporary folder and removed when the program ends.
struct LineArtFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "kavro-trace-bench-line-art.png";
    LineArtFile()
    {
        const std::vector<uint8_t> pixels = drawLineArt();
        stbi_write_png(path.string().c_str(), kSide, kSide, 4, pixels.data(), kSide * 4);
    }
    ~LineArtFile()
    {
        // The error_code overload reports a failed removal instead of throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

const std::filesystem::path& lineArtPng()
{
    // Drawn and encoded on the first call only. Each benchmark calls this before its timed loop,
    // so that cost stays out of the results.
    static const LineArtFile file;
    return file.path;
}

void StbDecodeOnly(benchmark::State& state)
{
    const std::filesystem::path& path = lineArtPng();
    for (auto _ : state) {
        // Reading the file is timed too, since the whole trace also starts from a path.
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &width, &height, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

void TraceRasterPathsWhole(benchmark::State& state)
{
    const std::filesystem::path& path = lineArtPng();
    std::size_t paths = 0;
    for (auto _ : state) {
        const auto traced = kavro_engine::traceRasterPaths(path, kavro_engine::ProjectFolder(path.parent_path()));
        paths = traced.size();
        benchmark::DoNotOptimize(traced.data());
    }
    state.counters["paths"] = static_cast<double>(paths);
}

void TraceAfterDecode(benchmark::State& state)
{
    // Decoded once outside the loop, leaving only ink sampling and tracing in the timing.
    const kavro_engine::DecodedImage image =
        kavro_engine::decodeImageFile(lineArtPng(), kavro_engine::ProjectFolder(lineArtPng().parent_path()));
    if (image.empty()) {
        state.SkipWithError("line art did not decode");
        // SkipWithError does not leave the function, so this return keeps the empty image from
        // being sampled.
        return;
    }
    for (auto _ : state) {
        const kavro_engine::RasterInkGrid grid =
            kavro_engine::sampleRasterInk(image.pixels.get(), image.width, image.height);
        const auto traced = kavro_engine::traceInkGrid(grid);
        benchmark::DoNotOptimize(traced.data());
    }
}

BENCHMARK(StbDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(TraceRasterPathsWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(TraceAfterDecode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
