/*
 * Computes a scene's background, hand and camera at a given time. The stored content supplies the
 * starting values, each enabled track with keyframes overwrites the one property it names, and a
 * last pass brings some of the results into range. The content itself is not changed, and no state
 * is kept between calls, so times may be asked for in any order.
 */
#include "animation/scene_content_evaluation.hpp"

#include "animation/animation_constants.hpp"
#include "animation/evaluation_clamp.hpp"
#include "animation/keyframe_sampling.hpp"
#include "document/scene_records.hpp"

#include <algorithm>

namespace kavro_engine {

namespace {

Vec3 xyz(const KeyframeValue& value)
{
    return {value[0], value[1], value[2]};
}

// Takes both sampled forms, of which the caller fills only one: `rotation` for the Rotation
// property, `value` for the others. Single-number properties are read from the first component.
void applyHandTrack(SceneHand& hand, SceneContentProperty property, const KeyframeValue& value, const Vec3& rotation)
{
    switch (property) {
    case SceneContentProperty::Position: hand.transform.position = xyz(value); break;
    case SceneContentProperty::Rotation: hand.transform.rotation = rotation; break;
    case SceneContentProperty::Scale: hand.transform.scale = xyz(value); break;
    case SceneContentProperty::Opacity: hand.opacity = value[0]; break;
    case SceneContentProperty::FollowDelay: hand.followDelay = value[0]; break;
    case SceneContentProperty::Smoothing: hand.smoothing = value[0]; break;
    case SceneContentProperty::RotationFollow: hand.rotationFollow = value[0]; break;
    case SceneContentProperty::Jitter: hand.jitter = value[0]; break;
    case SceneContentProperty::FollowStrength: hand.followStrength = value[0]; break;
    default: break; // camera-only properties
    }
}

void applyCameraTrack(SceneCamera& camera, SceneContentProperty property, const KeyframeValue& value,
                      const Vec3& rotation)
{
    switch (property) {
    case SceneContentProperty::Position: camera.position = xyz(value); break;
    case SceneContentProperty::Rotation: camera.rotation = rotation; break;
    // Both names write the camera's position smoothing, so if tracks exist for both, the later one
    // in the list decides.
    case SceneContentProperty::Smoothing:
    case SceneContentProperty::PositionSmoothing: camera.positionSmoothing = value[0]; break;
    case SceneContentProperty::RotationSmoothing: camera.rotationSmoothing = value[0]; break;
    case SceneContentProperty::ZoomSmoothing: camera.zoomSmoothing = value[0]; break;
    case SceneContentProperty::FollowStrength: camera.followStrength = value[0]; break;
    case SceneContentProperty::Zoom: camera.zoom = value[0]; break;
    case SceneContentProperty::LookAhead: camera.lookAhead = xyz(value); break;
    case SceneContentProperty::DeadZone: camera.deadZone = value[0]; break;
    case SceneContentProperty::ShakeAmount: camera.shakeAmplitude = value[0]; break;
    case SceneContentProperty::ShakeFrequency: camera.shakeFrequency = value[0]; break;
    case SceneContentProperty::ShakeDrawingIntensity: camera.shakeDrawingIntensity = value[0]; break;
    default: break; // hand-only properties
    }
}

} // namespace

SceneContentState evaluateSceneContent(const SceneContent& content, float sceneDuration, float seconds)
{
    // Times outside the scene hold its first or last moment: in a scene of 5 seconds, second 7 is
    // sampled as 5. The inner maximum keeps the bounds in order, so a negative duration gives time
    // 0.
    const float t = clampRange(seconds, 0.0f, std::max(sceneDuration, 0.0f));
    SceneContentState state{content.background, content.hand, content.camera};

    for (const SceneContentTrack& track : content.tracks) {
        // An empty track has to be skipped, since sampling it returns zeros, which would replace
        // the stored value.
        if (!track.enabled || track.keyframes.empty()) continue;
        KeyframeValue value{};
        Vec3 rotation;
        if (track.property == SceneContentProperty::Rotation) {
            // Rotations need their own sampler, which blends along the shortest arc outside cubic
            // segments; blending each angle separately could turn the long way round.
            rotation = evaluateRotationKeyframes(track.keyframes, t);
        } else {
            value = evaluateKeyframes(track.keyframes, t);
        }
        if (track.target == SceneContentTarget::Hand) {
            applyHandTrack(state.hand, track.property, value, rotation);
        } else if (track.target == SceneContentTarget::Camera) {
            applyCameraTrack(state.camera, track.property, value, rotation);
        }
    }

    // The limits come after all tracks because cubic segments can overshoot their keys, and they
    // also cover stored values that no track touches. An opacity sampled as 1.1 becomes 1.
    state.hand.opacity = clampRange(state.hand.opacity, 0.0f, 1.0f);
    state.hand.followStrength = clampRange(state.hand.followStrength, 0.0f, 1.0f);
    state.camera.zoom = atLeast(state.camera.zoom, kMinimumCameraZoom);
    state.camera.shakeAmplitude = atLeast(state.camera.shakeAmplitude, 0.0f);
    state.camera.shakeFrequency = atLeast(state.camera.shakeFrequency, 0.0f);
    state.camera.shakeDrawingIntensity = atLeast(state.camera.shakeDrawingIntensity, 0.0f);
    return state;
}

SceneContentState evaluateSceneContent(const Scene& scene, float seconds)
{
    return evaluateSceneContent(scene.content, scene.duration, seconds);
}

} // namespace kavro_engine
