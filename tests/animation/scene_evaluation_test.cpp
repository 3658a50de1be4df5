/*
 * Checks the snapshot evaluateScene builds for one scene at a local time: which objects and layers
 * appear, how far drawing and filling have come, and which value wins when tracks, legacy
 * keyframes and stored settings compete. The tests start from fixture() and change only what they
 * need. A track replaces the stored value and is then clamped, while legacy transform keyframes
 * count only when no transform track applies. The local time is limited to the scene, whereas the
 * global time is passed through.
 */
#include "animation/scene_evaluation.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

Keyframe key(int64_t tick, KeyframeValue value)
{
    Keyframe keyframe;
    keyframe.timeTick = tick;
    keyframe.value = value;
    return keyframe;
}

// The id is built from the target alone, so several tracks on one object share it; tests tell them
// apart by their place in the list.
TimelineTrack track(const std::string& target, AnimatedProperty property, std::vector<Keyframe> keys)
{
    TimelineTrack result;
    result.id = "track-" + target;
    result.objectId = target;
    result.property = property;
    result.keyframes = std::move(keys);
    return result;
}

// One scene of 10 s with an object drawn from 1 s for 2 s at double speed, and a depth layer.
Project fixture()
{
    Project project;
    AssetRecord asset;
    asset.id = "asset-a";
    asset.type = AssetKind::Obj;
    project.assets = {asset};

    Scene scene;
    scene.id = "scene-1";
    scene.duration = 10.0f;
    SceneObject object;
    object.id = "object-1";
    object.assetId = "asset-a";
    object.transform.position = {1, 2, 3};
    object.draw.start = 1.0f;
    object.draw.duration = 2.0f;
    object.draw.speed = 2.0f;
    object.draw.fillDelay = 0.5f;
    object.draw.fillDuration = 0.5f;
    // Names the five draw settings assigned just above, marking them as the object's own.
    object.drawOverrides = {"start", "duration", "speed", "fill_delay", "fill_duration"};
    scene.objects = {object};

    SceneVisualLayer layer;
    layer.id = "layer-1";
    layer.start = 2.0f;
    layer.duration = 3.0f;
    layer.inPoint = 1.0f;
    layer.speed = 2.0f;
    scene.visualLayers = {layer};
    project.scenes = {scene};
    return project;
}

TEST(SceneEvaluation, IndexOutsideTheScenesGivesTheDefault)
{
    const Project project = fixture();
    // The project has one scene, so 1 is the first index past the end. The index and global time
    // are still echoed back, and nothing is looked up.
    for (int32_t index : {-1, 1, 7}) {
        const SceneEvaluation evaluation = evaluateScene(project, index, 1.0f, 4.5);
        EXPECT_EQ(evaluation.sceneIndex, index);
        EXPECT_EQ(evaluation.globalSeconds, 4.5);
        EXPECT_FALSE(evaluation.sceneEnabled);
        EXPECT_TRUE(evaluation.objects.empty());
    }
}

