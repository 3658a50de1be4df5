#pragma once

// The background picture of a scene as one textured quad: sized by its fit mode, carried by the
// camera with parallax, tinted, and shaken by the visible depth-contour layers.

#include "animation/scene_evaluation_records.hpp"
#include "render/vertex_formats.hpp"
#include "render/view_transform.hpp"

#include <vector>

namespace kavro_engine {

struct BackgroundTextureSize {
    int width = 0; // pixels
    int height = 0;
};

struct BackgroundShake {
    float uShift = 0.0f;
    float vShift = 0.0f;
    float skew = 0.0f;
};

// The texture-space shake of the strongest visible depth-contour layer with an enabled hole.
BackgroundShake backgroundShake(const SceneEvaluation& evaluation);

// Appends the six vertices of the background quad (the caller skips it without a texture).
void emitBackgroundQuad(std::vector<CanvasVertex>& list, const SceneEvaluation& evaluation, const DrawView& view,
                        BackgroundTextureSize texture);

} // namespace kavro_engine
