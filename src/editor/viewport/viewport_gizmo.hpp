#pragma once

// The Viewport's geometry: the image fitted to the project's aspect, the projection of world points
// onto it, the gizmo's handles and their picking, the edits a gizmo drag makes, and wheel zoom about
// the cursor. Pure functions over plain values; the panel feeds them the GUI's input.

#include "document/value_types.hpp"

#include <imgui.h>

#include <array>
#include <cstdint>

namespace kavro_engine {

// The gizmo tools (the evaluation's overlay uses the same numbers).
inline constexpr int32_t kGizmoToolNone = 0;
inline constexpr int32_t kGizmoToolMove = 1;
inline constexpr int32_t kGizmoToolRotate = 2;
inline constexpr int32_t kGizmoToolScale = 3;

struct ViewportImage {
    ImVec2 min;
    ImVec2 size;
    ImVec2 centre;
};

// The largest rectangle of the project's aspect (width / height, each at least 1) inside the
// available region at p0, centred in it.
ViewportImage fitViewportImage(ImVec2 p0, ImVec2 available, int32_t projectWidth, int32_t projectHeight);

// The view a projection uses: camera centre, angle and zoom, the fit scale (0.36 x the image's
// shorter side), the editor zoom clamped to [1, 8], the pan and the image centre.
struct ViewportProjection {
    float centreX = 0.0f;
    float centreY = 0.0f;
    float angle = 0.0f;
    float cameraZoom = 1.0f;
    float fit = 1.0f;
    float zoom = 1.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    ImVec2 imageCentre;
};

ViewportProjection makeViewportProjection(const ViewportImage& image, float centreX, float centreY, float angle,
                                          float cameraZoom, float viewportZoom, float panX, float panY);
ImVec2 projectToViewport(const ViewportProjection& view, float x, float y);
// The world point shown at the image centre (the gizmo's centre while its target is off-screen).
ImVec2 worldAtImageCentre(const ViewportProjection& view);

float distanceToSegmentSquared(ImVec2 point, ImVec2 a, ImVec2 b);
ImVec2 normalize2(ImVec2 v, ImVec2 fallback);
// The handle within 22 pixels of the mouse, nearest first, ties to the lower axis; -1 for none.
int pickMoveAxis(ImVec2 mouse, ImVec2 origin, const std::array<ImVec2, 3>& axes, float length);
// The ring (radius 42, 59, 76) within 11 pixels of the mouse's distance; -1 for none.
int pickRotateRing(ImVec2 mouse, ImVec2 origin);

// The gizmo of a target at world (x, y): its screen origin (the image centre when the target
// projects outside the image), and the origin and axes the hit test uses, which are those the
// overlay draws.
struct GizmoFrame {
    ImVec2 origin;
    bool offScreen = false;
    ImVec2 hitOrigin;
    std::array<ImVec2, 3> hitAxes{};
};

GizmoFrame makeGizmoFrame(const ViewportProjection& view, const ViewportImage& image, float x, float y);

// One frame of a drag: the mouse moved from `previous` to `mouse`; `hitOrigin` is the frame's hit
// origin (the rotate tool turns about it).
void applyGizmoDrag(Transform& transform, int32_t tool, int32_t axis, ImVec2 mouse, ImVec2 previous, ImVec2 hitOrigin,
                    const ViewportProjection& view);

struct ViewportZoomPan {
    float zoom = 1.0f;
    float panX = 0.0f;
    float panY = 0.0f;
};

// Wheel zoom by `wheel` notches keeping the point at `fromCentre` (mouse minus image centre) in place.
ViewportZoomPan zoomAboutCursor(ViewportZoomPan view, float wheel, ImVec2 fromCentre);

} // namespace kavro_engine
