/*
 * Checks how scene content, meaning the hand, camera and background settings plus their tracks,
 * turns into the state at one moment. evaluateSceneContent takes the content, the scene's duration
 * and a time, limits the time to the scene, lets tracks overwrite the base settings in list order
 * and clamps the outcome. Most expectations follow from the track() helper, whose value runs
 * linearly over one second.
 */
#include "animation/scene_content_evaluation.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

// Two keys at 0 s and 1 s, with the same number in x, y and z, so one helper serves both scalar
// and vector properties. At 0.5 s the value is the mean of from and to.
SceneContentTrack track(SceneContentTarget target, SceneContentProperty property, float from, float to)
{
    SceneContentTrack result;
    result.target = target;
    result.property = property;
    Keyframe first;
    first.timeTick = 0;
    first.value = {from, from, from, 0};
    Keyframe second = first;
    second.timeTick = 6000;
    second.value = {to, to, to, 0};
    result.keyframes = {first, second};
    return result;
}

TEST(SceneContentEvaluation, TimeIsClampedToTheScene)
{
    SceneContent content;
    content.tracks = {track(SceneContentTarget::Camera, SceneContentProperty::Zoom, 1.0f, 3.0f)};
    // Time 10 is cut to the duration of 0.5 s, halfway from 1 to 3. Without the cut the last key's
    // 3 would come back.
    EXPECT_FLOAT_EQ(evaluateSceneContent(content, 0.5f, 10.0f).camera.zoom, 2.0f);
    EXPECT_FLOAT_EQ(evaluateSceneContent(content, 2.0f, -1.0f).camera.zoom, 1.0f);
    // A scene of zero length pins every time to 0, so the first key decides.
    EXPECT_FLOAT_EQ(evaluateSceneContent(content, 0.0f, 0.7f).camera.zoom, 1.0f);
}

TEST(SceneContentEvaluation, TracksWriteTheirTargetsAndLaterTracksWin)
{
    SceneContent content;
    content.background.assetId = "paper";
    SceneContentTrack disabled = track(SceneContentTarget::Hand, SceneContentProperty::Jitter, 9.0f, 9.0f);
    disabled.enabled = false;
    // A track without keys must leave the base value alone; writing the empty sample of zero would
    // wipe out the default smoothing of 0.18 checked below.
    SceneContentTrack empty = track(SceneContentTarget::Hand, SceneContentProperty::Smoothing, 0, 0);
    empty.keyframes.clear();
    content.tracks = {
        track(SceneContentTarget::Hand, SceneContentProperty::Position, 0.0f, 2.0f),
        track(SceneContentTarget::Hand, SceneContentProperty::FollowDelay, 0.2f, 0.2f),
        track(SceneContentTarget::Hand, SceneContentProperty::FollowDelay, 0.4f, 0.4f),
        disabled,
        empty,
        track(SceneContentTarget::Camera, SceneContentProperty::Smoothing, 0.5f, 0.5f),
        // properties that the target does not have are ignored
        track(SceneContentTarget::Camera, SceneContentProperty::Opacity, 0.0f, 0.0f),
        track(SceneContentTarget::Camera, SceneContentProperty::Jitter, 5.0f, 5.0f),
        track(SceneContentTarget::Hand, SceneContentProperty::Zoom, 5.0f, 5.0f),
        track(SceneContentTarget::Hand, SceneContentProperty::ShakeAmount, 5.0f, 5.0f),
    };
    const SceneContentState state = evaluateSceneContent(content, 1.0f, 0.5f);
    // Position runs from 0 to 2 and is read at 0.5 s, hence 1 on each axis.
    EXPECT_EQ(state.hand.transform.position, (Vec3{1, 1, 1}));
    EXPECT_FLOAT_EQ(state.hand.followDelay, 0.4f);
    EXPECT_FLOAT_EQ(state.hand.jitter, 0.0f);
    EXPECT_FLOAT_EQ(state.hand.smoothing, 0.18f);
    // For the camera, Smoothing lands in positionSmoothing.
    EXPECT_FLOAT_EQ(state.camera.positionSmoothing, 0.5f);
    EXPECT_FLOAT_EQ(state.camera.zoom, 1.0f);
    EXPECT_FLOAT_EQ(state.camera.shakeAmplitude, 0.0f);
    EXPECT_EQ(state.background, content.background);
}

TEST(SceneContentEvaluation, ClampsApplyWithOrWithoutTracks)
{
    SceneContent content;
    // These base values have no track of their own, so they show that clamping is applied to the
    // final state and not just to sampled values.
    content.hand.opacity = -0.2f;
    content.camera.shakeFrequency = -3.0f;
    content.camera.followStrength = 7.0f; // not clamped
    content.tracks = {track(SceneContentTarget::Camera, SceneContentProperty::Zoom, 0.0f, 0.0f),
                      track(SceneContentTarget::Hand, SceneContentProperty::FollowStrength, 1.5f, 1.5f)};
    const SceneContentState state = evaluateSceneContent(content, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(state.hand.opacity, 0.0f);
    EXPECT_FLOAT_EQ(state.hand.followStrength, 1.0f);
    // Zoom has a floor just above zero, so a track value of 0 becomes 0.001.
    EXPECT_FLOAT_EQ(state.camera.zoom, 0.001f);
    EXPECT_FLOAT_EQ(state.camera.shakeFrequency, 0.0f);
    EXPECT_FLOAT_EQ(state.camera.followStrength, 7.0f);

    content.tracks = {track(SceneContentTarget::Hand, SceneContentProperty::Opacity, 1.5f, 1.5f)};
    EXPECT_FLOAT_EQ(evaluateSceneContent(content, 1.0f, 0.5f).hand.opacity, 1.0f);
}

} // namespace
} // namespace kavro_engine
