// KavroRenderer: the follow states the scene draw keeps between frames.

#include "render/kavro_renderer.hpp"

namespace kavro_engine {

void KavroRenderer::resumePencilFollow(int32_t sceneIndex, const Transform& pose)
{
    resumePencilFollowState(pencilFollow, sceneIndex, pose);
}

} // namespace kavro_engine
