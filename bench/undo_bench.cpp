// Undo snapshots of a project of 200 scenes x 50 objects, each object with a position track.
// Targets, against BM_PlainProjectCopy measured in the same run: the Inspector's frame after a change
// (begin and end of its gesture scope, which takes a fresh snapshot) and a push into a full history
// each cost at most 1.5 times one plain copy of the project; its idle frame (the document's revision
// unmoved) copies nothing.

#include "editor/core/undo_history.hpp"

#include "editor/core/editor_constants.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace kavro_engine {
namespace {

Project makeProject()
{
    Project project;
    for (int s = 0; s < 200; ++s) {
        Scene scene;
        scene.id = "scene-" + std::to_string(s);
        scene.name = "Scene " + std::to_string(s);
        for (int o = 0; o < 50; ++o) {
            SceneObject object;
            object.id = "obj-" + std::to_string(s) + "-" + std::to_string(o);
            object.name = object.id;
            object.assetId = "asset-1";
            scene.objects.push_back(object);
            TimelineTrack track;
            track.id = "trk-" + object.id;
            track.objectId = object.id;
            for (int k = 0; k < 2; ++k) {
                Keyframe keyframe;
                keyframe.timeTick = k * 6000;
                track.keyframes.push_back(keyframe);
            }
            scene.tracks.push_back(track);
        }
        project.scenes.push_back(scene);
    }
    return project;
}

const Project& benchProject()
{
    static const Project project = makeProject();
    return project;
}

void BM_PlainProjectCopy(benchmark::State& state)
{
    const Project& project = benchProject();
    for (auto _ : state) {
        Project copy = project;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_PlainProjectCopy)->Unit(benchmark::kMillisecond);

// Frames of the Inspector's gesture scope; `moveRevision`: every frame changed the document.
void inspectorFrames(benchmark::State& state, bool moveRevision)
{
    const Project& project = benchProject();
    InspectorUndoGesture gesture;
    DocumentRevision revision = 0;
    const EditorSnapshotCapture capture = [&](EditorSnapshot& out) { out.project = project; };
    beginInspectorGesture(gesture, {}, capture, revision);
    endInspectorGesture(gesture, {}, capture, revision);
    for (auto _ : state) {
        if (moveRevision) ++revision;
        beginInspectorGesture(gesture, {}, capture, revision);
        endInspectorGesture(gesture, {}, capture, revision);
        benchmark::DoNotOptimize(gesture);
    }
}

void BM_InspectorIdleFrame(benchmark::State& state)
{
    inspectorFrames(state, false);
}
BENCHMARK(BM_InspectorIdleFrame)->Unit(benchmark::kMillisecond);

void BM_InspectorChangedFrame(benchmark::State& state)
{
    inspectorFrames(state, true);
}
BENCHMARK(BM_InspectorChangedFrame)->Unit(benchmark::kMillisecond);

void BM_PushIntoFullHistory(benchmark::State& state)
{
    EditorSnapshot snapshot;
    snapshot.project = benchProject();
    UndoHistory history;
    for (std::size_t i = 0; i < kUndoLimit; ++i)
        history.push(snapshot);
    for (auto _ : state) {
        history.push(snapshot);
        benchmark::DoNotOptimize(history);
    }
}
BENCHMARK(BM_PushIntoFullHistory)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kavro_engine

BENCHMARK_MAIN();