TEST(SceneEvaluation, DrawAndFillProgress)
{
    const Project project = fixture();
    struct Case {
        float t;
        float draw;
        float fill;
        float fillComplete;
    };
    // Drawing starts at 1 s and takes 2 / 2 = 1 s because of the double speed, so 1.5 s is half
    // and 2 s is done. Filling overlaps it: it is already half done at 2 s and complete at 2.5 s,
    // while the third figure lags behind and is only half there.
    const Case cases[] = {{1.0f, 0.0f, 0.0f, 0.0f}, {1.5f, 0.5f, 0.0f, 0.0f},  {2.0f, 1.0f, 0.5f, 0.0f},
                          {2.5f, 1.0f, 1.0f, 0.5f}, {-3.0f, 0.0f, 0.0f, 0.0f}, {99.0f, 1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        const SceneEvaluation evaluation = evaluateScene(project, 0, c.t, 0.0);
        ASSERT_EQ(evaluation.objects.size(), 1u);
        const RenderObjectSnapshot& object = evaluation.objects[0];
        EXPECT_FLOAT_EQ(object.drawProgress, c.draw) << c.t;
        EXPECT_FLOAT_EQ(object.fillProgress, c.fill) << c.t;
        EXPECT_FLOAT_EQ(object.fillCompleteProgress, c.fillComplete) << c.t;
        EXPECT_EQ(object.position, (Vec3{1, 2, 3}));
    }
    // The scene lasts 10 s, so the row for 99 above is really evaluated at 10 s.
    EXPECT_FLOAT_EQ(evaluateScene(project, 0, 99.0f, 0.0).localSeconds, 10.0f);
}

TEST(SceneEvaluation, TracksReplaceValuesWithTheirClamps)
{
    Project project = fixture();
    Scene& scene = project.scenes[0];
    // Tracks with a single key give the same value at every time, so they act as constants here.
    // Only DrawProgress moves, from 0 to 2 over 10 s.
    scene.tracks = {
        track("object-1", AnimatedProperty::DrawProgress, {key(0, {0.0f}), key(60000, {2.0f})}),
        track("object-1", AnimatedProperty::FillDelay, {key(0, {-1.0f})}),
        track("object-1", AnimatedProperty::FillDuration, {key(0, {0.0f})}),
        track("object-1", AnimatedProperty::Rotation, {key(0, {0.0f, 0.0f, 0.5f})}),
        track("object-1", AnimatedProperty::EffectAmount, {key(0, {9.0f})}),
        track("layer-1", AnimatedProperty::VisualHoleSize, {key(0, {0.0f, 5.0f})}),
        track("layer-1", AnimatedProperty::VisualHoleRotation, {key(0, {270.0f})}),
        track("layer-1", AnimatedProperty::VisualFiberColorA, {key(0, {2.0f, -1.0f, 0.5f, 1.0f})}),
    };
    TransformKeyframe legacy;
    legacy.value.position = {7, 7, 7};
    scene.objects[0].transformKeyframes = {legacy};

    const SceneEvaluation evaluation = evaluateScene(project, 0, 4.0f, 0.0);
    const RenderObjectSnapshot& object = evaluation.objects[0];
    // At 4 s the track gives 2 * 4 / 10 = 0.8, replacing the 1.0 that the draw timing would give
    // at that time.
    EXPECT_FLOAT_EQ(object.drawProgress, 0.8f);
    EXPECT_FLOAT_EQ(object.draw.fillDelay, 0.0f);
    // The duration has a floor of 0.01, so a track value of 0 cannot turn into a division by zero.
    EXPECT_FLOAT_EQ(object.draw.fillDuration, 0.01f);
    EXPECT_FLOAT_EQ(object.fillProgress, 0.8f);
    // A rotation track switches the legacy keyframes off for the whole transform.
    EXPECT_EQ(object.position, (Vec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(object.rotation.z, 0.5f);
    EXPECT_EQ(object.effectOpacity, 1.0f);

    ASSERT_EQ(evaluation.visualLayers.size(), 1u);
    const RenderVisualLayerSnapshot& layer = evaluation.visualLayers[0];
    // Width and height are clamped separately: 0 is lifted to 0.01 while 5 passes.
    EXPECT_FLOAT_EQ(layer.hole.width, 0.01f);
    EXPECT_FLOAT_EQ(layer.hole.height, 5.0f);
    // The angle is cut off at 180 and not wrapped, which would have turned 270 into -90.
    EXPECT_FLOAT_EQ(layer.hole.rotation, 180.0f);
    EXPECT_EQ(layer.depthContour.fiberColorA, (Color4{1.0f, 0.0f, 0.5f, 1.0f}));
    // Media time is the in point plus the time since the layer's start times its speed: 1 + (4 -
    // 2) * 2 = 5.
    EXPECT_FLOAT_EQ(layer.mediaSeconds, 5.0f);

    // Without transform tracks the legacy keyframes decide.
    scene.tracks.clear();
    EXPECT_EQ(evaluateScene(project, 0, 4.0f, 0.0).objects[0].position, (Vec3{7, 7, 7}));
}

TEST(SceneEvaluation, LayerWindowsAndDisabledScenes)
{
    Project project = fixture();
    struct Case {
        float start;
        float duration;
        float t;
        bool active;
    };
    // Both ends of the window count as inside. A duration of 0 still gives a brief window, long
    // enough for 2.0005 but over by 2.01, so such a layer does not vanish entirely.
    const Case cases[] = {{2, 3, 1.999f, false}, {2, 3, 2, true},       {2, 3, 5, true},
                          {2, 3, 5.01f, false},  {2, 0, 2.0005f, true}, {2, 0, 2.01f, false}};
    for (const Case& c : cases) {
        project.scenes[0].visualLayers[0].start = c.start;
        project.scenes[0].visualLayers[0].duration = c.duration;
        EXPECT_EQ(evaluateScene(project, 0, c.t, 0.0).visualLayers.size(), c.active ? 1u : 0u) << c.t;
    }
    project.scenes[0].visualLayers[0].speed = 0.0f;
    // The last case left the duration at 0, which would hide the layer at 4 s and leave nothing at
    // index 0 to read.
    project.scenes[0].visualLayers[0].duration = 3.0f;
    // Speed 0 counts as 0.001, giving 1 + (4 - 2) * 0.001 = 1.002.
    EXPECT_FLOAT_EQ(evaluateScene(project, 0, 4.0f, 0.0).visualLayers[0].mediaSeconds, 1.002f);

    project.scenes[0].enabled = false;
    // 3 s lies inside the layer's window from 2 s to 5 s, so its absence comes from the disabled
    // scene alone. Objects stay in the list and are only marked invisible, so their indices still
    // hold.
    const SceneEvaluation disabled = evaluateScene(project, 0, 3.0f, 0.0);
    EXPECT_FALSE(disabled.sceneEnabled);
    EXPECT_TRUE(disabled.visualLayers.empty());
    ASSERT_EQ(disabled.objects.size(), 1u);
    EXPECT_FALSE(disabled.objects[0].visible);
}

TEST(SceneEvaluation, FirstEnabledTrackWithKeysWinsPerProperty)
{
    Project project = fixture();
    Scene& scene = project.scenes[0];
    TimelineTrack disabled = track("object-1", AnimatedProperty::Position, {key(0, {5, 5, 5})});
    disabled.enabled = false;
    scene.tracks = {
        track("other", AnimatedProperty::Position, {key(0, {8, 8, 8})}),
        disabled,
        track("object-1", AnimatedProperty::Position, {}),
        track("object-1", AnimatedProperty::Position, {key(0, {1, 1, 1})}),
        track("object-1", AnimatedProperty::Position, {key(0, {2, 2, 2})}),
    };
    // Tracks for another object, disabled ones and ones without keys are passed over; of the two
    // that remain the first wins, unlike scene content, where the last does. The result points
    // into scene.tracks, so changing that list can invalidate it.
    EXPECT_EQ(findTrack(scene, "object-1", AnimatedProperty::Position), &scene.tracks[3]);
    EXPECT_EQ(evaluateScene(project, 0, 1.0f, 0.0).objects[0].position, (Vec3{1, 1, 1}));
}

TEST(SceneEvaluation, LegacyTransformKeyframes)
{
    Transform fallback;
    fallback.position = {9, 9, 9};
    // The fallback is used only for an empty list.
    EXPECT_EQ(evaluateTransformKeyframes({}, 1.0f, fallback), fallback);
    TransformKeyframe a;
    a.time = 1.0f;
    a.easing = KeyframeInterpolation::Linear;
    TransformKeyframe b = a;
    b.time = 3.0f;
    b.value.position = {2, 4, 6};
    const std::vector<TransformKeyframe> keys = {a, b};
    // Before the first key its own value holds, the default position of zero, and not the
    // fallback's 9.
    EXPECT_EQ(evaluateTransformKeyframes(keys, 0.0f, fallback).position, (Vec3{0, 0, 0}));
    // 2 s is halfway between the keys at 1 s and 3 s.
    EXPECT_EQ(evaluateTransformKeyframes(keys, 2.0f, fallback).position, (Vec3{1, 2, 3}));
    EXPECT_EQ(evaluateTransformKeyframes(keys, 5.0f, fallback).position, (Vec3{2, 4, 6}));
}

} // namespace
} // namespace kavro_engine
