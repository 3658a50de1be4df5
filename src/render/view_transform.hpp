#pragma once

// The mapping between world units (y up) and the pixels of the viewport rectangle (origin at its
// top-left corner, y down) for one draw: fixed view constants plus the camera of that draw.

#include "document/value_types.hpp"
#include "render/viewport_rect.hpp"

namespace kavro_engine {

struct ViewConstants {
    float width = 0.0f;
    float height = 0.0f;
    float pixelsPerUnit = 0.0f; // 0.36 x min(width, height)
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float viewZoom = 1.0f; // editor zoom clamped to 1..8
    float panX = 0.0f;
    float panY = 0.0f;
};

// The camera of one draw.
struct CameraView {
    Vec2 center;        // world units
    float angle = 0.0f; // radians
    float zoom = 1.0f;  // at least 0.001
};

struct DrawView {
    ViewConstants constants;
    CameraView camera;
};

ViewConstants makeViewConstants(const ViewportRect& viewport);

Vec2 worldToScreen(const DrawView& view, Vec2 world);
Vec2 screenToWorld(const DrawView& view, Vec2 screen);
// Pixels per world unit at the camera zoom (at least 0.001): turns pixel lengths into world units.
float cameraPixelsPerUnit(const DrawView& view);

// Share of the remaining distance a smoothed state covers in one draw of `dt` seconds; 1 for a
// smoothing of 0 (no lag).
float followFactor(float smoothing, float dt);
// An angle difference brought within [-limit, limit] by whole turns of 6.2831855. Differences of
// many turns are first reduced by remainder so that no input can keep the loop turning; a
// non-finite difference comes back unchanged.
float wrapTurns(float delta, float limit);
// The time step of a draw: the change of global time clamped to 1/240 .. 0.1 s.
float drawStepSeconds(double globalSeconds, double lastGlobalSeconds);

} // namespace kavro_engine
