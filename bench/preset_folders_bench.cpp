// Listing presets and counting derived caches, both of which the editor runs every frame, against a
// plain std::filesystem walk of the same folders in the same run. Target in a Release build: each at
// most 1.5 times its plain walk (500 presets in the search folders; 5,000 cache files).

#include "editor/procedural/procedural_files.hpp"
#include "editor/core/runtime.hpp"

#include "bench_folder.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace kavro_engine;
namespace fs = std::filesystem;

constexpr int kPresetCount = 500;
constexpr int kCacheFileCount = 5000;

void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "{}";
}

// A project with presets beside it and in the user's folder, and a cache folder full of pictures and
// meshes; the runtime that lists and counts them.
struct PresetWorld {
    BenchFolder root{"kavro-preset-bench-"};
    std::unique_ptr<EditorApp::Runtime> runtime;

    PresetWorld()
    {
        const fs::path appData = root.path() / "config";
        setenv("XDG_CONFIG_HOME", appData.c_str(), 1);
        const fs::path project = root.path() / "work" / "demo";
        for (int i = 0; i < kPresetCount; ++i) {
            const std::string name = "Preset_" + std::to_string(i) + ".kavro-preset.json";
            // Half beside the project, a quarter in a shared ancestor, a quarter in the user's folder.
            if (i % 2 == 0)
                touch(project / "presets" / "tree" / name);
            else if (i % 4 == 1)
                touch(root.path() / "work" / "presets" / "tree" / name);
            else
                touch(appData / "KavroEngine" / "presets" / "tree" / name);
        }
        touch(project / "presets" / "tree" / "notes.json");
        const char* kinds[] = {"previews", "preset-previews", "draft-previews"};
        for (int i = 0; i < kCacheFileCount; ++i) {
            const std::string folder = std::to_string(i / 2);
            if (i % 5 == 4)
                touch(project / "cache" / "procedural" / folder / "latest.kavro-mesh");
            else
                touch(project / "cache" / kinds[i % 3] / folder / (i % 2 == 0 ? "thumbnail.png" : "metadata.json"));
        }
        RuntimeServices services;
        services.audioBackend = AudioBackend::Null;
        runtime =
            std::make_unique<EditorApp::Runtime>(Project{}, project / "project.kavro.json", ApplicationMode::Editor,
                                                 root.path() / "work" / "bin", LaunchFlags{}, std::move(services));
    }

    std::vector<fs::path> searchFolders() const
    {
        std::error_code ignored;
        return presetSearchFolders("tree", runtime->projectDirectory(), runtime->resourcesBase,
                                   fs::current_path(ignored), root.path() / "config");
    }
};

PresetWorld& world()
{
    static PresetWorld instance;
    return instance;
}

// The floor: every entry of every search folder, one level, kept when it is a regular file.
void BM_PlainPresetFolderWalk(benchmark::State& state)
{
    const std::vector<fs::path> folders = world().searchFolders();
    for (auto _ : state) {
        std::vector<fs::path> files;
        for (const fs::path& folder : folders) {
            std::error_code error;
            for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
                if (it->is_regular_file()) files.push_back(it->path());
            }
        }
        benchmark::DoNotOptimize(files.data());
    }
}
BENCHMARK(BM_PlainPresetFolderWalk)->Unit(benchmark::kMicrosecond);

void BM_ScanProceduralPresets(benchmark::State& state)
{
    EditorApp::Runtime& runtime = *world().runtime;
    for (auto _ : state) {
        std::vector<fs::path> presets = runtime.scanProceduralPresets("tree");
        benchmark::DoNotOptimize(presets.data());
    }
}
BENCHMARK(BM_ScanProceduralPresets)->Unit(benchmark::kMicrosecond);

// The floor: a recursive walk of the four cache folders counting regular files.
void BM_PlainCacheWalk(benchmark::State& state)
{
    const fs::path cache = world().runtime->projectDirectory() / "cache";
    for (auto _ : state) {
        uint64_t count = 0;
        for (const char* folder : {"previews", "preset-previews", "draft-previews", "procedural"}) {
            std::error_code error;
            for (fs::recursive_directory_iterator it(cache / folder, error), end; !error && it != end;
                 it.increment(error)) {
                if (it->is_regular_file()) ++count;
            }
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_PlainCacheWalk)->Unit(benchmark::kMicrosecond);

void BM_CollectCacheStatistics(benchmark::State& state)
{
    EditorApp::Runtime& runtime = *world().runtime;
    for (auto _ : state) {
        const CacheStatistics statistics = runtime.collectCacheStatistics();
        benchmark::DoNotOptimize(statistics.pngFiles + statistics.meshFiles);
    }
}
BENCHMARK(BM_CollectCacheStatistics)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
