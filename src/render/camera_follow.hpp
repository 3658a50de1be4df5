#pragma once

// The camera of a draw: a target per camera mode (following the drawing or the hand with
// look-ahead, dead zone and follow strength), smoothed across draws, then bounded and shaken.

#include "animation/scene_evaluation_records.hpp"
#include "render/drawing_tip.hpp"
#include "render/follow_states.hpp"
#include "render/view_transform.hpp"

namespace kavro_engine {

// Where the camera wants to be this draw, before smoothing.
CameraView cameraTarget(const SceneEvaluation& evaluation, const DrawingTipSearch& tip);

struct CameraStep {
    CameraView view; // the drawn view: smoothed, bounded and shaken
    float dt = 0.0f; // the draw's time step, also used by the hand
};

// Advances the follow state toward the target, builds the drawn view and writes it into the
// evaluation (cameraViewCenter, cameraViewAngle, cameraViewZoom, cameraViewValid).
CameraStep stepCamera(ViewFollowState& state, SceneEvaluation& evaluation, const DrawingTipSearch& tip);

} // namespace kavro_engine
