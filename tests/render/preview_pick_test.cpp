// The pure half of preview picking: the read-back window at the preview's edges, the nearest
// covered texel and barycentric weights.

#include "render/preview_pick.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kavro_engine;

// Checks three steps of picking on plain values, with no GPU involved: placing a small read-back
// window around the cursor, choosing the covered texel nearest to it, and turning a point on a
// triangle into corner weights. The window also records where the cursor's pixel lies inside it,
// and the texel search measures its distances from that position. Each step is fed hand-made
// input, including positions outside the target and unusable triangles.
TEST(PreviewPickWindow, ClipsTheFiveByFiveWindowAtTheEdgesOfA300x200Preview)
{
    struct Case {
        float x, y;
        PreviewPickWindow expected;
    };
    // The window starts two pixels before the cursor's pixel, but not below 0, and runs for five
    // pixels or up to the target's end. For x = 299.5 the pixel is 299, the start 297 and the
    // width 300 - 297 = 3. At the near edges the start is held at 0 and the full five remain, so
    // pixelX drops below 2 instead. NaN is treated as 0.
    const Case cases[] = {
        {299.5f, 199.5f, {297, 197, 3, 3, 2, 2}}, // bottom-right pixel
        {1.0f, 1.0f, {0, 0, 5, 5, 1, 1}},         {150.7f, 100.2f, {148, 98, 5, 5, 2, 2}},
        {-40.0f, 500.0f, {0, 197, 5, 3, 0, 2}}, // clamped into the target first
        {0.0f, 0.0f, {0, 0, 5, 5, 0, 0}},         {std::nanf(""), 3.0f, {0, 1, 5, 5, 0, 2}},
    };
    for (const Case& c : cases) {
        const PreviewPickWindow w = previewPickWindow(300, 200, c.x, c.y);
        EXPECT_EQ(w.x, c.expected.x) << c.x << "," << c.y;
        EXPECT_EQ(w.y, c.expected.y) << c.x << "," << c.y;
        EXPECT_EQ(w.width, c.expected.width) << c.x << "," << c.y;
        EXPECT_EQ(w.height, c.expected.height) << c.x << "," << c.y;
        EXPECT_EQ(w.pixelX, c.expected.pixelX) << c.x << "," << c.y;
        EXPECT_EQ(w.pixelY, c.expected.pixelY) << c.x << "," << c.y;
    }
    // Fractional sizes round up, and the result is at least 1 even for zero or negative sizes.
    EXPECT_EQ(pickTargetExtent(299.2f), 300u);
    EXPECT_EQ(pickTargetExtent(0.0f), 1u);
    EXPECT_EQ(pickTargetExtent(-5.0f), 1u);
}

TEST(PreviewPickWindow, NearestCoveredTexelPrefersTheEarlierRowThenColumnOnTies)
{
    const PreviewPickWindow window{0, 0, 5, 5, 2, 2};
    std::vector<uint32_t> texels(5 * 5 * 4, 0);
    EXPECT_FALSE(nearestCoveredTexel(texels.data(), window).has_value());

    // A texel has four components and counts as covered when its first is non-zero; the result is
    // a texel index, row * 5 + column, not an offset into the array. Marks add up, so each check
    // competes with the earlier ones.
    const auto cover = [&](uint32_t row, uint32_t column) { texels[(row * 5 + column) * 4] = 7; };
    cover(4, 4); // distance 8
    EXPECT_EQ(nearestCoveredTexel(texels.data(), window), 24u);
    cover(3, 2);                                                // distance 1
    cover(2, 1);                                                // distance 1
    EXPECT_EQ(nearestCoveredTexel(texels.data(), window), 11u); // row 2 comes before row 3
    cover(1, 2);                                                // distance 1 in row 1
    EXPECT_EQ(nearestCoveredTexel(texels.data(), window), 7u);
    cover(2, 2);
    EXPECT_EQ(nearestCoveredTexel(texels.data(), window), 12u);
}

TEST(BarycentricOnTriangle, WeightsAtVerticesInsideAndOutside)
{
    PreviewMesh mesh;
    mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 0}, {4, 4, 0}};
    // Corners 0, 3 and 4 lie on one line, and index 9 exceeds the five vertices.
    mesh.triangles = {{0, 1, 2}, {0, 3, 4}, {0, 1, 9}};
    struct Case {
        uint32_t triangle;
        Vec3 point;
        bool valid;
        Vec3 weights;
    };
    // Weights are in corner order. For (4, 0, 0) the raw weights are (-1, 2, 0); clamping gives
    // (0, 2, 0), and dividing by the sum gives (0, 1, 0).
    const Case cases[] = {
        {0, {2, 0, 0}, true, {0, 1, 0}}, // exactly on vertex B
        {0, {0, 0, 0}, true, {1, 0, 0}},
        {0, {0.5f, 0.5f, 0}, true, {0.5f, 0.25f, 0.25f}},
        {0, {0.5f, 0.5f, 3}, true, {0.5f, 0.25f, 0.25f}}, // off the plane: projected
        {0, {4, 0, 0}, true, {0, 1, 0}},                  // outside: clamped and renormalised
        {0, {-1, -1, 0}, true, {1, 0, 0}},
        {1, {1, 1, 0}, false, {}}, // collinear corners
        {2, {0, 0, 0}, false, {}}, // vertex index out of range
        {3, {0, 0, 0}, false, {}}, // triangle out of range
        {0, {std::numeric_limits<float>::infinity(), 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        // Starts from values no case expects, so returning true without writing the weights would
        // fail.
        Vec3 out{9, 9, 9};
        EXPECT_EQ(barycentricOnTriangle(mesh, c.triangle, c.point, out), c.valid) << c.triangle;
        if (!c.valid) continue;
        EXPECT_NEAR(out.x, c.weights.x, 1e-6f) << c.triangle << " " << c.point.x;
        EXPECT_NEAR(out.y, c.weights.y, 1e-6f) << c.triangle << " " << c.point.x;
        EXPECT_NEAR(out.z, c.weights.z, 1e-6f) << c.triangle << " " << c.point.x;
        EXPECT_NEAR(out.x + out.y + out.z, 1.0f, 1e-6f);
    }
}
