// Sequence evaluation of one scene with 500 objects, each with position, rotation and opacity tracks.
// Target: under 1 ms per evaluation in a Release build on one core.

#include "animation/sequence_evaluation.hpp"

#include <benchmark/benchmark.h>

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
        keyframe.outInterpolation = k % 2 ? "cubic" : "smooth";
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

void BM_EvaluateSequenceAtTime(benchmark::State& state)
{
    const Project project = makeProject(static_cast<int>(state.range(0)));
    double t = 0.0;
    for (auto _ : state) {
        SceneEvaluation evaluation = evaluateSequenceAtTime(project, t);
        benchmark::DoNotOptimize(evaluation);
        t += 1.0 / 60.0;
        if (t > 10.0) t = 0.0;
    }
}
BENCHMARK(BM_EvaluateSequenceAtTime)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
