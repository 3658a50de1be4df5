// The largest mesh cache that a mesh within the vertex budget writes (a text of the glyph that lists
// the most bytes per vertex, one glyph a line, up to the budget): writing it, and reading it back with
// the streaming reader against the floor of the JSON library's own parse of the same file in the same
// run. Targets: the read takes at most 1.5 times the parse's time ("timeRatio") and at most its peak
// heap ("peakRatio" at most 1).

#include "mesh/mesh_constants.hpp"
#include "procedural/procedural_mesh_cache.hpp"
#include "procedural/text_generator.hpp"

#include "bench_folder.hpp"
#include "heap_counter.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <string>

namespace kavro_engine {
namespace {

// The glyph and layout that write the most bytes per vertex: each "_" on its own line brings a line,
// a word and a glyph group, and every edge and triangle index goes into four groups.
constexpr std::string_view kDensestLine = "_\n";

ProceduralGenerationResult largestTextResult()
{
    const double perGlyph = textVertexCount(kDensestLine);
    const auto lines = static_cast<std::size_t>(static_cast<double>(kMeshVertexBudget) / perGlyph);
    std::string text;
    text.reserve(lines * kDensestLine.size());
    for (std::size_t i = 0; i < lines; ++i)
        text += kDensestLine;
    ProceduralAssetDefinition definition;
    definition.generatorId = "text";
    definition.parameters = {{"text", text}};
    ProceduralGenerationContext context;
    context.progress = [](const GenerationProgress&) { return true; };
    return TextGenerator().generate(definition, context);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LargestMeshCacheWrite(benchmark::State& state)
{
    BenchFolder folder("kavro-bench-mesh-cache-");
    const ProceduralGenerationResult result = largestTextResult();
    if (!result.error.empty()) state.SkipWithError(result.error.c_str());
    const auto path = folder.path() / "latest.kavro-mesh";
    for (auto _ : state)
        ProceduralAssetSerializer::saveMeshCache(result, path);
    state.counters["vertices"] = static_cast<double>(result.mesh.vertices.size());
    state.counters["fileBytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["limitBytes"] = static_cast<double>(kProceduralMeshCacheMaxBytes);
}
BENCHMARK(BM_LargestMeshCacheWrite)->Unit(benchmark::kSecond)->Iterations(1);

// The streaming read's time is the benchmark's; the parse of the same file is timed beside it.
void BM_LargestMeshCacheReadAgainstParse(benchmark::State& state)
{
    BenchFolder folder("kavro-bench-mesh-cache-");
    const auto path = folder.path() / "latest.kavro-mesh";
    ProceduralAssetSerializer::saveMeshCache(largestTextResult(), path);
    double readSeconds = 0.0;
    double parseSeconds = 0.0;
    long long readPeak = 0;
    long long parsePeak = 0;
    for (auto _ : state) {
        readPeak = peakHeapBytes([&] {
            const auto start = std::chrono::steady_clock::now();
            const ProceduralGenerationResult loaded =
                ProceduralAssetSerializer::loadMeshCache(path, ProjectFolder((path).parent_path()));
            readSeconds = secondsSince(start);
            if (!loaded.succeeded()) state.SkipWithError(loaded.error.c_str());
            benchmark::DoNotOptimize(loaded.mesh.vertices.data());
        });
        parsePeak = peakHeapBytes([&] {
            const auto start = std::chrono::steady_clock::now();
            std::ifstream in(path, std::ios::binary);
            const nlohmann::json document = nlohmann::json::parse(in);
            parseSeconds = secondsSince(start);
            benchmark::DoNotOptimize(document.size());
        });
        state.SetIterationTime(readSeconds);
    }
    state.counters["fileBytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["readSeconds"] = readSeconds;
    state.counters["parseSeconds"] = parseSeconds;
    state.counters["timeRatio"] = parseSeconds > 0.0 ? readSeconds / parseSeconds : 0.0;
    state.counters["readPeakBytes"] = static_cast<double>(readPeak);
    state.counters["parsePeakBytes"] = static_cast<double>(parsePeak);
    state.counters["peakRatio"] = parsePeak > 0 ? static_cast<double>(readPeak) / static_cast<double>(parsePeak) : 0.0;
}
BENCHMARK(BM_LargestMeshCacheReadAgainstParse)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace
} // namespace kavro_engine

BENCHMARK_MAIN();
