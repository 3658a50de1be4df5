// Camera targets, smoothing, bounds and shake.

#include "render/camera_follow.hpp"

#include "animation/animation_constants.hpp"
#include "render/plane_vector.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {
namespace {

// A larger step of global time than this, in either direction, makes the camera snap to its target
// instead of gliding there.
constexpr double kCameraJumpSeconds = 0.5;

// The mean position of the visible objects, or `fallback` when none is visible.
Vec2 visibleObjectsCenter(const SceneEvaluation& evaluation, Vec2 fallback)
{
    Vec2 sum;
    int count = 0;
    for (const RenderObjectSnapshot& snapshot : evaluation.objects) {
        if (!snapshot.visible) continue;
        sum = sum + Vec2{snapshot.position.x, snapshot.position.y};
        ++count;
    }
    if (count == 0) return fallback;
    return sum * (1.0f / static_cast<float>(count));
}

// A component inside the dead zone becomes 0; one outside is moved toward 0 by the zone.
float applyDeadZone(float d, float zone)
{
    // Subtracting the zone keeps the result continuous at its edge, so the camera does not jump on
    // leaving it. With a zone of 2, an offset of 1.5 gives 0, 5 gives 3 and -5 gives -3.
    if (std::abs(d) <= zone) return 0.0f;
    return d - zone * (d > 0.0f ? 1.0f : -1.0f);
}

// While nothing is being drawn, FollowDrawing falls back to the centre of the visible objects. The
// other follow mode uses the tip only when the hand itself follows an active drawing, and
// otherwise the hand's configured position.
Vec2 followedPoint(const SceneEvaluation& evaluation, const DrawingTipSearch& tip)
{
    const SceneCamera& camera = evaluation.content.camera;
    const Vec2 cameraPosition{camera.position.x, camera.position.y};
    if (camera.mode == CameraMode::FollowDrawing) {
        if (tip.drawingActive) return tip.activeTip;
        return visibleObjectsCenter(evaluation, cameraPosition);
    }
    const SceneHand& hand = evaluation.content.hand;
    if (!tip.drawingActive || hand.motionMode != HandMotionMode::FollowDrawing)
        return {hand.transform.position.x, hand.transform.position.y};
    return tip.activeTip;
}

} // namespace

CameraView cameraTarget(const SceneEvaluation& evaluation, const DrawingTipSearch& tip)
{
    const SceneCamera& camera = evaluation.content.camera;
    if (!camera.enabled) return CameraView{};
    CameraView target;
    target.zoom = std::max(camera.zoom, kMinimumCameraZoom);
    target.angle = camera.rotation.z;
    const Vec2 cameraPosition{camera.position.x, camera.position.y};
    target.center = cameraPosition;
    if (camera.mode != CameraMode::FollowDrawing && camera.mode != CameraMode::FollowHand) return target;

    const Vec2 lookAhead = Vec2{camera.lookAhead.x, camera.lookAhead.y} * camera.lookAheadStrength;
    // The offset is measured from the configured camera position, not from the smoothed one, so
    // the target depends on this evaluation alone and not on earlier draws.
    const Vec2 d = followedPoint(evaluation, tip) + lookAhead - cameraPosition;
    const float zone = std::max(camera.deadZone, 0.0f);
    const float strength = std::clamp(camera.followStrength, 0.0f, 1.0f);
    // A point 10 units away with a zone of 2 and a strength of 0.5 moves the target by (10 - 2) *
    // 0.5 = 4 units. Even at full strength the target stops one zone short of the point.
    target.center = cameraPosition + Vec2{applyDeadZone(d.x, zone), applyDeadZone(d.y, zone)} * strength;
    return target;
}

CameraStep stepCamera(ViewFollowState& state, SceneEvaluation& evaluation, const DrawingTipSearch& tip)
{
    const SceneCamera& camera = evaluation.content.camera;
    const CameraView target = cameraTarget(evaluation, tip);
    // Both time differences must be taken before lastGlobalSeconds is overwritten further down.
    const double elapsed = std::abs(evaluation.globalSeconds - state.lastGlobalSeconds);
    CameraStep step;
    step.dt = drawStepSeconds(evaluation.globalSeconds, state.lastGlobalSeconds);

    // Smoothing needs a state left by an earlier draw of the same scene, close in time. After a
    // seek, a scene change or with the camera disabled, the old state would make the view slide in
    // from an unrelated place.
    const bool smooth =
        camera.enabled && state.valid && state.sceneIndex == evaluation.sceneIndex && elapsed <= kCameraJumpSeconds;
    if (smooth) {
        state.center = state.center + (target.center - state.center) * followFactor(camera.positionSmoothing, step.dt);
        state.angle +=
            wrapTurns(target.angle - state.angle, kFollowWrapLimit) * followFactor(camera.rotationSmoothing, step.dt);
        state.zoom += (target.zoom - state.zoom) * followFactor(camera.zoomSmoothing, step.dt);
    } else {
        state.center = target.center;
        state.angle = target.angle;
        state.zoom = target.zoom;
        state.valid = true;
        state.sceneIndex = evaluation.sceneIndex;
    }
    state.lastGlobalSeconds = evaluation.globalSeconds;

    // Bounds and shake change only this copy. Written into the state, the shake would feed into
    // the next draw's smoothing.
    CameraView& view = step.view;
    view.center = state.center;
    view.angle = state.angle;
    view.zoom = std::max(state.zoom, kMinimumCameraZoom);
    if (camera.enabled) {
        // Bounds come before the shake, so the shake can carry the view slightly past them.
        // std::clamp needs its lower limit not to exceed the upper one; the inner max ensures
        // that, and reversed bounds pin the view to boundsMin.
        if (camera.clampToBounds) {
            view.center.x =
                std::clamp(view.center.x, camera.boundsMin.x, std::max(camera.boundsMin.x, camera.boundsMax.x));
            view.center.y =
                std::clamp(view.center.y, camera.boundsMin.y, std::max(camera.boundsMin.y, camera.boundsMax.y));
        }
        if (camera.shakeAmplitude > 0.0f && camera.shakeFrequency > 0.0f) {
            // The product with the global time is formed in double and narrowed afterwards, which
            // loses less precision late in a long project. The seed only offsets the phase, so
            // equal seeds repeat the same shake.
            const float phase =
                static_cast<float>(static_cast<double>(camera.shakeFrequency) * evaluation.globalSeconds * 6.2831853) +
                static_cast<float>(camera.shakeSeed) * 0.37f;
            const float intensity = tip.drawingActive ? std::max(camera.shakeDrawingIntensity, 0.0f) : 1.0f;
            view.center.x += std::sin(phase) * camera.shakeAmplitude * intensity;
            // The different frequency and smaller amplitude keep the path from being a plain
            // circle.
            view.center.y += std::cos(phase * 1.17f) * camera.shakeAmplitude * 0.7f * intensity;
        }
    }

    evaluation.cameraViewCenter = view.center;
    evaluation.cameraViewAngle = view.angle;
    evaluation.cameraViewZoom = view.zoom;
    evaluation.cameraViewValid = true;
    return step;
}

} // namespace kavro_engine
