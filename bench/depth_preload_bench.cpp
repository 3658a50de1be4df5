// The playback preload of depth sequences on the software Vulkan driver under Xvfb (run it with a
// display and lavapipe, as scripts/test.sh sets them up). Each preload runs in a fresh child process
// (a playback runtime started with its preload), which prints its peak resident size; a child whose
// scene shows no depth layer is the floor every peak is taken over.
// The bundle: 2,000 frames of a 64 x 64 depth field with a 52 x 52 colour stream and 400 contour
// segments per frame (48.6 MB of files).
// Target: ten assets naming the bundle's one manifest, each shown by a layer, preload at most 1.2
// times what one asset preloads (peak over the floor: "ten_over_one" <= 1.2). "one_over_files" is
// the peak of one asset over the floor against the bundle's size on disk.

#include "document/project_normalization.hpp"
#include "document/project_records.hpp"
#include "editor/core/runtime.hpp"
#include "platform/executable_path.hpp"
#include "platform/process_launch.hpp"
#include "support/depth_fixture.hpp"

#include "bench_runtime.hpp"
#include "process_peak.hpp"

#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPreloadChildOption = "--preload-child";
constexpr uint32_t kFrames = 2000;
constexpr uint32_t kFieldSize = 64;
constexpr uint32_t kColorSize = 52;
constexpr uint32_t kSegmentsPerFrame = 400;
constexpr char kManifest[] = "walk/sequence.kavrodepth.json";

// The shaders and resources are built beside the programs: <build>/programs, next to <build>/bench.
fs::path programsFolder()
{
    return executableFolder().parent_path() / "programs";
}

// The bundle, written once per run under the temporary folder and removed at exit.
struct BundleOnDisk {
    fs::path root;
    uint64_t fileBytes = 0;

    BundleOnDisk()
    {
        root = fs::temp_directory_path() / ("kavro-depth-preload-bench-" + std::to_string(std::random_device{}()));
        test::BundleFixture bundle;
        bundle.field.frameCount = kFrames;
        bundle.field.width = kFieldSize;
        bundle.field.height = kFieldSize;
        test::DctFixture contours;
        contours.frameCount = kFrames;
        contours.bandCount = 8;
        contours.frames = test::fixtureSegments(kFrames, kSegmentsPerFrame, contours.bandCount);
        bundle.contours = std::move(contours);
        test::DvcFixture color;
        color.frameCount = kFrames;
        color.width = kColorSize;
        color.height = kColorSize;
        bundle.color = color;
        const fs::path manifest = test::writeBundle(root / fs::path(kManifest).parent_path(), bundle);
        for (const fs::directory_entry& entry : fs::directory_iterator(manifest.parent_path()))
            fileBytes += entry.file_size();
    }
    ~BundleOnDisk()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

BundleOnDisk& bundleOnDisk()
{
    static BundleOnDisk bundle;
    return bundle;
}

// A project in `folder` whose one scene shows `assets` depth-sequence assets, all naming the bundle's
// manifest, each through a depth-contour layer of its own.
Project preloadProject(int assets)
{
    Project project = createProject("Depth preload");
    Scene scene;
    scene.id = "scene-depth";
    scene.name = "Depth";
    for (int i = 0; i < assets; ++i) {
        AssetRecord asset;
        asset.id = "depth-" + std::to_string(i);
        asset.name = "Depth " + std::to_string(i);
        asset.type = AssetKind::DepthSequence;
        asset.source = kManifest;
        project.assets.push_back(asset);
        SceneVisualLayer layer;
        layer.id = "layer-" + std::to_string(i);
        layer.assetId = asset.id;
        scene.visualLayers.push_back(layer);
    }
    setOnlyScene(project, std::move(scene));
    return project;
}

// The child: starts playback with its preload on the project, then prints its peak resident size.
int runPreloadChild(const char* folder, const char* assets)
{
    try {
        const fs::path file = fs::path(folder) / "project.kavro.json";
        RuntimeServices services;
        services.clock = [] { return 0.0; };
        services.setWindowShouldClose = [](bool) {};
        services.audioBackend = AudioBackend::Null;
        LaunchFlags flags;
        flags.preload = true;
        EditorApp::Runtime runtime(preloadProject(std::stoi(assets)), file, ApplicationMode::Playback, programsFolder(),
                                   flags, std::move(services));
        runtime.initialize();
        runtime.shutdown();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    std::cout << bench::ownPeakResidentKilobytes() << '\n';
    return 0;
}

long childPeakKilobytes(int assets)
{
    const ProcessResult child =
        runProcess({executablePath(),
                    {std::string(kPreloadChildOption), bundleOnDisk().root.string(), std::to_string(assets)},
                    {},
                    {}});
    if (child.exitCode != 0) return -1;
    return std::stol(child.standardOutput);
}

void BM_DepthPreloadTenAssetsOfOneManifest(benchmark::State& state)
{
    long floor = 0;
    long one = 0;
    long ten = 0;
    for (auto _ : state) {
        floor = childPeakKilobytes(0);
        one = childPeakKilobytes(1);
        ten = childPeakKilobytes(10);
    }
    if (floor <= 0 || one <= 0 || ten <= 0) {
        state.SkipWithError("a preload child failed (is there a display?)");
        return;
    }
    const double oneOverFloor = static_cast<double>(one - floor);
    state.counters["peak_floor_kb"] = static_cast<double>(floor);
    state.counters["peak_one_kb"] = static_cast<double>(one);
    state.counters["peak_ten_kb"] = static_cast<double>(ten);
    state.counters["ten_over_one"] = oneOverFloor > 0.0 ? static_cast<double>(ten - floor) / oneOverFloor : 0.0;
    state.counters["one_over_files"] = oneOverFloor * 1024.0 / static_cast<double>(bundleOnDisk().fileBytes);
}
BENCHMARK(BM_DepthPreloadTenAssetsOfOneManifest)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace kavro_engine

int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == kavro_engine::kPreloadChildOption)
        return kavro_engine::runPreloadChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
