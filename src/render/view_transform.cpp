// World-to-viewport mapping and the frame-rate independent smoothing factor.

#include "render/view_transform.hpp"

#include "render/render_constants.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {

namespace {

// Per-draw time step bounds (seconds) and the largest step that still smooths instead of jumping.
constexpr double kDrawStepMinSeconds = 1.0 / 240.0;
constexpr double kDrawStepMaxSeconds = 0.1;
constexpr float kFollowTurn = 6.2831855f;

} // namespace

// The rectangle's x and y are left out, so screen positions built on these constants count from
// the rectangle's own corner. A 1920 x 1080 viewport gives 0.36 x 1080 = 388.8 pixels per unit and
// a centre of (960, 540).
ViewConstants makeViewConstants(const ViewportRect& viewport)
{
    ViewConstants constants;
    constants.width = viewport.width;
    constants.height = viewport.height;
    constants.pixelsPerUnit = kPixelsPerUnitShare * std::min(viewport.width, viewport.height);
    constants.halfWidth = viewport.width * 0.5f;
    constants.halfHeight = viewport.height * 0.5f;
    // The lower bound also matters to screenToWorld, which divides by viewZoom.
    constants.viewZoom = std::clamp(viewport.zoom, kViewZoomMin, kViewZoomMax);
    constants.panX = viewport.panX;
    constants.panY = viewport.panY;
    return constants;
}

Vec2 worldToScreen(const DrawView& view, Vec2 world)
{
    const ViewConstants& k = view.constants;
    const float dx = world.x - view.camera.center.x;
    const float dy = world.y - view.camera.center.y;
    // The world turns by the negative camera angle, so turning the camera one way turns the
    // picture the other way.
    const float c = std::cos(-view.camera.angle);
    const float s = std::sin(-view.camera.angle);
    const float rx = dx * c - dy * s;
    const float ry = dy * c + dx * s;
    const float scale = k.pixelsPerUnit * view.camera.zoom;
    // Pan is subtracted before the view zoom, so a pan of 10 moves the picture 20 pixels at zoom
    // 2. The y term is negated because screen y runs down: with 388.8 pixels per unit, centre
    // (960, 540) and everything else neutral, world (1, 1) lands on (1348.8, 151.2).
    return {(rx * scale - k.panX) * k.viewZoom + k.halfWidth, (-ry * scale - k.panY) * k.viewZoom + k.halfHeight};
}

// Undoes worldToScreen step by step in reverse order, so a change to one must be mirrored in the
// other. The camera zoom and pixelsPerUnit must both be nonzero.
Vec2 screenToWorld(const DrawView& view, Vec2 screen)
{
    const ViewConstants& k = view.constants;
    const float scale = view.camera.zoom * k.pixelsPerUnit;
    const float a = ((screen.x - k.halfWidth) / k.viewZoom + k.panX) / scale;
    const float b = -((screen.y - k.halfHeight) / k.viewZoom + k.panY) / scale;
    const float c = std::cos(view.camera.angle);
    const float s = std::sin(view.camera.angle);
    return {c * a - s * b + view.camera.center.x, s * a + c * b + view.camera.center.y};
}

float cameraPixelsPerUnit(const DrawView& view)
{
    return std::max(view.camera.zoom * view.constants.pixelsPerUnit, 0.001f);
}

float followFactor(float smoothing, float dt)
{
    const float s = std::clamp(smoothing, 0.0f, 1.0f);
    // The formula below would give 0 here and the state would never move, so zero smoothing is
    // answered as an immediate jump.
    if (s <= 0.0f) return 1.0f;
    // Exponential decay makes the result independent of how time is cut up: two draws of 0.05 s
    // leave the same distance as one of 0.1 s. A smoothing of 0.5 over 0.1 s covers 1 - exp(-0.5),
    // about 0.39.
    return 1.0f - std::exp(-s * 10.0f * dt);
}

float wrapTurns(float delta, float limit)
{
    if (!std::isfinite(delta)) return delta;
    // At large magnitudes, subtracting one turn may not change a float at all, so the loops below
    // get only small values. The limit should be at least half a turn, or no whole number of turns
    // may fit the range.
    if (std::abs(delta) > 64.0f * kFollowTurn) delta = std::remainder(delta, kFollowTurn);
    while (delta > limit)
        delta -= kFollowTurn;
    while (delta < -limit)
        delta += kFollowTurn;
    return delta;
}

// The absolute value makes a jump backwards in time count as a forward step. Equal times give
// 1/240 s and a gap of 5 s gives 0.1 s.
float drawStepSeconds(double globalSeconds, double lastGlobalSeconds)
{
    return static_cast<float>(
        std::clamp(std::abs(globalSeconds - lastGlobalSeconds), kDrawStepMinSeconds, kDrawStepMaxSeconds));
}

} // namespace kavro_engine
