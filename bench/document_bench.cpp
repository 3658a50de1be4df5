// Loading and writing a large project through the records, against parsing and dumping the same
// text with the JSON library alone. The record layer should add no more than half again.

#include "document/json_document.hpp"
#include "document/json_writer.hpp"
#include "document/project_records.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace kavro_engine {
namespace {

// Measures what the record types add to loading and saving, in three pairs that set nlohmann::json
// alone beside the records: load and write, load only, write only. One generated project is turned
// to text once, and each benchmark starts from that text, so the two sides of a pair do the same
// job. These counts give 200 * 50 = 10,000 objects, 30,000 tracks and 600,000 keyframes, so
// keyframes make up the bulk of the work.
constexpr int kScenes = 200;
constexpr int kObjectsPerScene = 50;
constexpr int kTracksPerObject = 3;
constexpr int kKeysPerTrack = 20;

// Assets come first because objects take their ids from that list; each scene is then built from
// the inside out and moved into place. Values depend only on the loop indexes, so repeated runs
// measure the same project.
Project makeLargeProject()
{
    Project project;
    project.projectId = "project-00000000000000000000000000000000";
    project.name = "Benchmark";
    for (int a = 0; a < 20; ++a) {
        AssetRecord asset;
        asset.id = "asset-" + std::to_string(a);
        asset.name = "Asset " + std::to_string(a);
        asset.type = AssetKind::Obj;
        asset.source = "assets/model_" + std::to_string(a) + ".obj";
        project.assets.push_back(asset);
    }
    const AnimatedProperty properties[kTracksPerObject] = {AnimatedProperty::Position, AnimatedProperty::Rotation,
                                                           AnimatedProperty::Opacity};
    for (int s = 0; s < kScenes; ++s) {
        Scene scene;
        scene.id = "scene-" + std::to_string(s);
        scene.name = "Scene " + std::to_string(s);
        scene.duration = 4.0f + 0.1f * static_cast<float>(s);
        for (int o = 0; o < kObjectsPerScene; ++o) {
            SceneObject object;
            object.id = scene.id + "-object-" + std::to_string(o);
            object.name = "Object " + std::to_string(o);
            // Wraps round the 20 assets, so object 23 refers to asset-3; an empty list would make
            // this a remainder by zero.
            object.assetId = project.assets[static_cast<size_t>(o) % project.assets.size()].id;
            object.transform.position = {0.1f * static_cast<float>(o), 0.2f, -0.3f};
            object.draw.start = 0.05f * static_cast<float>(o);
            object.drawOverrides = {"opacity"};
            for (int t = 0; t < kTracksPerObject; ++t) {
                TimelineTrack track;
                track.id = object.id + "-track-" + std::to_string(t);
                track.objectId = object.id;
                track.property = properties[t];
                for (int k = 0; k < kKeysPerTrack; ++k) {
                    Keyframe key;
                    // At 6000 ticks a second the keys are 0.1 s apart; the last, 19 * 600 = 11400,
                    // is at 1.9 s, inside even the shortest scene of 4 s.
                    key.timeTick = 600 * k;
                    // Adding t shifts the tracks against each other: key 2 of track 1 gets x =
                    // 0.37 * 3 = 1.11.
                    const float x = 0.37f * static_cast<float>(k + t);
                    key.value = {x, x * 0.5f, x * 0.25f, 0.0f};
                    track.keyframes.push_back(key);
                }
                scene.tracks.push_back(std::move(track));
            }
            scene.objects.push_back(std::move(object));
        }
        project.scenes.push_back(std::move(scene));
        SequenceEntry entry;
        // Read back from the stored scene, since the local one was moved from and its id can no
        // longer be relied on.
        entry.sceneId = project.scenes.back().id;
        project.sequence.push_back(entry);
    }
    return project;
}

const std::string& largeProjectText()
{
    // Built on the first call and kept until the program ends; benchmarks ask for it before their
    // timed loop, so building it is not measured.
    static const std::string text = writeJsonDocument(nlohmann::json(makeLargeProject()));
    return text;
}

void BM_JsonLibraryLoadAndWrite(benchmark::State& state)
{
    const std::string& text = largeProjectText();
    for (auto _ : state) {
        const nlohmann::json document = nlohmann::json::parse(text);
        std::string written = document.dump(2);
        written.push_back('\n');
        benchmark::DoNotOptimize(written.data());
    }
    // Counts the input text, not the written one, in both load-and-write benchmarks, so their
    // bytes per second compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonLibraryLoadAndWrite)->Unit(benchmark::kMillisecond);

void BM_RecordsLoadAndWrite(benchmark::State& state)
{
    const std::string& text = largeProjectText();
    for (auto _ : state) {
        Project project;
        // The parsed JSON tree is a temporary, gone after this statement, so the write works from
        // the records alone. Parsing and releasing it are timed.
        nlohmann::json::parse(text).get_to(project);
        const std::string written = writeJsonText(project);
        benchmark::DoNotOptimize(written.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RecordsLoadAndWrite)->Unit(benchmark::kMillisecond);

// The two halves on their own, to see which side the records' cost sits on.
void BM_JsonLibraryParse(benchmark::State& state)
{
    const std::string& text = largeProjectText();
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_JsonLibraryParse)->Unit(benchmark::kMillisecond);

void BM_RecordsLoad(benchmark::State& state)
{
    const std::string& text = largeProjectText();
    for (auto _ : state) {
        Project project;
        nlohmann::json::parse(text).get_to(project);
        benchmark::DoNotOptimize(project.scenes.data());
    }
}
BENCHMARK(BM_RecordsLoad)->Unit(benchmark::kMillisecond);

void BM_JsonLibraryDump(benchmark::State& state)
{
    const nlohmann::json document = nlohmann::json::parse(largeProjectText());
    for (auto _ : state) {
        std::string written = document.dump(2);
        benchmark::DoNotOptimize(written.data());
    }
}
BENCHMARK(BM_JsonLibraryDump)->Unit(benchmark::kMillisecond);

void BM_RecordsWrite(benchmark::State& state)
{
    Project project;
    // Loaded once outside the loop, so only the write is timed.
    nlohmann::json::parse(largeProjectText()).get_to(project);
    for (auto _ : state) {
        const std::string written = writeJsonText(project);
        benchmark::DoNotOptimize(written.data());
    }
}
BENCHMARK(BM_RecordsWrite)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kavro_engine

BENCHMARK_MAIN();
