// Tip marker and transform gizmo geometry.

#include "render/editor_overlays.hpp"

#include "render/hand_drawn_strokes.hpp"
#include "render/plane_vector.hpp"
#include "render/render_constants.hpp"

#include <cmath>

namespace kavro_engine {
namespace {

// Editor overlays, in pixels.
constexpr float kTipMarkerOutlineWidth = 5.0f;
constexpr float kTipMarkerCoreWidth = 2.5f;
constexpr float kTipMarkerCrossHalf = 11.0f;
// The head's point lies 24 px from the tip and its barbs reach back 7 px, to 17 px. The cross arm
// ends at 11 px, so the arrowhead floats clear of the cross without a shaft.
constexpr float kTipMarkerArrowLength = 24.0f;
constexpr float kTipMarkerBarbLength = 7.0f;
constexpr float kTipMarkerBarbSpread = 0.65f;
constexpr float kGizmoOutlineWidth = 10.0f;
constexpr float kGizmoCoreWidth = 5.0f;
// Applied to both x and y, so the free handle's length is 67.88225 times the square root of 2,
// which is 96 px.
constexpr float kGizmoFreeHandleOffset = 67.88225f;
constexpr float kGizmoHeadSize = 12.0f;
constexpr float kGizmoHoveredHeadSize = 14.0f;
constexpr float kGizmoHeadSpread = 0.55f;
constexpr int kGizmoRingSegments = 48;
constexpr float kGizmoCenterCrossHalf = 6.0f;

struct LineStyle {
    float outlineWidth = 0.0f;
    Color4 outline;
    float coreWidth = 0.0f;
    float extra = 0.0f;
};

constexpr LineStyle kTipMarkerStyle{kTipMarkerOutlineWidth, {0.02f, 0.04f, 0.05f, 0.95f}, kTipMarkerCoreWidth, 1.0f};
constexpr LineStyle kGizmoStyle{kGizmoOutlineWidth, {0.01f, 0.015f, 0.02f, 0.92f}, kGizmoCoreWidth, 0.0f};
constexpr Color4 kTipMarkerCore{0.1f, 0.92f, 1.0f, 1.0f};
constexpr Color4 kHighlight{1.0f, 1.0f, 1.0f, 1.0f};
// Handle and ring colours by handle id: x / ring 0, y / ring 1, free / ring 2.
constexpr Color4 kHandleColors[3] = {
    {0.92f, 0.16f, 0.16f, 1.0f}, {0.16f, 0.86f, 0.28f, 1.0f}, {0.2f, 0.42f, 1.0f, 1.0f}};

// Appends the wide dark quad before the narrow coloured one. The list is painted in order, so the
// core lands on top and the outline shows as a rim on both sides. Swapping the calls would hide
// the core.
void emitLine(std::vector<CanvasVertex>& list, const LineStyle& style, Vec2 a, Vec2 b, const Color4& core)
{
    emitStrokeQuad(list, a, b, style.outlineWidth, style.outline, style.extra);
    emitStrokeQuad(list, a, b, style.coreWidth, core, style.extra);
}

bool handleHighlighted(const SceneEvaluation& evaluation, int32_t id)
{
    return evaluation.gizmoHoverAxis == id || evaluation.gizmoActiveAxis == id;
}

// The id indexes kHandleColors directly, so it must be 0, 1 or 2. Hovered and dragged handles both
// turn white.
Color4 handleColor(const SceneEvaluation& evaluation, int32_t id)
{
    return handleHighlighted(evaluation, id) ? kHighlight : kHandleColors[id];
}

void emitRings(std::vector<CanvasVertex>& list, const SceneEvaluation& evaluation, Vec2 o)
{
    // A full turn over 48 segments gives 7.5 degrees a segment.
    const float step = 2.0f * kHalfTurn / static_cast<float>(kGizmoRingSegments);
    for (int32_t ring = 0; ring < 3; ++ring) {
        const float radius = kGizmoRingRadius + kGizmoRingStep * static_cast<float>(ring);
        const Color4 color = handleColor(evaluation, ring);
        // Starts at angle 0. The last pass, i = 48, comes back to a full turn, which closes the
        // ring without a separate segment.
        Vec2 previous = o + Vec2{radius, 0.0f};
        for (int i = 1; i <= kGizmoRingSegments; ++i) {
            const float angle = step * static_cast<float>(i);
            const Vec2 next = o + Vec2{std::cos(angle), std::sin(angle)} * radius;
            emitLine(list, kGizmoStyle, previous, next, color);
            previous = next;
        }
    }
}

void emitHandle(std::vector<CanvasVertex>& list, const SceneEvaluation& evaluation, Vec2 o, Vec2 end, int32_t id)
{
    const Color4 color = handleColor(evaluation, id);
    // Only hovering enlarges the head; an active handle that is not hovered changes colour but
    // keeps the 12 px head.
    const float head = evaluation.gizmoHoverAxis == id ? kGizmoHoveredHeadSize : kGizmoHeadSize;
    const Vec2 v = unitOr(end - o, Vec2{1.0f, 0.0f}, 0.0f);
    const Vec2 m{-v.y, v.x};
    emitLine(list, kGizmoStyle, o, end, color);
    // Each barb goes back by the head size and sideways by 0.55 of it: 12 px back and 6.6 px aside
    // normally, 14 and 7.7 when hovered.
    emitLine(list, kGizmoStyle, end, end - v * head + m * (kGizmoHeadSpread * head), color);
    emitLine(list, kGizmoStyle, end, end - v * head - m * (kGizmoHeadSpread * head), color);
}

} // namespace

void emitTipMarker(std::vector<CanvasVertex>& list, const SceneEvaluation& evaluation, const DrawView& view)
{
    if (!evaluation.showCurrentStrokePoint || !evaluation.currentStrokePointValid) return;
    const Vec2 tip{evaluation.currentStrokePoint[0], evaluation.currentStrokePoint[1]};
    const Vec2 direction{evaluation.currentStrokePoint[2], evaluation.currentStrokePoint[3]};
    const Vec2 p = worldToScreen(view, tip);
    // The direction is in world units, so a second point is projected and the first subtracted.
    // The arrow thus takes on whatever turn the view applies.
    const Vec2 q = worldToScreen(view, tip + direction);
    const Vec2 d = q - p;
    // The floor avoids a division by zero. A zero direction makes u and n zero, and the whole
    // marker then shrinks to the tip.
    const Vec2 u = d * (1.0f / std::max(planeLength(d), 0.001f));
    const Vec2 n{-u.y, u.x};
    emitLine(list, kTipMarkerStyle, p - u * kTipMarkerCrossHalf, p + u * kTipMarkerCrossHalf, kTipMarkerCore);
    emitLine(list, kTipMarkerStyle, p - n * kTipMarkerCrossHalf, p + n * kTipMarkerCrossHalf, kTipMarkerCore);
    const Vec2 a = p + u * kTipMarkerArrowLength;
    const Vec2 back = a - u * kTipMarkerBarbLength;
    const Vec2 spread = n * (kTipMarkerBarbSpread * kTipMarkerBarbLength);
    emitLine(list, kTipMarkerStyle, a, back + spread, kTipMarkerCore);
    emitLine(list, kTipMarkerStyle, a, back - spread, kTipMarkerCore);
}

void emitTransformGizmo(std::vector<CanvasVertex>& list, const SceneEvaluation& evaluation, const DrawView& view)
{
    // A mode above 3 passes this test but matches no branch below, so only the centre cross is
    // drawn.
    if (!evaluation.gizmoVisible || evaluation.gizmoMode < 1) return;
    const Vec2 world = evaluation.gizmoPosition;
    const Vec2 o = worldToScreen(view, world);
    // The axes are measured on screen and reduced to unit length, so the handles follow the
    // camera's turn but keep their pixel length at every zoom. The fallbacks apply when a
    // projected axis is too short to give a direction.
    const Vec2 ux = unitOr(worldToScreen(view, world + Vec2{1.0f, 0.0f}) - o, Vec2{1.0f, 0.0f}, 0.001f);
    const Vec2 uy = unitOr(worldToScreen(view, world + Vec2{0.0f, 1.0f}) - o, Vec2{0.0f, -1.0f}, 0.001f);

    if (evaluation.gizmoMode == kGizmoModeRotate) {
        emitRings(list, evaluation, o);
    } else if (evaluation.gizmoMode == kGizmoModeMove || evaluation.gizmoMode == kGizmoModeScale) {
        // The y handle runs along world +y on screen, where the viewport's hit test looks for it.
        emitHandle(list, evaluation, o, o + ux * kGizmoHandleLength, 0);
        emitHandle(list, evaluation, o, o + uy * kGizmoHandleLength, 1);
        // The free handle has a fixed screen offset, so unlike the x and y handles it does not
        // turn with the camera.
        emitHandle(list, evaluation, o, o + Vec2{kGizmoFreeHandleOffset, -kGizmoFreeHandleOffset}, 2);
    }
    const Vec2 crossX{kGizmoCenterCrossHalf, 0.0f};
    const Vec2 crossY{0.0f, kGizmoCenterCrossHalf};
    // Emitted after the handles or rings so that the cross covers the point where the handles
    // meet.
    emitLine(list, kGizmoStyle, o - crossX, o + crossX, kHighlight);
    emitLine(list, kGizmoStyle, o - crossY, o + crossY, kHighlight);
}

void emitEditorOverlays(std::vector<CanvasVertex>& list, const SceneEvaluation& evaluation, const DrawView& view)
{
    emitTipMarker(list, evaluation, view);
    emitTransformGizmo(list, evaluation, view);
}

} // namespace kavro_engine
