// One Timeline window frame (headless GUI) showing 10 s of 20 tracks: 1,000 keys per track across
// 100 s against 20,000 keys per track across 2,000 s. Target: the long timeline's frame within 2x of
// the short one's, since only keys in the visible range are drawn or hit-tested.

#include "editor/core/runtime.hpp"

#include "bench_folder.hpp"
#include "bench_gui.hpp"
#include "bench_runtime.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>

namespace {

using namespace kavro_engine;
namespace fs = std::filesystem;

constexpr int kTracks = 20;
constexpr int kObjectRowProperties = 7; // tracks per object, so that every track's row is on screen
constexpr float kWindowWidth = 1500.0f;

// Keys every 0.1 s over the scene's whole length, on 20 object tracks.
Project keyedProject(int keysPerTrack, float seconds)
{
    Project project;
    project.settings.fps = 30;
    Scene scene;
    scene.id = "scene";
    scene.name = "Scene";
    scene.duration = seconds;
    const int64_t spacing = static_cast<int64_t>(seconds * 6000.0f) / keysPerTrack;
    for (int t = 0; t < kTracks; ++t) {
        const int objectIndex = t / kObjectRowProperties;
        if (static_cast<std::size_t>(objectIndex) >= scene.objects.size()) {
            SceneObject object;
            object.id = "object-" + std::to_string(objectIndex);
            object.name = "Object " + std::to_string(objectIndex);
            scene.objects.push_back(object);
        }
        TimelineTrack track;
        track.id = "track-" + std::to_string(t);
        track.objectId = scene.objects.back().id;
        track.property = static_cast<AnimatedProperty>(t % kObjectRowProperties);
        for (int k = 0; k < keysPerTrack; ++k) {
            Keyframe key;
            key.timeTick = k * spacing;
            track.keyframes.push_back(key);
        }
        scene.tracks.push_back(std::move(track));
    }
    setOnlyScene(project, std::move(scene));
    return project;
}

void dopesheetFrame(benchmark::State& state, int keysPerTrack, float seconds)
{
    BenchFolder folder("kavro-dopesheet-bench-");
    BenchGui gui(ImVec2(1600.0f, 2000.0f));
    auto runtime = makeBenchRuntime(keyedProject(keysPerTrack, seconds), folder.path() / "project.kavro.json");
    runtime->selectScene(0);
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(kWindowWidth, 1900.0f));
        runtime->drawTimeline();
        ImGui::Render();
    };
    frame(); // a new window shows from its second frame
    // 10 s across the time area, scrolled into the middle of the timeline.
    runtime->timeline.pixelsPerSecond = runtime->timeline.viewWidth / 10.0f;
    runtime->timeline.scrollTick = static_cast<int64_t>(seconds * 6000.0f / 2.0f);
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kTracks);
}

void BM_DopesheetFrame_1000KeysOver100s(benchmark::State& state)
{
    dopesheetFrame(state, 1000, 100.0f);
}

void BM_DopesheetFrame_20000KeysOver2000s(benchmark::State& state)
{
    dopesheetFrame(state, 20000, 2000.0f);
}

BENCHMARK(BM_DopesheetFrame_1000KeysOver100s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DopesheetFrame_20000KeysOver2000s)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
