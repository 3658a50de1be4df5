#pragma once

// The background, hand and camera of a scene at one scene-local time, with the content tracks
// applied and clamped.

#include "document/scene_content_records.hpp"

namespace kavro_engine {

struct Scene;

struct SceneContentState {
    SceneBackground background;
    SceneHand hand;
    SceneCamera camera;

    bool operator==(const SceneContentState&) const = default;
};

// Samples the content at `seconds` clamped to [0, max(duration, 0)].
SceneContentState evaluateSceneContent(const SceneContent& content, float sceneDuration, float seconds);
SceneContentState evaluateSceneContent(const Scene& scene, float seconds);

} // namespace kavro_engine
