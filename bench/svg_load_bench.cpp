// Loading SVG drawings of large arcs (each arc flattens to 256 vertices) through loadSvgPreview: one
// just within the mesh vertex budget (7812 arcs, 1999873 vertices), and one of 100000 arcs (2 MB,
// 25.6 million vertices once flattened) that is refused. The floor is the part of a load that any
// load pays: reading the file and parsing it with nanosvg. A refusal adds the number check's second
// reading of the text and the count of the flattened vertices, both linear in the file. Targets: the
// refusal within 1.5 times the floor's time and within 1.1 times its peak of heap bytes, so that it
// costs in proportion to the file and not to the geometry it would have made. BM_SvgRefusalRatios
// reports both ratios and the peak against the file's size.
//
// Heap bytes are counted by replacing the C library's allocation functions in this program (glibc).

#include "best_seconds.hpp"
#include "heap_counter.hpp"

#include "assets/preview_mesh_loaders.hpp"
#include "document/bounded_file_read.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nanosvg.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace kavro_engine;

// --- Drawings ---

constexpr int kArcsWithinBudget = 7812;
constexpr int kArcsRefused = 100000;

std::string largeArcsDrawing(int arcs)
{
    std::string drawing = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0";
    for (int i = 0; i < arcs; ++i)
        drawing += " a9e3 9e3 0 1 0 50 0";
    return drawing + "\"/></svg>\n";
}

// The two drawings, written once per run under the temporary folder and removed at exit.
class Drawings {
public:
    Drawings()
    {
        std::random_device device;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-svg-load-bench-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(folder_);
        std::ofstream(within(), std::ios::binary) << largeArcsDrawing(kArcsWithinBudget);
        std::ofstream(refused(), std::ios::binary) << largeArcsDrawing(kArcsRefused);
    }
    ~Drawings()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path within() const { return folder_ / "within.svg"; }
    std::filesystem::path refused() const { return folder_ / "refused.svg"; }

private:
    std::filesystem::path folder_;
};

const Drawings& drawings()
{
    static const Drawings files;
    return files;
}

double fileBytes(const std::filesystem::path& path)
{
    return static_cast<double>(std::filesystem::file_size(path));
}

// The floor: the file read as the loader reads it, parsed by nanosvg and freed.
bool readAndParse(const std::filesystem::path& path)
{
    BoundedFileRead read = readBoundedFile(path, kMeshFileMaxBytes);
    if (read.status != FileReadStatus::Ok) return false;
    NSVGimage* image = nsvgParse(read.bytes.data(), "px", 96.0f);
    const bool parsed = image && image->shapes;
    nsvgDelete(image);
    return parsed;
}

bool refuses(const std::filesystem::path& path)
{
    return loadSvgPreview(path).statusText.find("vertices exceed the budget of 2000000") != std::string::npos;
}

void setPerByte(benchmark::State& state, const std::filesystem::path& path, long long peak)
{
    state.counters["nsPerByte"] = benchmark::Counter(
        fileBytes(path) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peakHeapMB"] = static_cast<double>(peak) / 1e6;
    state.counters["peakPerFileByte"] = static_cast<double>(peak) / fileBytes(path);
}

void BM_SvgLoadWithinBudget(benchmark::State& state)
{
    const std::filesystem::path path = drawings().within();
    long long peak = 0;
    for (auto _ : state) {
        std::size_t vertices = 0;
        peak = std::max(peak, peakHeapBytes([&] {
                            const PreviewMesh mesh = loadSvgPreview(path);
                            if (!mesh.statusText.empty()) state.SkipWithError(mesh.statusText.c_str());
                            vertices = mesh.vertices.size();
                        }));
        state.counters["vertices"] = static_cast<double>(vertices);
    }
    setPerByte(state, path, peak);
}

void BM_SvgRefuseLargeArcs(benchmark::State& state)
{
    const std::filesystem::path path = drawings().refused();
    long long peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, peakHeapBytes([&] {
                            if (!refuses(path)) state.SkipWithError("the drawing was not refused");
                        }));
    }
    setPerByte(state, path, peak);
}

void BM_SvgReadAndParseFloor(benchmark::State& state)
{
    const std::filesystem::path path = drawings().refused();
    long long peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, peakHeapBytes([&] {
                            if (!readAndParse(path)) state.SkipWithError("nanosvg did not parse the drawing");
                        }));
    }
    setPerByte(state, path, peak);
}

// The best of five wall-clock timings of `work`, in seconds.
template <typename Work> double bestSeconds(Work&& work)
{
    return bench::bestSeconds(std::forward<Work>(work), 5);
}

// Both ratios in one run, against the floor over the same file.
void BM_SvgRefusalRatios(benchmark::State& state)
{
    const std::filesystem::path path = drawings().refused();
    for (auto _ : state) {
        const double floorSeconds = bestSeconds([&] { benchmark::DoNotOptimize(readAndParse(path)); });
        const double refusalSeconds = bestSeconds([&] { benchmark::DoNotOptimize(refuses(path)); });
        const long long floorPeak = peakHeapBytes([&] { benchmark::DoNotOptimize(readAndParse(path)); });
        const long long refusalPeak = peakHeapBytes([&] { benchmark::DoNotOptimize(refuses(path)); });
        state.counters["fileMB"] = fileBytes(path) / 1e6;
        state.counters["floor_ms"] = floorSeconds * 1e3;
        state.counters["refusal_ms"] = refusalSeconds * 1e3;
        state.counters["time_ratio"] = refusalSeconds / floorSeconds;
        state.counters["floor_peak_MB"] = static_cast<double>(floorPeak) / 1e6;
        state.counters["refusal_peak_MB"] = static_cast<double>(refusalPeak) / 1e6;
        state.counters["peak_ratio"] = static_cast<double>(refusalPeak) / static_cast<double>(floorPeak);
        state.counters["peak_per_file_byte"] = static_cast<double>(refusalPeak) / fileBytes(path);
    }
}

} // namespace

BENCHMARK(BM_SvgLoadWithinBudget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgRefuseLargeArcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgReadAndParseFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgRefusalRatios)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
