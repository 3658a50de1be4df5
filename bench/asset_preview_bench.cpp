// The asset preview service's per-frame call for a large raster against a small one. Once the
// picture is loaded, a frame should cost about the same however large the file is: the ratio of the
// two times is the figure (target at most 2).

#include "bench_folder.hpp"

#include "assets/preview_mesh_cache.hpp"
#include "editor/previews/asset_preview_service.hpp"

#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kavro_engine;

// A picture of soft noise over diagonal bands, so that the PNG stays large.
void writePicture(const fs::path& path, int side)
{
    std::vector<uint8_t> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
    uint32_t state = 2463534242u;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const auto band = static_cast<uint8_t>(
            (i / 4 % static_cast<std::size_t>(side) + i / 4 / static_cast<std::size_t>(side)) % 256);
        pixels[i] = static_cast<uint8_t>(band ^ (state & 0x1f));
        pixels[i + 1] = static_cast<uint8_t>(255 - band);
        pixels[i + 2] = static_cast<uint8_t>(state >> 24);
        pixels[i + 3] = 255;
    }
    stbi_write_png(path.string().c_str(), side, side, 4, pixels.data(), side * 4);
}

// A project folder with both pictures, removed when the program ends.
struct PictureProject {
    BenchFolder folder{"kavro-asset-preview-bench-"};
    PictureProject()
    {
        writePicture(folder.path() / "large.png", 4096);
        writePicture(folder.path() / "small.png", 64);
    }
};

const fs::path& projectRoot()
{
    static const PictureProject project;
    return project.folder.path();
}

void buildRasterPreview(benchmark::State& state, const char* file)
{
    AssetRecord asset;
    asset.id = std::string("bench-") + file;
    asset.type = AssetKind::Raster;
    asset.source = file;
    AssetPreviewService service;
    PreviewMeshCache meshes;
    // The first call loads and traces the picture; frames after it are what is measured.
    service.buildPreviewInfo(asset, projectRoot(), meshes, true);
    for (auto _ : state) {
        AssetPreviewInfo info = service.buildPreviewInfo(asset, projectRoot(), meshes, true);
        benchmark::DoNotOptimize(info);
    }
    state.counters["fileBytes"] = static_cast<double>(fs::file_size(projectRoot() / file));
}

void BuildPreviewInfoRaster64(benchmark::State& state)
{
    buildRasterPreview(state, "small.png");
}

void BuildPreviewInfoRaster4096(benchmark::State& state)
{
    buildRasterPreview(state, "large.png");
}

} // namespace

BENCHMARK(BuildPreviewInfoRaster64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildPreviewInfoRaster4096)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
