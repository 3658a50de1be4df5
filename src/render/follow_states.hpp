#pragma once

// The small states the scene draw keeps from one draw to the next so that the camera, the hand and
// the pencil model move smoothly whatever the frame rate. Each starts invalid and jumps to its
// target on its first use, on a change of scene and after a time jump.

#include "document/value_types.hpp"

#include <cstdint>

namespace kavro_engine {

struct ViewFollowState {
    bool valid = false;
    int32_t sceneIndex = -1;
    Vec2 center;        // smoothed camera centre, world units
    float angle = 0.0f; // smoothed camera angle, radians
    float zoom = 1.0f;  // smoothed camera zoom
    double lastGlobalSeconds = 0.0;
};

struct PencilFollowState {
    bool valid = false; // position and angle hold a pose
    int32_t sceneIndex = -1;
    Vec2 position;              // smoothed hand position
    float angle = 0.0f;         // smoothed hand angle, radians
    bool offsetPending = false; // the next follow step takes its offsets from the current pose
    Vec2 positionOffset;        // added to the follow target position
    float angleOffset = 0.0f;   // added to the follow target angle
};

struct PencilAimState {
    bool valid = false;
    int32_t sceneIndex = -1;
    int32_t autoAimMode = 0;
    Vec3 rotation; // Euler radians
};

struct ModelTipFollowState {
    bool valid = false;
    int32_t sceneIndex = -1;
    Vec2 position;
    double lastGlobalSeconds = 0.0;
};

// Seeds the hand follow from a pose so that following resumes without a jump: the next follow
// step measures its offsets from this pose and lets them fade out.
void resumePencilFollowState(PencilFollowState& state, int32_t sceneIndex, const Transform& pose);

} // namespace kavro_engine
