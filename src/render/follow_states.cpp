// Seeding of the hand follow state.

#include "render/follow_states.hpp"

namespace kavro_engine {

void resumePencilFollowState(PencilFollowState& state, int32_t sceneIndex, const Transform& pose)
{
    // followDrawing discards the seeded state, pending flag included, if this index differs from
    // the evaluated scene's.
    state.sceneIndex = sceneIndex;
    state.position = {pose.position.x, pose.position.y};
    state.angle = pose.rotation.z;
    state.positionOffset = {};
    state.angleOffset = 0.0f;
    // Without this, followDrawing would snap to its target.
    state.valid = true;
    state.offsetPending = true;
}

} // namespace kavro_engine
