// Tree generation speed: the default tree and a dense four-level tree, with vertices per second.

#include "procedural/arbaro_tree_generator.hpp"
#include "procedural/procedural_asset_serializer.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace kavro_engine {
namespace {

// Measures how long the tree generator takes for a given set of parameters. Both benchmarks differ
// only in the JSON they pass to generateTrees, which runs the timed loop and publishes the mesh
// size and throughput as counters. The seed is fixed and goes into both the definition and the
// context, so each iteration asks for the same tree.
void generateTrees(benchmark::State& state, const nlohmann::json& parameters)
{
    ProceduralAssetDefinition definition;
    definition.generatorId = "tree";
    definition.seed = 1;
    definition.parameters = parameters;
    const ArbaroTreeGenerator generator;
    std::size_t vertices = 0;
    std::size_t triangles = 0;
    for (auto _ : state) {
        ProceduralGenerationContext context;
        context.seed = definition.seed;
        ProceduralGenerationResult result = generator.generate(definition, context);
        if (!result.succeeded()) {
            // After SkipWithError the loop must be left at once; returning also keeps the counters
            // from being set for a failed run.
            state.SkipWithError(result.error.empty() ? "tree generation failed" : result.error.c_str());
            return;
        }
        // Overwritten rather than summed, so these hold the size of one tree, from the last
        // iteration.
        vertices = result.mesh.vertices.size();
        triangles = result.mesh.triangles.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["triangles"] = static_cast<double>(triangles);
    // The rate counter divides by the measured time, so it needs the total over the run: 20000
    // vertices in 100 iterations taking 2 s gives 1000000 per second.
    state.counters["vertices/s"] = benchmark::Counter(
        static_cast<double>(vertices) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Target: under 50 ms in a Release build.
void BM_TreeDefault(benchmark::State& state)
{
    generateTrees(state, nlohmann::json::object());
}
BENCHMARK(BM_TreeDefault)->Unit(benchmark::kMillisecond);

// Target: under 1 s in a Release build.
void BM_TreeDenseFourLevels(benchmark::State& state)
{
    generateTrees(state, {{"levels", 4},
                          {"branchesPerLevel", 12},
                          {"segmentsPerBranch", 12},
                          {"leafCount", 60},
                          {"baseSplits", 2},
                          {"lobes", 5},
                          {"lobeDepth", 0.1},
                          {"flare", 0.6},
                          {"smooth", 1.0}});
}
BENCHMARK(BM_TreeDenseFourLevels)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kavro_engine

BENCHMARK_MAIN();
