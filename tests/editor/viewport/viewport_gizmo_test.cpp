// The Viewport's fit, projection, handle picks, drag edits and wheel zoom.

#include "editor/viewport/viewport_gizmo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kavro_engine {
namespace {

// The project aspect limits either the width or the height, and the spare room is split evenly on
// both sides of the other direction.
TEST(ViewportGizmo, FitsTheProjectAspectCentredInTheRegion)
{
    struct Case {
        ImVec2 available;
        int32_t width, height;
        ImVec2 min, size;
    };
    // In the first case 16:9 fills the width of 1000, so the height is 1000 * 9 / 16 = 562.5 and
    // the top is 10 + (1000 - 562.5) / 2 = 228.75. In the second the height of 300 is the limit
    // and the spare width is split instead.
    const Case cases[] = {
        {{1000, 1000}, 1920, 1080, {10, 228.75f}, {1000, 562.5f}},
        {{1000, 300}, 1920, 1080, {10 + (1000 - 300 * 16.0f / 9.0f) / 2, 10}, {300 * 16.0f / 9.0f, 300}},
        {{400, 400}, 0, -5, {10, 10}, {400, 400}}, // degenerate sizes count as 1
    };
    for (const Case& c : cases) {
        const ViewportImage image = fitViewportImage(ImVec2(10, 10), c.available, c.width, c.height);
        EXPECT_FLOAT_EQ(image.min.x, c.min.x);
        EXPECT_FLOAT_EQ(image.min.y, c.min.y);
        EXPECT_FLOAT_EQ(image.size.x, c.size.x);
        EXPECT_FLOAT_EQ(image.size.y, c.size.y);
        EXPECT_FLOAT_EQ(image.centre.x, c.min.x + c.size.x / 2);
    }
}

// A square image at the window origin keeps the expected pixels of the later tests easy to work
// out: at camera and editor zoom 1, one world unit is 180 pixels.
ViewportImage squareImage()
{
    return fitViewportImage(ImVec2(0, 0), ImVec2(500, 500), 1, 1); // centre (250, 250), fit 180
}

TEST(ViewportGizmo, ProjectsWorldPointsThroughCameraZoomAndPan)
{
    const ViewportImage image = squareImage();
    const ViewportProjection plain = makeViewportProjection(image, 0, 0, 0, 1, 1, 0, 0);
    EXPECT_FLOAT_EQ(plain.fit, 180.0f);
    // One unit along each axis from a camera at the origin: 250 + 180 = 430 to the right, 250 -
    // 180 = 70 upwards.
    const ImVec2 right = projectToViewport(plain, 1, 0);
    const ImVec2 up = projectToViewport(plain, 0, 1);
    EXPECT_FLOAT_EQ(right.x, 430.0f);
    EXPECT_FLOAT_EQ(right.y, 250.0f);
    EXPECT_FLOAT_EQ(up.x, 250.0f);
    EXPECT_FLOAT_EQ(up.y, 70.0f); // world y grows upwards on screen

    // Camera at (1, 0) turned a quarter, camera zoom 0.5, editor zoom 2 (20 clamps to 8), pan (10, -5).
    const ViewportProjection turned =
        makeViewportProjection(image, 1, 0, std::numbers::pi_v<float> / 2, 0.5f, 2, 10, -5);
    const ImVec2 p = projectToViewport(turned, 1, 1); // one unit above the camera: u = 1, v = 0
    // Camera zoom 0.5 halves the 180 pixels per unit to 90. Pan is subtracted before the editor
    // zoom multiplies, so x is 250 + 2 * 80 = 410 and y is 250 + 2 * 5 = 260.
    EXPECT_NEAR(p.x, 250 + 2 * (90 - 10), 1e-3f);
    EXPECT_NEAR(p.y, 250 + 2 * (0 + 5), 1e-3f);
    EXPECT_FLOAT_EQ(makeViewportProjection(image, 0, 0, 0, 1, 20, 0, 0).zoom, 8.0f);

    // The world point of the image centre maps back onto the centre.
    const ImVec2 centre = worldAtImageCentre(turned);
    const ImVec2 back = projectToViewport(turned, centre.x, centre.y);
    // With a pan set, the image centre no longer shows the camera position, so this round trip has
    // to undo pan, both zooms and the turn together.
    EXPECT_NEAR(back.x, 250.0f, 1e-3f);
    EXPECT_NEAR(back.y, 250.0f, 1e-3f);
}

TEST(ViewportGizmo, PicksHandlesWithinTwentyTwoPixelsNearestFirst)
{
    // Directions are in screen space, where y grows downwards: the second handle points up and the
    // third up to the right.
    const std::array<ImVec2, 3> axes = {ImVec2(1, 0), ImVec2(0, -1), ImVec2(0.7071068f, -0.7071068f)};
    struct Case {
        ImVec2 mouse;
        int axis;
    };
    // The distance is taken to the handle as a segment, and exactly 22 pixels already misses. In
    // the last case the mouse is 10 pixels from the y handle and about 14.1 from the diagonal one,
    // so both are in reach and the nearer wins.
    const Case cases[] = {
        {{50, 21}, 0},    {{50, 22.5f}, -1}, {{-21, -50}, 1},
        {{60, -60}, 2},   {{0, 0}, 0},    // all three meet at the origin: the lower axis wins
        {{117.9f, 0}, 0}, {{118, 0}, -1}, // 22 pixels past the end of a 96-pixel handle
        {{10, -30}, 1},                   // nearer the y handle than the diagonal one
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickMoveAxis(c.mouse, ImVec2(0, 0), axes, 96), c.axis) << c.mouse.x << "," << c.mouse.y;
}

TEST(ViewportGizmo, PicksRotationRingsWithinElevenPixels)
{
    struct Case {
        float radius;
        int axis;
    };
    // The results fit rings of radius 42, 59 and 76. Neighbouring reaches overlap, so the nearer
    // ring wins: 50 is 8 from the first and 9 from the second, while 51 is the other way round.
    // The innermost and outermost limits are 42 - 11 = 31 and 76 + 11 = 87.
    const Case cases[] = {{42, 0},    {31.1f, 0}, {30.9f, -1}, {50, 0},    {51, 1},
                          {67.4f, 1}, {68, 2},    {86.9f, 2},  {87.1f, -1}};
    for (const Case& c : cases) {
        // (0.6, -0.8) has length 1, so the mouse lies exactly the given radius from the centre,
        // off both screen axes.
        const ImVec2 mouse(100 + c.radius * 0.6f, 100 - c.radius * 0.8f);
        EXPECT_EQ(pickRotateRing(mouse, ImVec2(100, 100)), c.axis) << c.radius;
    }
}

TEST(ViewportGizmo, SegmentDistanceAndNormalisationFallBackOnDegenerateInput)
{
    // A segment this short counts as its start point: 3² + 4² = 25, where measuring to its far end
    // would give about 24.94.
    EXPECT_FLOAT_EQ(distanceToSegmentSquared(ImVec2(3, 4), ImVec2(0, 0), ImVec2(0.01f, 0)), 25.0f);
    EXPECT_FLOAT_EQ(distanceToSegmentSquared(ImVec2(5, 3), ImVec2(0, 0), ImVec2(10, 0)), 9.0f);
    // The foot of the perpendicular falls before the start, so it is clamped there: 4² + 3² = 25,
    // not 9.
    EXPECT_FLOAT_EQ(distanceToSegmentSquared(ImVec2(-4, 3), ImVec2(0, 0), ImVec2(10, 0)), 25.0f);
    // A vector of length 0.0005 is too short to give a direction, so the caller's fallback is
    // returned instead of a division by almost zero.
    const ImVec2 fallback = normalize2(ImVec2(0.0005f, 0), ImVec2(0, -1));
    EXPECT_FLOAT_EQ(fallback.y, -1.0f);
    EXPECT_FLOAT_EQ(normalize2(ImVec2(3, 4), ImVec2(0, -1)).x, 0.6f);
}

TEST(ViewportGizmo, FrameHitsAtTheDrawnOriginAlongTheDrawnAxes)
{
    const ViewportImage image = squareImage();
    const ViewportProjection view = makeViewportProjection(image, 0, 0, 0, 1, 1, 0, 0);
    const GizmoFrame move = makeGizmoFrame(view, image, 0.5f, 0.5f);
    EXPECT_FALSE(move.offScreen);
    EXPECT_FLOAT_EQ(move.origin.x, 340.0f);
    EXPECT_FLOAT_EQ(move.origin.y, 160.0f);
    EXPECT_FLOAT_EQ(move.hitOrigin.x, 340.0f);
    EXPECT_FLOAT_EQ(move.hitOrigin.y, 160.0f);
    EXPECT_FLOAT_EQ(move.hitAxes[0].x, 1.0f);
    EXPECT_FLOAT_EQ(move.hitAxes[1].y, -1.0f); // world +y points up the screen
    EXPECT_FLOAT_EQ(move.hitAxes[2].y, -0.7071068f);

    // Five units right would land at 250 + 900 = 1150, outside the 500-pixel image, so the gizmo
    // is placed at the image centre and flagged.
    const GizmoFrame away = makeGizmoFrame(view, image, 5, 0);
    EXPECT_TRUE(away.offScreen);
    EXPECT_FLOAT_EQ(away.origin.x, 250.0f);
    EXPECT_FLOAT_EQ(away.origin.y, 250.0f);
}

TEST(ViewportGizmo, DragsMoveScaleAndRotate)
{
    // fit 180 at zoom 1: 180 pixels per unit; a quarter-turned camera for the rotated case.
    const ViewportImage image = squareImage();
    const ViewportProjection view = makeViewportProjection(image, 0, 0, 0, 1, 1, 0, 0);
    const ViewportProjection turned = makeViewportProjection(image, 0, 0, std::numbers::pi_v<float> / 2, 1, 1, 0, 0);
    struct Case {
        const char* name;
        int32_t tool, axis;
        ImVec2 delta;
        const ViewportProjection* projection;
        Vec3 position, scale;
    };
    // A move counts the drag along the handle's screen direction, so 18 pixels give 18 / 180 = 0.1
    // and the sideways part is dropped. Under the turned camera world x runs vertically on screen,
    // so a horizontal drag does nothing to it, while world y runs to the right. Scaling changes
    // 0.005 per pixel, right and up being positive: the uniform handle adds both, (10 + 10) *
    // 0.005 = 0.1. The floor case would reach 1 - 5 = -4 and stops at 0.001.
    const Case cases[] = {
        {"move x", 1, 0, {18, 5}, &view, {0.1f, 0, 0}, {1, 1, 1}},
        {"move y", 1, 1, {5, -18}, &view, {0, 0.1f, 0}, {1, 1, 1}},
        {"move z", 1, 2, {0, -36}, &view, {0, 0, 0.2f}, {1, 1, 1}},
        {"move free", 1, -1, {18, -18}, &view, {0.1f, 0.1f, 0}, {1, 1, 1}},
        {"move turned", 1, 0, {18, 0}, &turned, {0, 0, 0}, {1, 1, 1}},
        {"move turned y", 1, 1, {18, 0}, &turned, {0, 0.1f, 0}, {1, 1, 1}},
        {"scale x", 3, 0, {10, 40}, &view, {0, 0, 0}, {1.05f, 1, 1}},
        {"scale y", 3, 1, {40, 10}, &view, {0, 0, 0}, {1, 0.95f, 1}},
        {"scale all", 3, 2, {10, -10}, &view, {0, 0, 0}, {1.1f, 1.1f, 1.1f}},
        {"scale centre", 3, -1, {50, 50}, &view, {0, 0, 0}, {1, 1, 1}},
        {"scale floor", 3, 0, {-1000, 0}, &view, {0, 0, 0}, {0.001f, 1, 1}},
    };
    for (const Case& c : cases) {
        Transform transform;
        const ImVec2 previous(100, 100);
        applyGizmoDrag(transform, c.tool, c.axis, ImVec2(100 + c.delta.x, 100 + c.delta.y), previous, ImVec2(0, 0),
                       *c.projection);
        EXPECT_NEAR(transform.position.x, c.position.x, 1e-5f) << c.name;
        EXPECT_NEAR(transform.position.y, c.position.y, 1e-5f) << c.name;
        EXPECT_NEAR(transform.position.z, c.position.z, 1e-5f) << c.name;
        EXPECT_NEAR(transform.scale.x, c.scale.x, 1e-5f) << c.name;
        EXPECT_NEAR(transform.scale.y, c.scale.y, 1e-5f) << c.name;
        EXPECT_NEAR(transform.scale.z, c.scale.z, 1e-5f) << c.name;
    }
}

TEST(ViewportGizmo, RotateDragAcrossPiAddsTheShortWayRound)
{
    const ViewportImage image = squareImage();
    const ViewportProjection view = makeViewportProjection(image, 0, 0, 0, 1, 1, 0, 0);
    struct Case {
        int32_t axis;
        Vec3 expected;
    };
    // The mouse passes from 0.1 below to 0.1 above the centre's height at 10 pixels to its left,
    // which is twice atan2(0.1, 10), about 0.02 radians. The raw angle jumps by nearly a full turn
    // there, so the difference must be wrapped before it is added.
    const float step = 2.0f * std::atan2(0.1f, 10.0f);
    // Upwards on the left of the centre is clockwise on the picture: a negative turn.
    const Case cases[] = {{0, {-step, 0, 0}}, {1, {0, -step, 0}}, {2, {0, 0, -step}}, {-1, {0, 0, -step}}};
    // Axis -1, a drag with no ring picked, turns about z just as axis 2 does.
    for (const Case& c : cases) {
        Transform transform;
        // From just below the negative x axis on screen to just above it, about the hit origin (5, 5).
        applyGizmoDrag(transform, 2, c.axis, ImVec2(-5, 4.9f), ImVec2(-5, 5.1f), ImVec2(5, 5), view);
        EXPECT_NEAR(transform.rotation.x, c.expected.x, 1e-4f) << c.axis;
        EXPECT_NEAR(transform.rotation.y, c.expected.y, 1e-4f) << c.axis;
        EXPECT_NEAR(transform.rotation.z, c.expected.z, 1e-4f) << c.axis;
    }
}

TEST(ViewportGizmo, WheelZoomKeepsThePointUnderTheCursorAndResetsPanAtOne)
{
    const ViewportImage image = squareImage();
    const ImVec2 mouse(320, 200);
    // The cursor is passed as an offset from the image centre, here (70, -50), not as a window
    // position.
    const ImVec2 fromCentre(mouse.x - image.centre.x, mouse.y - image.centre.y);
    const ViewportZoomPan start{1, 0, 0};
    const ViewportZoomPan in = zoomAboutCursor(start, 1, fromCentre);
    EXPECT_FLOAT_EQ(in.zoom, 1.15f);

    // The world point under the mouse before the zoom is still under it after.
    const ViewportProjection before = makeViewportProjection(image, 0, 0, 0, 1, start.zoom, start.panX, start.panY);
    const ViewportProjection after = makeViewportProjection(image, 0, 0, 0, 1, in.zoom, in.panX, in.panY);
    // At zoom 1 without pan, the offset divided by the fit is the world point; y changes sign
    // because world y points up.
    const float worldX = fromCentre.x / before.fit;
    const float worldY = -fromCentre.y / before.fit;
    const ImVec2 moved = projectToViewport(after, worldX, worldY);
    // The pan has to make up for the zoom: 1.15 * (70 - panX) = 70 gives a panX of about 9.13.
    EXPECT_NEAR(moved.x, mouse.x, 1e-3f);
    EXPECT_NEAR(moved.y, mouse.y, 1e-3f);

    // One notch back divides by 1.15 and returns to zoom 1. The cursor is elsewhere this time, so
    // keeping its point fixed would leave a pan; the zeros below come from the reset.
    const ViewportZoomPan out = zoomAboutCursor(in, -1, ImVec2(-100, 40));
    EXPECT_FLOAT_EQ(out.zoom, 1.0f);
    EXPECT_FLOAT_EQ(out.panX, 0.0f);
    EXPECT_FLOAT_EQ(out.panY, 0.0f);

    // The pan must be kept as well when the zoom is held at 8, or further notches would shift the
    // picture without enlarging it.
    const ViewportZoomPan top{8, 3, 4};
    const ViewportZoomPan clamped = zoomAboutCursor(top, 2, fromCentre);
    EXPECT_FLOAT_EQ(clamped.zoom, 8.0f);
    EXPECT_FLOAT_EQ(clamped.panX, 3.0f); // nothing changes at the limit
}

} // namespace
} // namespace kavro_engine
