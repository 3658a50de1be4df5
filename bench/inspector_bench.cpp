// One Inspector frame (headless GUI) for an object in a scene of 500 objects with 8 tracks each,
// against the same frame in a scene of 5 objects. Target: the large scene at most 2x the small one.

#include "document/project_normalization.hpp"
#include "editor/core/keyframe_edits.hpp"
#include "editor/core/runtime.hpp"

#include "bench_gui.hpp"
#include "bench_runtime.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace kavro_engine;
namespace fs = std::filesystem;

constexpr int kTracksPerObject = 8; // object properties 0 .. 7
constexpr int kKeysPerTrack = 6;

// Objects on one OBJ asset, each with a fill delay override, two effects and eight keyed tracks.
Project inspectedProject(int objects)
{
    Project project = createProject("Bench");
    AssetRecord asset;
    asset.id = "pot";
    asset.name = "Pot";
    asset.type = AssetKind::Obj;
    asset.source = "assets/pot.obj";
    project.assets = {asset};
    Scene scene;
    scene.id = "scene";
    scene.name = "Scene";
    scene.duration = 30.0f;
    for (int i = 0; i < objects; ++i) {
        SceneObject object;
        object.id = "object-" + std::to_string(i);
        object.name = "Object " + std::to_string(i);
        object.assetId = asset.id;
        object.drawOverrides = {"fill_delay"};
        object.effects = {EffectSettings{}, EffectSettings{}};
        for (int p = 0; p < kTracksPerObject; ++p) {
            TimelineTrack track;
            track.id = object.id + "-track-" + std::to_string(p);
            track.objectId = object.id;
            track.property = static_cast<AnimatedProperty>(p);
            for (int k = 0; k < kKeysPerTrack; ++k) {
                track.keyframes.push_back(makeEditorKeyframe(int64_t{k} * 24000, {0.5f, 0.5f, 0.5f, 0.0f}));
            }
            scene.tracks.push_back(std::move(track));
        }
        scene.objects.push_back(std::move(object));
    }
    project.scenes = {scene};
    return project;
}

void inspectorFrame(benchmark::State& state, int objects)
{
    const fs::path folder = fs::temp_directory_path();
    BenchGui gui(ImVec2(1280.0f, 2000.0f));
    auto runtime = makeBenchRuntime(inspectedProject(objects), folder / "inspector-bench.kavro.json");
    runtime->selectScene(0);
    runtime->selectObject(objects / 2); // its tracks sit in the middle of the scene's list
    runtime->timeline.sceneTime = 2.0f;
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(520.0f, 2000.0f));
        runtime->drawInspector();
        ImGui::Render();
    };
    frame(); // a new window shows from its second frame
    for (auto _ : state)
        frame();
}

void BM_InspectorFrame_5Objects(benchmark::State& state)
{
    inspectorFrame(state, 5);
}

void BM_InspectorFrame_500Objects(benchmark::State& state)
{
    inspectorFrame(state, 500);
}

BENCHMARK(BM_InspectorFrame_5Objects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InspectorFrame_500Objects)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
