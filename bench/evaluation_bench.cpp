// Sequence evaluation of one scene whose objects each have position, rotation and opacity tracks.
// Targets, as ratios in one run: 500 objects evaluated into a reused record within 1.5x sampling their
// tracks alone (BM_SampleTracksOnly, the floor); 5,000 objects within 10x 500; and no heap allocation
// in a steady frame (the "allocations" counter, counted through the replaced operator new).
// BM_SampleTracksAsEvaluated is a second floor: each track sampled as evaluation must sample it (a
// rotation track through the rotation interpolation), which alone costs several times the plain one.

#include "animation/keyframe_sampling.hpp"
#include "animation/sequence_evaluation.hpp"

#include "allocation_counter.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

using namespace kavro_engine;

TimelineTrack makeTrack(const std::string& objectId, AnimatedProperty property, int keys)
{
    TimelineTrack track;
    track.id = "track-" + objectId + "-" + std::to_string(static_cast<int>(property));
    track.objectId = objectId;
    track.property = property;
    for (int k = 0; k < keys; ++k) {
        Keyframe keyframe;
        keyframe.timeTick = k * 3000;
        keyframe.value = {0.1f * static_cast<float>(k), 0.2f, 0.3f, 1.0f};
        keyframe.outInterpolation = k % 2 ? KeyframeInterpolation::Cubic : KeyframeInterpolation::Smooth;
        track.keyframes.push_back(keyframe);
    }
    return track;
}

Project makeProject(int objects)
{
    Project project;
    AssetRecord asset;
    asset.id = "asset-mesh";
    asset.type = AssetKind::Obj;
    project.assets = {asset};
    Scene scene;
    scene.id = "scene-bench";
    scene.duration = 10.0f;
    for (int i = 0; i < objects; ++i) {
        SceneObject object;
        object.id = "object-" + std::to_string(i);
        object.assetId = asset.id;
        EffectSettings effect;
        effect.type = "wobble";
        object.effects = {effect};
        scene.objects.push_back(object);
        scene.tracks.push_back(makeTrack(object.id, AnimatedProperty::Position, 20));
        scene.tracks.push_back(makeTrack(object.id, AnimatedProperty::Rotation, 20));
        scene.tracks.push_back(makeTrack(object.id, AnimatedProperty::Opacity, 20));
    }
    project.scenes = {scene};
    SequenceEntry entry;
    entry.sceneId = scene.id;
    entry.startTick = 0;
    project.sequence = {entry};
    return project;
}

double nextTime(double t)
{
    t += 1.0 / 60.0;
    return t > 10.0 ? 0.0 : t;
}

// The floor: every object's tracks sampled at the frame's time, nothing else.
void BM_SampleTracksOnly(benchmark::State& state)
{
    const Project project = makeProject(static_cast<int>(state.range(0)));
    const Scene& scene = project.scenes.front();
    double t = 0.0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (const TimelineTrack& track : scene.tracks)
            sum += evaluateKeyframes(track.keyframes, static_cast<float>(t))[0];
        benchmark::DoNotOptimize(sum);
        t = nextTime(t);
    }
}
BENCHMARK(BM_SampleTracksOnly)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_SampleTracksAsEvaluated(benchmark::State& state)
{
    const Project project = makeProject(static_cast<int>(state.range(0)));
    const Scene& scene = project.scenes.front();
    double t = 0.0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (const TimelineTrack& track : scene.tracks) {
            const auto seconds = static_cast<float>(t);
            sum += track.property == AnimatedProperty::Rotation ? evaluateRotationKeyframes(track.keyframes, seconds).z
                                                                : evaluateKeyframes(track.keyframes, seconds)[0];
        }
        benchmark::DoNotOptimize(sum);
        t = nextTime(t);
    }
}
BENCHMARK(BM_SampleTracksAsEvaluated)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A fresh record every frame, as before evaluation could reuse one.
void BM_EvaluateSequenceAtTime(benchmark::State& state)
{
    const Project project = makeProject(static_cast<int>(state.range(0)));
    double t = 0.0;
    for (auto _ : state) {
        SceneEvaluation evaluation = evaluateSequenceAtTime(project, t);
        benchmark::DoNotOptimize(evaluation);
        t = nextTime(t);
    }
}
BENCHMARK(BM_EvaluateSequenceAtTime)->Arg(500)->Unit(benchmark::kMicrosecond);

// The playback path: one record and one cache reused frame after frame.
void BM_EvaluateSequenceReused(benchmark::State& state)
{
    const Project project = makeProject(static_cast<int>(state.range(0)));
    SceneEvaluationCache cache;
    SceneEvaluation evaluation;
    double t = 0.0;
    evaluateSequenceAtTime(project, t, cache, evaluation);
    const long before = gAllocations.load();
    for (auto _ : state) {
        evaluateSequenceAtTime(project, t, cache, evaluation);
        benchmark::DoNotOptimize(evaluation);
        t = nextTime(t);
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EvaluateSequenceReused)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
