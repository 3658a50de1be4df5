// Rescanning a large project's assets, and importing one picture many times over (every copy probes
// the names taken before it). Targets in a Release build: a rescan of 2000 assets under 100 ms; 200
// imports of one picture under 1 s.

#include "assets/asset_import.hpp"
#include "assets/asset_scan.hpp"

#include "bench_folder.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kavro_engine;
namespace fs = std::filesystem;

// Creates missing parent folders first, since opening an ofstream does not. Binary mode keeps the
// bytes the same on every platform, and the temporary stream closes at the end of its statement,
// so the file is complete on return.
void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Three in four assets are pictures; every fourth is a glTF bundle with a buffer and a texture.
std::vector<AssetRecord> writeProject(const fs::path& folder, int count)
{
    std::vector<AssetRecord> assets;
    for (int i = 0; i < count; ++i) {
        AssetRecord asset;
        asset.id = "asset-" + std::to_string(i);
        asset.name = "asset " + std::to_string(i);
        // Takes 3, 7, 11 and so on: 2,000 assets give 500 bundles of three files and 1,500 single
        // pictures, 3,000 files in all.
        if (i % 4 == 3) {
            const std::string bundle = "assets/model_" + std::to_string(i);
            // The URIs are relative to the model file, so the buffer and texture written below
            // must keep these names inside the bundle folder.
            writeText(folder / bundle / "model.gltf",
                      R"({"buffers":[{"uri":"model.bin"}],"images":[{"uri":"textures/skin.png"}]})");
            writeText(folder / bundle / "model.bin", "bin");
            writeText(folder / bundle / "textures/skin.png", "png");
            asset.type = AssetKind::Gltf;
            asset.source = bundle + "/model.gltf";
        } else {
            asset.type = AssetKind::Raster;
            asset.source = "assets/picture_" + std::to_string(i) + ".png";
            writeText(folder / asset.source, "png " + std::to_string(i));
        }
        assets.push_back(asset);
    }
    return assets;
}

void BM_RescanAssets(benchmark::State& state)
{
    BenchFolder project("kavro-scan-bench-");
    std::vector<AssetRecord> assets = writeProject(project.path(), static_cast<int>(state.range(0)));
    AssetScanState scanState;
    AssetScanReport report;
    // The first scan stays outside the timing. The loop then passes the same state, report and
    // records again over files that nothing here rewrites.
    scanAssets(scanState, report, assets, project.path());
    for (auto _ : state) {
        scanAssets(scanState, report, assets, project.path());
        benchmark::DoNotOptimize(report.messages.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RescanAssets)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ImportOnePictureRepeatedly(benchmark::State& state)
{
    BenchFolder outside("kavro-scan-bench-");
    const fs::path picture = outside.path() / "tree.png";
    writeText(picture, std::string(4096, 'p'));
    // One call gets the same path 200 times, so every copy after the first competes for a name
    // based on tree.png.
    const std::vector<fs::path> paths(static_cast<size_t>(state.range(0)), picture);
    for (auto _ : state) {
        // A new folder per iteration keeps each import starting with no names taken; a shared one
        // would start the second round with 200 copies present. Making and removing it falls
        // inside the timed loop.
        BenchFolder project("kavro-scan-bench-");
        const AssetImportResult result = importAssetFiles(project.path() / "project.kavro.json", paths);
        benchmark::DoNotOptimize(result.importedAssets.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportOnePictureRepeatedly)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
