// Camera targets per mode, smoothing across draws, bounds and shake.

#include "render/camera_follow.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kavro_engine {
namespace {

// Bounds are off so that they cannot alter a target unless a test turns them on. All three
// smoothings are 0.5, the rate behind the exp(-0.25) factors expected below for a step of 0.05 s.
SceneEvaluation cameraScene(CameraMode mode, double globalSeconds)
{
    SceneEvaluation evaluation;
    evaluation.sceneIndex = 0;
    evaluation.globalSeconds = globalSeconds;
    SceneCamera& camera = evaluation.content.camera;
    camera.mode = mode;
    camera.clampToBounds = false;
    camera.positionSmoothing = 0.5f;
    camera.rotationSmoothing = 0.5f;
    camera.zoomSmoothing = 0.5f;
    return evaluation;
}

// A default search result stands for no drawing, so the flag has to be set along with the point.
DrawingTipSearch activeTipAt(Vec2 point)
{
    DrawingTipSearch tip;
    tip.activeTip = point;
    tip.drawingActive = true;
    return tip;
}

TEST(CameraFollow, TargetsPerMode)
{
    struct Case {
        const char* name;
        CameraMode mode;
        bool drawing;
        float deadZone;
        float followStrength;
        Vec2 expected;
    };
    // Camera at (1, 0) with look-ahead (0.5, 0) at strength 2; tip at (3, 2); hand at (-2, -1);
    // one visible object at (0, 4) and one hidden at (100, 100).
    const Case cases[] = {
        {"static keeps the position", CameraMode::Static, true, 0.0f, 1.0f, {1.0f, 0.0f}},
        {"keyframed keeps the position", CameraMode::Keyframed, true, 0.0f, 1.0f, {1.0f, 0.0f}},
        {"drawing follows the tip", CameraMode::FollowDrawing, true, 0.0f, 1.0f, {3.5f, 2.0f}},
        {"no drawing looks at the visible objects", CameraMode::FollowDrawing, false, 0.0f, 1.0f, {0.5f, 4.0f}},
        {"hand without drawing follows the hand", CameraMode::FollowHand, false, 0.0f, 1.0f, {-1.5f, -1.0f}},
        {"hand while drawing follows the tip", CameraMode::FollowHand, true, 0.0f, 1.0f, {3.5f, 2.0f}},
        {"half strength goes half way", CameraMode::FollowDrawing, true, 0.0f, 0.5f, {2.25f, 1.0f}},
        {"dead zone shortens each axis", CameraMode::FollowDrawing, true, 1.5f, 1.0f, {2.0f, 0.5f}},
        {"dead zone wider than the distance holds", CameraMode::FollowDrawing, true, 5.0f, 1.0f, {1.0f, 0.0f}},
    };
    // The point followed gets the look-ahead 0.25 x 2 = 0.5 added, so the tip at (3, 2) aims at
    // (3.5, 2). From the camera at (1, 0) that is 2.5 and 2 away. Half strength covers 1.25 and 1,
    // ending at (2.25, 1). A dead zone of 1.5 leaves 1 and 0.5 to cover, ending at (2, 0.5), and
    // one of 5 leaves nothing.
    for (const Case& c : cases) {
        SceneEvaluation evaluation = cameraScene(c.mode, 0.0);
        SceneCamera& camera = evaluation.content.camera;
        camera.position = {1.0f, 0.0f, 0.0f};
        camera.lookAhead = {0.25f, 0.0f, 0.0f};
        camera.lookAheadStrength = 2.0f;
        camera.deadZone = c.deadZone;
        camera.followStrength = c.followStrength;
        // Zero zoom must come out as the floor of 0.001, not as zero, in every mode.
        camera.zoom = 0.0f;
        camera.rotation.z = 0.4f;
        evaluation.content.hand.transform.position = {-2.0f, -1.0f, 0.0f};
        RenderObjectSnapshot visible;
        visible.position = {0.0f, 4.0f, 0.0f};
        RenderObjectSnapshot hidden;
        // Were the hidden object counted, its far position would pull the view well away from
        // (0.5, 4).
        hidden.visible = false;
        hidden.position = {100.0f, 100.0f, 0.0f};
        evaluation.objects = {visible, hidden};
        const DrawingTipSearch tip = c.drawing ? activeTipAt({3.0f, 2.0f}) : DrawingTipSearch{};

        const CameraView target = cameraTarget(evaluation, tip);
        EXPECT_FLOAT_EQ(target.center.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(target.center.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(target.angle, 0.4f) << c.name;
        EXPECT_FLOAT_EQ(target.zoom, 0.001f) << c.name;
    }

    // Following the drawing with nothing to follow looks at the camera itself plus the look-ahead.
    SceneEvaluation empty = cameraScene(CameraMode::FollowDrawing, 0.0);
    empty.content.camera.position = {2.0f, 3.0f, 0.0f};
    empty.content.camera.lookAhead = {0.5f, -0.5f, 0.0f};
    const CameraView target = cameraTarget(empty, DrawingTipSearch{});
    EXPECT_FLOAT_EQ(target.center.x, 2.5f);
    EXPECT_FLOAT_EQ(target.center.y, 2.5f);
}

TEST(CameraFollow, DisabledCameraLooksAtTheOriginWithoutShakeOrBounds)
{
    SceneEvaluation evaluation = cameraScene(CameraMode::Static, 1.0);
    SceneCamera& camera = evaluation.content.camera;
    camera.enabled = false;
    // Position, zoom, shake and bounds are all set to values that would show. The bounds even
    // exclude the origin, so clamping would move the view to (1, 1).
    camera.position = {5.0f, 5.0f, 0.0f};
    camera.zoom = 3.0f;
    camera.shakeAmplitude = 1.0f;
    camera.clampToBounds = true;
    camera.boundsMin = {1.0f, 1.0f, 0.0f};
    camera.boundsMax = {2.0f, 2.0f, 0.0f};

    ViewFollowState state;
    // Two draws 0.02 s apart cover both the first step with a fresh state and a following step
    // that has a previous view to start from.
    for (const double seconds : {1.0, 1.02}) {
        evaluation.globalSeconds = seconds;
        const CameraStep step = stepCamera(state, evaluation, DrawingTipSearch{});
        EXPECT_EQ(step.view.center, Vec2{});
        EXPECT_EQ(step.view.angle, 0.0f);
        EXPECT_EQ(step.view.zoom, 1.0f);
    }
    // stepCamera also writes the drawn view back into the evaluation, even when the camera is
    // disabled.
    EXPECT_TRUE(evaluation.cameraViewValid);
    EXPECT_EQ(evaluation.cameraViewZoom, 1.0f);
}

TEST(CameraFollow, SmoothsWithinASceneAndJumpsOnTimeJumpsAndSceneChanges)
{
    SceneEvaluation evaluation = cameraScene(CameraMode::Static, 10.0);
    ViewFollowState state;
    // The first step has no earlier view, so it takes the target as it is and marks the state
    // valid. Later steps ease from there.
    stepCamera(state, evaluation, DrawingTipSearch{});
    EXPECT_TRUE(state.valid);

    // 0.05 s later the camera moves by 1 - exp(-0.5 x 10 x 0.05) of the way.
    evaluation.content.camera.position = {4.0f, 0.0f, 0.0f};
    evaluation.globalSeconds = 10.05;
    CameraStep step = stepCamera(state, evaluation, DrawingTipSearch{});
    EXPECT_NEAR(step.dt, 0.05f, 1e-6f);
    // The factor is 1 - exp(-0.25), about 0.221, so the view has moved about 0.885 of the 4 units.
    EXPECT_NEAR(step.view.center.x, 4.0f * (1.0f - std::exp(-0.25f)), 1e-5f);

    // A 0.6 s jump lands on the target.
    evaluation.globalSeconds = 10.65;
    // Easing over 0.6 s would still leave the view about 0.16 short of 4, so an exact match shows
    // that it jumped.
    step = stepCamera(state, evaluation, DrawingTipSearch{});
    EXPECT_FLOAT_EQ(step.view.center.x, 4.0f);

    // So does a change of scene.
    evaluation.content.camera.position = {-4.0f, 0.0f, 0.0f};
    evaluation.sceneIndex = 1;
    // Only 0.01 s passes, so the scene change alone has to cause the jump.
    evaluation.globalSeconds = 10.66;
    step = stepCamera(state, evaluation, DrawingTipSearch{});
    EXPECT_FLOAT_EQ(step.view.center.x, -4.0f);
    EXPECT_EQ(state.sceneIndex, 1);

    // No smoothing: no lag.
    evaluation.content.camera.positionSmoothing = 0.0f;
    evaluation.content.camera.position = {2.0f, 1.0f, 0.0f};
    evaluation.globalSeconds = 10.67;
    step = stepCamera(state, evaluation, DrawingTipSearch{});
    EXPECT_FLOAT_EQ(step.view.center.x, 2.0f);
    EXPECT_FLOAT_EQ(step.view.center.y, 1.0f);
}

TEST(CameraFollow, RotationTurnsTheShortWay)
{
    SceneEvaluation evaluation = cameraScene(CameraMode::Static, 0.0);
    evaluation.content.camera.rotation.z = 3.0f;
    ViewFollowState state;
    // This first step puts the state at angle 3, the start of the turn measured below.
    stepCamera(state, evaluation, DrawingTipSearch{});

    evaluation.content.camera.rotation.z = -3.0f;
    evaluation.globalSeconds = 0.05;
    const CameraStep step = stepCamera(state, evaluation, DrawingTipSearch{});
    // The short way from 3 to -3 is +0.283 rad through pi, not -6 rad back through 0.
    const float shortWay = -3.0f + 6.2831855f - 3.0f;
    // The result is about 3 + 0.283 x 0.221 = 3.063. Going the long way would make the angle fall
    // below 3.
    EXPECT_NEAR(step.view.angle, 3.0f + shortWay * (1.0f - std::exp(-0.25f)), 1e-5f);
    EXPECT_GT(step.view.angle, 3.0f);

    // An angle of many turns settles without spinning the smoothing loop forever.
    evaluation.content.camera.rotation.z = 1e30f;
    evaluation.globalSeconds = 0.1;
    const CameraStep far = stepCamera(state, evaluation, DrawingTipSearch{});
    // Floats near 1e30 lie about 7.6e22 apart, so taking off one turn at a time would leave the
    // value unchanged. Only finiteness is checked, as the remaining angle carries no useful
    // precision.
    EXPECT_TRUE(std::isfinite(far.view.angle));
}

TEST(CameraFollow, BoundsAndShakeMoveTheDrawnViewButNotTheState)
{
    SceneEvaluation evaluation = cameraScene(CameraMode::Static, 0.25);
    SceneCamera& camera = evaluation.content.camera;
    camera.position = {3.0f, -3.0f, 0.0f};
    camera.clampToBounds = true;
    camera.boundsMin = {-1.0f, -1.0f, 0.0f};
    camera.boundsMax = {1.0f, 1.0f, 0.0f};
    ViewFollowState state;
    CameraStep step = stepCamera(state, evaluation, DrawingTipSearch{});
    EXPECT_FLOAT_EQ(step.view.center.x, 1.0f);
    EXPECT_FLOAT_EQ(step.view.center.y, -1.0f);
    // The state keeps the unclamped position, so the next step eases from where the camera really
    // is and not from the edge of the bounds.
    EXPECT_FLOAT_EQ(state.center.x, 3.0f);

    camera.clampToBounds = false;
    camera.shakeAmplitude = 0.5f;
    camera.shakeFrequency = 2.0f;
    camera.shakeSeed = 3;
    camera.shakeDrawingIntensity = 0.5f;
    evaluation.globalSeconds = 0.26;
    // A static camera ignores the tip as a target, so passing one here only switches on the
    // drawing intensity of 0.5.
    step = stepCamera(state, evaluation, activeTipAt({3.0f, -3.0f}));
    // The phase is about 3.267 + 1.11 = 4.377, with the seed adding 0.37 per unit. Its sine is
    // about -0.944, so x becomes 3 - 0.944 x 0.25, about 2.764. The y swing is smaller by 0.7 and
    // runs 1.17 times as fast.
    const float phase = static_cast<float>(2.0 * 0.26 * 6.2831853) + 3.0f * 0.37f;
    EXPECT_NEAR(step.view.center.x, 3.0f + std::sin(phase) * 0.5f * 0.5f, 1e-5f);
    EXPECT_NEAR(step.view.center.y, -3.0f + std::cos(phase * 1.17f) * 0.5f * 0.7f * 0.5f, 1e-5f);
    // Keeping shake out of the state stops one draw's offset from feeding into the next.
    EXPECT_FLOAT_EQ(state.center.x, 3.0f);
    EXPECT_EQ(evaluation.cameraViewCenter, step.view.center);

    // Bounds given the wrong way round clamp to the lower bound instead of failing.
    camera.shakeAmplitude = 0.0f;
    camera.clampToBounds = true;
    camera.boundsMin = {2.0f, 2.0f, 0.0f};
    camera.boundsMax = {-2.0f, -2.0f, 0.0f};
    evaluation.globalSeconds = 0.27;
    step = stepCamera(state, evaluation, DrawingTipSearch{});
    // Both 3 and -3 end at 2, so the lower bound wins on each axis. std::clamp has undefined
    // behaviour when its bounds are reversed, so this case cannot rest on it.
    EXPECT_EQ(step.view.center, (Vec2{2.0f, 2.0f}));
}

} // namespace
} // namespace kavro_engine
