// Deleting all selected keys of one track and pasting a clipboard into an empty track, at 1,000 and
// 10,000 keys: the cores that deleteSelectedKeyframes and pasteKeyframes run, and the two runtime
// commands whole (undo snapshot, evaluation refresh and log included). Target: the cost per key at
// 10,000 at most 3x that at 1,000 (all stay linear in the key count).

#include "editor/core/keyframe_edits.hpp"
#include "editor/core/runtime.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace kavro_engine;

// Times deleting and pasting keyframes at two levels: the editing functions on plain vectors, and
// the same edits as commands of a headless editor runtime. The gap between the levels shows what
// the commands add around the edit. Both levels take their keys from one generator, and since each
// edit uses up its starting state, the delete and runtime loops restore that state with the timer
// paused.
std::vector<Keyframe> evenKeys(int64_t count)
{
    std::vector<Keyframe> keys;
    // Ticks rise by 100 without duplicates; 10,000 keys end at tick 999,900, about 167 s at 6000
    // ticks a second and well inside the runtime's 3600 s scene.
    for (int64_t i = 0; i < count; ++i)
        keys.push_back(makeEditorKeyframe(i * 100, {static_cast<float>(i), 0, 0, 0}));
    return keys;
}

void BM_DeleteSelectedKeyframes(benchmark::State& state)
{
    const int64_t count = state.range(0);
    std::vector<TimelineTrack> source(1);
    source[0].id = "track";
    source[0].keyframes = evenKeys(count);
    std::vector<SelectedKeyframe> selected;
    // A selected key is named by track id and tick, so the id must match the source track's; every
    // key is selected.
    for (const Keyframe& key : source[0].keyframes)
        selected.push_back({"track", key.timeTick});
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy each time, because the removal edits it in place. The copying is not timed,
        // but its destruction at the end of the iteration is.
        std::vector<TimelineTrack> tracks = source;
        state.ResumeTiming();
        removeSelectedKeyframes(tracks, selected);
        benchmark::DoNotOptimize(tracks);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_PasteKeyframes(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const std::vector<Keyframe> clipboard = evenKeys(count);
    for (auto _ : state) {
        std::vector<Keyframe> track;
        // Clipboard ticks ascend, so each key lands after those already written: 3000, 3100, 3200
        // and so on. Keys arriving before existing ones are not measured here.
        for (const Keyframe& entry : clipboard)
            writeWholeKeyframe(track, 3000 + entry.timeTick, entry);
        benchmark::DoNotOptimize(track);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// A headless editor runtime on one scene with one object; nothing is written to its folder.
std::unique_ptr<EditorApp::Runtime> makeRuntime()
{
    Project project;
    Scene scene;
    scene.id = "scene";
    scene.name = "Scene";
    scene.duration = 3600.0f;
    SceneObject object;
    object.id = "object";
    object.name = "Object";
    scene.objects = {object};
    project.scenes = {scene};
    RuntimeServices services;
    // Time stands still for this runtime: the clock and the frame delta both stay at zero.
    services.clock = [] { return 0.0; };
    services.frameDelta = [] { return 0.0f; };
    services.setWindowShouldClose = [](bool) {};
    services.audioBackend = AudioBackend::Null;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kavro-keyframe-edit-bench";
    auto runtime =
        std::make_unique<EditorApp::Runtime>(std::move(project), folder / "project.kavro.json", ApplicationMode::Editor,
                                             folder, LaunchFlags{}, std::move(services));
    runtime->selectScene(0);
    runtime->selectObject(0);
    return runtime;
}

void BM_RuntimeDeleteSelectedKeyframes(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const std::unique_ptr<EditorApp::Runtime> runtime = makeRuntime();
    TimelineTrack source;
    source.id = "track";
    source.objectId = "object";
    source.keyframes = evenKeys(count);
    std::vector<SelectedKeyframe> selected;
    for (const Keyframe& key : source.keyframes)
        selected.push_back({"track", key.timeTick});
    for (auto _ : state) {
        state.PauseTiming();
        // One runtime serves all iterations; only the tracks and the selection are put back, and
        // anything else the command changes carries over.
        runtime->document.project.scenes[0].tracks = {source};
        runtime->selection.selectedKeyframes = selected;
        state.ResumeTiming();
        runtime->deleteSelectedKeyframes();
        benchmark::DoNotOptimize(runtime->document.project.scenes[0].tracks);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RuntimePasteKeyframes(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const std::unique_ptr<EditorApp::Runtime> runtime = makeRuntime();
    std::vector<KeyframeClipboardEntry> clipboard;
    for (const Keyframe& key : evenKeys(count))
        clipboard.push_back({"object", AnimatedProperty::Position, key});
    // Half a second is 3000 ticks, the offset the plain paste benchmark adds.
    runtime->timeline.sceneTime = 0.5f;
    for (auto _ : state) {
        state.PauseTiming();
        runtime->document.project.scenes[0].tracks.clear();
        runtime->keyframeClipboard = clipboard;
        state.ResumeTiming();
        runtime->pasteKeyframes();
        benchmark::DoNotOptimize(runtime->document.project.scenes[0].tracks);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

// Ten times the keys: linear work keeps the cost per key about level, while quadratic work would
// raise it about tenfold.
BENCHMARK(BM_DeleteSelectedKeyframes)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PasteKeyframes)->Arg(1000)->Arg(10000);
BENCHMARK(BM_RuntimeDeleteSelectedKeyframes)->Arg(1000)->Arg(10000);
BENCHMARK(BM_RuntimePasteKeyframes)->Arg(1000)->Arg(10000);
BENCHMARK_MAIN();
