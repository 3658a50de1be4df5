// Normalising, validating, loading and saving a large project, and one crowded scene whose objects
// all carry legacy transform keys. Loading should cost little more than reading the records: the
// checks are linear in the number of objects, tracks and entries.

#include "document/json_document.hpp"
#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "document/project_validation.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

Project makeProject(int scenes, int objectsPerScene, int legacyKeys)
{
    Project project = createProject("Benchmark");
    for (int a = 0; a < 20; ++a) {
        AssetRecord asset;
        asset.id = "asset-" + std::to_string(a);
        asset.name = asset.id;
        asset.type = AssetKind::Obj;
        asset.source = "assets/model_" + std::to_string(a) + ".obj";
        project.assets.push_back(asset);
    }
    for (int s = 0; s < scenes; ++s) {
        Scene scene;
        scene.id = "scene-" + std::to_string(s);
        scene.name = scene.id;
        scene.duration = 4.0f;
        for (int o = 0; o < objectsPerScene; ++o) {
            SceneObject object;
            object.id = scene.id + "-object-" + std::to_string(o);
            object.name = object.id;
            object.assetId = project.assets[static_cast<size_t>(o) % project.assets.size()].id;
            // Stored out of time order, as old files may hold them.
            for (int k = legacyKeys - 1; k >= 0; --k) {
                TransformKeyframe key;
                key.time = 0.1f * static_cast<float>(k);
                key.value.position = {key.time, 0.0f, 0.0f};
                object.transformKeyframes.push_back(key);
            }
            scene.objects.push_back(std::move(object));
        }
        project.scenes.push_back(std::move(scene));
        SequenceEntry entry;
        entry.sceneId = project.scenes.back().id;
        project.sequence.push_back(entry);
    }
    return project;
}

void BM_NormalizeNewLegacyProject(benchmark::State& state)
{
    const Project legacy = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    for (auto _ : state) {
        state.PauseTiming();
        Project project = legacy;
        state.ResumeTiming();
        normalizeProject(project);
        benchmark::DoNotOptimize(project.scenes.data());
    }
}
BENCHMARK(BM_NormalizeNewLegacyProject)
    ->Args({200, 50})
    ->Args({1, 2000})
    ->Args({1, 8000})
    ->Args({1, 32000})
    ->Unit(benchmark::kMillisecond);

void BM_NormalizeAndValidateSteadyProject(benchmark::State& state)
{
    Project project = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    normalizeProject(project);
    for (auto _ : state) {
        normalizeProject(project);
        benchmark::DoNotOptimize(validateProject(project));
    }
}
BENCHMARK(BM_NormalizeAndValidateSteadyProject)
    ->Args({200, 50})
    ->Args({1, 2000})
    ->Args({1, 8000})
    ->Args({1, 32000})
    ->Unit(benchmark::kMillisecond);

// The two halves of the steady case apart, to show which one grows with the scene.
void BM_NormalizeSteadyProject(benchmark::State& state)
{
    Project project = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    normalizeProject(project);
    for (auto _ : state) {
        normalizeProject(project);
        benchmark::DoNotOptimize(project.scenes.data());
    }
}
BENCHMARK(BM_NormalizeSteadyProject)->Args({1, 2000})->Args({1, 8000})->Args({1, 32000})->Unit(benchmark::kMillisecond);

void BM_ValidateSteadyProject(benchmark::State& state)
{
    Project project = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    normalizeProject(project);
    for (auto _ : state)
        benchmark::DoNotOptimize(validateProject(project));
}
BENCHMARK(BM_ValidateSteadyProject)->Args({1, 2000})->Args({1, 8000})->Args({1, 32000})->Unit(benchmark::kMillisecond);

void BM_LoadAndSaveProjectFile(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / "kavro_lifecycle_bench";
    fs::create_directories(folder);
    const fs::path path = folder / "project.kavro.json";
    Project project = makeProject(100, 50, 3);
    normalizeProject(project);
    saveProject(project, path);
    const auto bytes = static_cast<int64_t>(fs::file_size(path));
    for (auto _ : state) {
        const Project loaded = loadProject(path);
        saveProject(loaded, path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes * 2);
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadAndSaveProjectFile)->Unit(benchmark::kMillisecond);

void BM_RecordsLoadAndWriteOnly(benchmark::State& state)
{
    Project project = makeProject(100, 50, 3);
    normalizeProject(project);
    const std::string text = writeJsonDocument(nlohmann::json(project));
    for (auto _ : state) {
        Project loaded;
        nlohmann::json::parse(text).get_to(loaded);
        benchmark::DoNotOptimize(writeJsonDocument(nlohmann::json(loaded)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()) * 2);
}
BENCHMARK(BM_RecordsLoadAndWriteOnly)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kavro_engine

BENCHMARK_MAIN();
