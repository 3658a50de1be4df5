// The memory of the Preset Browser's tree previews: the five shipped tree presets previewed by an editor
// runtime (generated one after the other on its job queue, each picture drawn, each mesh kept), against
// each preset generated as the bake generates it (the job queue and the tree generator, the result held
// until it is written). Each side runs in a fresh child process of this program and reports its resident
// peak and what it keeps above the resident size it had when it started.
// Targets: the previews' peak at most 2x the largest bake's peak plus the kept meshes' bytes
// ("peak/target" at most 1), and what they keep at most the meshes' own bytes ("kept/meshes" at most 1).

#include "bench_runtime.hpp"
#include "editor/previews/preset_previews.hpp"
#include "editor/procedural/procedural_generation_tracker.hpp"
#include "editor/procedural/procedural_workflow.hpp"
#include "platform/executable_path.hpp"
#include "platform/process_launch.hpp"
#include "procedural/arbaro_tree_generator.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_job_queue.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBakeChildOption = "--bake-child";
constexpr std::string_view kPreviewsChildOption = "--previews-child";

std::vector<fs::path> shippedTreePresets()
{
    std::vector<fs::path> presets;
    for (const auto& entry : fs::directory_iterator(fs::path(KAVRO_SOURCE_DIR) / "resources" / "presets" / "tree"))
        if (entry.path().string().ends_with(".kavro-preset.json")) presets.push_back(entry.path());
    std::sort(presets.begin(), presets.end());
    return presets;
}

// A field of /proc/self/status in kilobytes (VmRSS: resident now, VmHWM: resident peak); 0 elsewhere.
long statusKilobytes(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) return std::stol(line.substr(field.size() + 1));
    }
    return 0;
}

// From here the resident peak counts from the resident size of now.
void restartResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

template <class T> uint64_t vectorBytes(const std::vector<T>& values)
{
    return values.capacity() * sizeof(T);
}

uint64_t meshBytes(const PreviewMesh& mesh)
{
    return vectorBytes(mesh.vertices) + vectorBytes(mesh.edges) + vectorBytes(mesh.triangles) +
           vectorBytes(mesh.triangleMaterials) + vectorBytes(mesh.triangleUvs) + vectorBytes(mesh.triangleEdges) +
           vectorBytes(mesh.triangleClusters) + vectorBytes(mesh.edgeClusters) + vectorBytes(mesh.rasterPixels);
}

// The child's own line: peak and kept kilobytes above its start, and the kept meshes' bytes.
void printMeasure(long startKb, uint64_t keptMeshBytes)
{
    std::cout << statusKilobytes("VmHWM:") - startKb << ' ' << statusKilobytes("VmRSS:") - startKb << ' '
              << keptMeshBytes << '\n';
}

// One preset generated as the bake generates it.
int runBakeChild(const fs::path& presetFile)
{
    const ProceduralPresetDefinition preset =
        ProceduralAssetSerializer::loadPreset(presetFile, ProjectFolder(presetFile.parent_path()));
    const auto generator = std::make_shared<ArbaroTreeGenerator>();
    ProceduralJobQueue queue;
    const long startKb = statusKilobytes("VmRSS:");
    restartResidentPeak();
    const ProceduralAssetDefinition definition = presetPreviewDefinition(preset, generator->descriptor().version);
    ProceduralGenerationContext context = makeProceduralGenerationContext(definition, presetFile.parent_path(), "b");
    const std::string jobId = queue.submit(generator, definition, std::move(context));
    for (;;) {
        for (ProceduralJobResult& done : queue.takeCompleted()) {
            if (done.jobId != jobId) continue;
            if (!done.result.succeeded()) return 1;
            printMeasure(startKb, meshBytes(done.result.mesh));
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The five presets previewed by an editor runtime, asked for every frame as the Preset Browser asks.
int runPreviewsChild(const fs::path& folder)
{
    const std::vector<fs::path> presets = shippedTreePresets();
    std::unique_ptr<EditorApp::Runtime> runtime = makeBenchRuntime(Project{}, folder / "project.kavro.json");
    runtime->ui.useVulkanAssetPreview = false;
    const long startKb = statusKilobytes("VmRSS:");
    restartResidentPeak();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (;;) {
        std::size_t finished = 0;
        for (const fs::path& preset : presets) {
            const PresetBrowserPreview preview = runtime->presetPreview(preset);
            if (!preview.error.empty()) return 1;
            if (preview.mesh) ++finished;
        }
        if (finished == presets.size()) break;
        if (std::chrono::steady_clock::now() > deadline) return 1;
        runtime->pollProceduralResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    uint64_t kept = 0;
    for (const fs::path& preset : presets)
        kept += meshBytes(*runtime->presetPreview(preset).mesh);
    printMeasure(startKb, kept);
    runtime->generationTracker->shutdown();
    return 0;
}

struct ChildMeasure {
    double peakBytes = 0.0;
    double keptBytes = 0.0;
    double meshBytes = 0.0;
};

bool runChild(std::string_view option, const fs::path& argument, ChildMeasure& measure)
{
    const ProcessResult child = runProcess({executablePath(), {std::string(option), argument.string()}, {}, {}});
    if (child.exitCode != 0) return false;
    std::istringstream line(child.standardOutput);
    long peakKb = 0;
    long keptKb = 0;
    uint64_t bytes = 0;
    if (!(line >> peakKb >> keptKb >> bytes)) return false;
    measure = {peakKb * 1024.0, keptKb * 1024.0, static_cast<double>(bytes)};
    return true;
}

void BM_PresetPreviewsOfShippedTrees(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / "kavro-preset-preview-memory-bench";
    ChildMeasure largestBake;
    ChildMeasure previews;
    for (auto _ : state) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const fs::path& preset : shippedTreePresets()) {
            ChildMeasure bake;
            if (!runChild(kBakeChildOption, preset, bake)) {
                state.SkipWithError("a bake child failed");
                return;
            }
            if (bake.peakBytes > largestBake.peakBytes) largestBake = bake;
        }
        if (!runChild(kPreviewsChildOption, folder, previews)) {
            state.SkipWithError("the previews child failed");
            return;
        }
    }
    fs::remove_all(folder);
    constexpr double kMegabyte = 1024.0 * 1024.0;
    state.counters["bake_peak_MB"] = largestBake.peakBytes / kMegabyte;
    state.counters["previews_peak_MB"] = previews.peakBytes / kMegabyte;
    state.counters["previews_kept_MB"] = previews.keptBytes / kMegabyte;
    state.counters["meshes_MB"] = previews.meshBytes / kMegabyte;
    state.counters["peak/target"] = previews.peakBytes / (2.0 * largestBake.peakBytes + previews.meshBytes);
    state.counters["kept/meshes"] = previews.keptBytes / previews.meshBytes;
}
BENCHMARK(BM_PresetPreviewsOfShippedTrees)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace kavro_engine

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == kavro_engine::kBakeChildOption)
        return kavro_engine::runBakeChild(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == kavro_engine::kPreviewsChildOption)
        return kavro_engine::runPreviewsChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
