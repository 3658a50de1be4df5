// One curve editor frame (headless GUI) viewing 2 s of a cubic track: 100 keys across 10 s against
// 10,000 keys across 1,000 s. Target: the long track's frame within 2x of the short one's, since
// segments, handles and keys wholly outside the view are skipped.

#include "editor/core/runtime.hpp"

#include "bench_folder.hpp"
#include "bench_gui.hpp"
#include "bench_runtime.hpp"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace kavro_engine;

constexpr int64_t kViewTicks = 12000; // 2 s

// Keys every 0.1 s with cubic sides and a gentle wave, so that every segment curves and every key
// shows both handles.
Project curveProject(int keys, float seconds)
{
    Project project;
    project.settings.fps = 30;
    Scene scene;
    scene.id = "scene";
    scene.name = "Scene";
    scene.duration = seconds;
    SceneObject object;
    object.id = "object";
    object.name = "Object";
    scene.objects.push_back(object);
    TimelineTrack track;
    track.id = "track";
    track.objectId = "object";
    track.property = AnimatedProperty::Position;
    const int64_t spacing = static_cast<int64_t>(seconds * 6000.0f) / keys;
    for (int k = 0; k < keys; ++k) {
        Keyframe key;
        key.timeTick = k * spacing;
        key.value = {std::sin(static_cast<float>(k) * 0.7f), 0.0f, 0.0f, 0.0f};
        key.inInterpolation = KeyframeInterpolation::Cubic;
        key.outInterpolation = KeyframeInterpolation::Cubic;
        key.inTangent = {1.0f, 0.0f, 0.0f, 0.0f};
        key.outTangent = {1.0f, 0.0f, 0.0f, 0.0f};
        track.keyframes.push_back(key);
    }
    scene.tracks.push_back(std::move(track));
    setOnlyScene(project, std::move(scene));
    return project;
}

void curveEditorFrame(benchmark::State& state, int keys, float seconds)
{
    BenchFolder folder("kavro-curve-editor-bench-");
    BenchGui gui(ImVec2(1600.0f, 600.0f));
    auto runtime = makeBenchRuntime(curveProject(keys, seconds), folder.path() / "project.kavro.json");
    runtime->selectScene(0);
    runtime->selection.selectedTrackId = "track";
    runtime->selectKeyframe("track", 0, false, false); // the plot takes input only with a key selected
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1500.0f, 500.0f));
        ImGui::Begin("Curves");
        runtime->drawCurveEditor();
        ImGui::End();
        ImGui::Render();
    };
    frame(); // fits the whole track; a new window shows from its second frame
    const int64_t middle = static_cast<int64_t>(seconds * 6000.0f / 2.0f);
    runtime->timeline.curveViewStartTick = middle;
    runtime->timeline.curveViewEndTick = middle + kViewTicks;
    frame();
    for (auto _ : state)
        frame();
}

void BM_CurveEditorFrame_100KeysOver10s(benchmark::State& state)
{
    curveEditorFrame(state, 100, 10.0f);
}

void BM_CurveEditorFrame_10000KeysOver1000s(benchmark::State& state)
{
    curveEditorFrame(state, 10000, 1000.0f);
}

BENCHMARK(BM_CurveEditorFrame_100KeysOver10s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveEditorFrame_10000KeysOver1000s)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
