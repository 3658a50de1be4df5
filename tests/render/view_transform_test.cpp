// World/viewport mapping and the smoothing factor.

#include "render/view_transform.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kavro_engine {
namespace {

// Checks the view maths on plain numbers. The helper turns a viewport size, zoom and pan into
// constants and pairs them with a camera, and the mapping tests send points through that view. The
// remaining tests cover the smoothing factor, the time step between draws and the wrapping of
// angles.
DrawView makeView(float width, float height, float zoom, float panX, float panY, CameraView camera)
{
    ViewportRect rect;
    rect.width = width;
    rect.height = height;
    rect.valid = true;
    rect.zoom = zoom;
    rect.panX = panX;
    rect.panY = panY;
    return {makeViewConstants(rect), camera};
}

TEST(ViewTransform, WorldOriginSitsAtTheCentreAndYPointsUp)
{
    const DrawView view = makeView(800.0f, 400.0f, 1.0f, 0.0f, 0.0f, {});
    EXPECT_FLOAT_EQ(view.constants.pixelsPerUnit, 144.0f);
    const Vec2 origin = worldToScreen(view, {0.0f, 0.0f});
    EXPECT_FLOAT_EQ(origin.x, 400.0f);
    EXPECT_FLOAT_EQ(origin.y, 200.0f);
    const Vec2 up = worldToScreen(view, {0.0f, 1.0f});
    EXPECT_FLOAT_EQ(up.x, 400.0f);
    // Screen y grows downwards, so one unit up lands at 200 - 144 = 56.
    EXPECT_FLOAT_EQ(up.y, 200.0f - 144.0f);
}

TEST(ViewTransform, ScreenToWorldInvertsWorldToScreen)
{
    struct Case {
        float zoom, panX, panY;
        CameraView camera;
    };
    const Case cases[] = {{1.0f, 0.0f, 0.0f, {}},
                          {3.5f, 12.0f, -40.0f, {{0.3f, -1.2f}, 0.7f, 2.0f}},
                          {20.0f, -5.0f, 5.0f, {{-2.0f, 0.5f}, -2.9f, 0.25f}}, // zoom clamps to 8
                          {0.2f, 0.0f, 0.0f, {{1.0f, 1.0f}, 3.1f, 0.001f}}};   // zoom clamps to 1
    const Vec2 points[] = {{0.0f, 0.0f}, {1.25f, -0.75f}, {-3.0f, 2.0f}};
    for (const Case& c : cases) {
        // Both directions use this one view, so a clamped zoom still has to round-trip.
        const DrawView view = makeView(640.0f, 360.0f, c.zoom, c.panX, c.panY, c.camera);
        EXPECT_GE(view.constants.viewZoom, 1.0f);
        EXPECT_LE(view.constants.viewZoom, 8.0f);
        for (const Vec2 p : points) {
            const Vec2 back = screenToWorld(view, worldToScreen(view, p));
            EXPECT_NEAR(back.x, p.x, 1e-3f) << c.zoom;
            EXPECT_NEAR(back.y, p.y, 1e-3f) << c.zoom;
        }
    }
}

TEST(ViewTransform, FollowFactorAndDrawStep)
{
    // Zero or negative smoothing gives a factor of 1, which reaches the target in one step.
    EXPECT_EQ(followFactor(0.0f, 0.016f), 1.0f);
    EXPECT_EQ(followFactor(-3.0f, 0.016f), 1.0f);
    EXPECT_FLOAT_EQ(followFactor(1.0f, 0.05f), 1.0f - std::exp(-0.5f));
    EXPECT_FLOAT_EQ(followFactor(7.0f, 0.05f), 1.0f - std::exp(-0.5f)); // smoothing clamps to 1
    EXPECT_FLOAT_EQ(drawStepSeconds(1.0, 1.0), 1.0f / 240.0f);
    // The step stays between 1/240 and 0.1 seconds in these cases: equal times give the lower
    // bound, and a gap of two seconds gives the upper one even with the smaller time first.
    EXPECT_FLOAT_EQ(drawStepSeconds(1.0, 3.0), 0.1f);
    EXPECT_FLOAT_EQ(drawStepSeconds(2.02, 2.0), 0.02f);
}

TEST(ViewTransform, WrapTurnsBringsDifferencesWithinHalfATurn)
{
    EXPECT_FLOAT_EQ(wrapTurns(4.0f, 3.1415927f), 4.0f - 6.2831855f);
    EXPECT_FLOAT_EQ(wrapTurns(-4.0f, 3.1415927f), -4.0f + 6.2831855f);
    // Two full turns come off here: 13 - 12.566 = 0.434, while 4 needs one and becomes -2.283.
    EXPECT_FLOAT_EQ(wrapTurns(13.0f, 3.1415927f), 13.0f - 2.0f * 6.2831855f);
    EXPECT_EQ(wrapTurns(1.0f, 3.1415927f), 1.0f);
    // Near 1e30 neighbouring floats are much further apart than a turn, so subtracting turns one
    // by one would never change the value.
    const float huge = wrapTurns(1e30f, 3.1415927f);
    EXPECT_LE(std::abs(huge), 3.1415927f);
    EXPECT_TRUE(std::isinf(wrapTurns(INFINITY, 3.1415927f)));
}

} // namespace
} // namespace kavro_engine
