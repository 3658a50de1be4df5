// Pencil calibration points on a mesh and the frame they span.

#include "render/pencil_frame.hpp"

#include "mesh/preview_mesh.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kavro_engine {
namespace {

// With positionValid set, the position is used directly and the mesh is not consulted.
PencilCalibrationPoint fixedPoint(Vec3 position)
{
    PencilCalibrationPoint point;
    point.position = position;
    point.positionValid = true;
    return point;
}

PencilCalibration calibration(Vec3 tip, Vec3 back, Vec3 up)
{
    PencilCalibration result;
    result.tip = fixedPoint(tip);
    result.back = fixedPoint(back);
    result.up = fixedPoint(up);
    result.enabled = true;
    return result;
}

// The corners sit at the origin, at x = 2 and at y = 4, so weighted points are easy to work out by
// hand.
PreviewMesh oneTriangle()
{
    PreviewMesh mesh;
    mesh.vertices = {{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f}};
    mesh.triangles = {{0u, 1u, 2u}};
    return mesh;
}

// Fixed points need no geometry, so an empty mesh will do. The shaft from back to tip is already
// +x and the up side +y, hence no rotation.
TEST(PencilFrame, ThreeAxisPointsGiveTheIdentityAndFlippedYTurnsAboutX)
{
    const PreviewMesh mesh;
    const PencilCalibration points = calibration({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});

    const PencilFrame frame = computePencilFrame(mesh, points, 1.0f);
    ASSERT_TRUE(frame.valid);
    EXPECT_FLOAT_EQ(frame.length, 1.0f);
    EXPECT_NEAR(frame.rotation.x, 0.0f, 1e-6f);
    EXPECT_NEAR(frame.rotation.y, 0.0f, 1e-6f);
    EXPECT_NEAR(frame.rotation.z, 0.0f, 1e-6f);

    // With y negated the up side points to -y, which takes a half turn about x. The sign is
    // dropped because +pi and -pi are the same turn.
    const PencilFrame flipped = computePencilFrame(mesh, points, -1.0f);
    ASSERT_TRUE(flipped.valid);
    EXPECT_NEAR(std::abs(flipped.rotation.x), 3.1415927f, 1e-5f);
    EXPECT_NEAR(flipped.rotation.y, 0.0f, 1e-5f);
    EXPECT_NEAR(flipped.rotation.z, 0.0f, 1e-5f);
    // The frame reports the points as resolved, before the y flip.
    EXPECT_FLOAT_EQ(flipped.up.y, 1.0f);
}

// Tip minus back is (0, 2, 0), so the length is 2. Up minus back is (-1, 1, 0); without its part
// along the shaft, (-1, 0, 0) is left, the direction that must land on +y.
TEST(PencilFrame, SkewedPointsGiveARotationThatTurnsTheShaftOntoX)
{
    const PreviewMesh mesh;
    const Vec3 tip{0.0f, 3.0f, 1.0f};
    const Vec3 back{0.0f, 1.0f, 1.0f};
    const PencilFrame frame = computePencilFrame(mesh, calibration(tip, back, {-1.0f, 2.0f, 1.0f}), 1.0f);
    ASSERT_TRUE(frame.valid);
    EXPECT_FLOAT_EQ(frame.length, 2.0f);
    // The frame rotation turns the shaft direction (0, 1, 0) onto +x and the up side onto +y.
    const Quat q = quatFromEuler(frame.rotation);
    const Vec3 shaft = rotateVector(q, {0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(shaft.x, 1.0f, 1e-5f);
    EXPECT_NEAR(shaft.y, 0.0f, 1e-5f);
    const Vec3 up = rotateVector(q, {-1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);
}

TEST(PencilFrame, FailuresAreInvalidAndKeepThePointsResolvedSoFar)
{
    PreviewMesh mesh = oneTriangle();

    // A shaft of zero length has no direction, but all three points resolved first, so up is still
    // reported.
    const PencilFrame sameTipAndBack =
        computePencilFrame(mesh, calibration({1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}), 1.0f);
    EXPECT_FALSE(sameTipAndBack.valid);
    EXPECT_FLOAT_EQ(sameTipAndBack.up.y, 2.0f);

    // Up minus back is (5, 0, 0), parallel to the shaft, so nothing is left to define the up side
    // and the rotation stays zero.
    const PencilFrame upOnAxis =
        computePencilFrame(mesh, calibration({2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}), 1.0f);
    EXPECT_FALSE(upOnAxis.valid);
    EXPECT_EQ(upOnAxis.rotation, Vec3{});

    // Back lies on a triangle the mesh no longer has: the tip stays filled in, the rest zero.
    PencilCalibration missing = calibration({2.0f, 0.0f, 0.0f}, {}, {0.0f, 1.0f, 0.0f});
    // Clearing the flag forces the surface lookup, which asks for triangle 7 of a one-triangle
    // mesh. Up stays zero although it is a valid fixed point, because resolving stops at the first
    // failure.
    missing.back.positionValid = false;
    missing.back.surface = {7u, {1.0f, 0.0f, 0.0f}, true};
    const PencilFrame partial = computePencilFrame(mesh, missing, 1.0f);
    EXPECT_FALSE(partial.valid);
    EXPECT_FLOAT_EQ(partial.tip.x, 2.0f);
    EXPECT_EQ(partial.back, Vec3{});
    EXPECT_EQ(partial.up, Vec3{});

    PencilCalibration incomplete = calibration({2.0f, 0.0f, 0.0f}, {}, {0.0f, 1.0f, 0.0f});
    incomplete.back = PencilCalibrationPoint{};
    EXPECT_FALSE(computePencilFrame(mesh, incomplete, 1.0f).valid);
}

// Weights are divided by their sum: {2, 2, 0} becomes {0.5, 0.5, 0}, halfway between the first two
// corners at (1, 0, 0). A sum of 0 cannot be normalised, and a NaN weight would spread into the
// position, so both are refused.
TEST(PencilFrame, SurfacePointsResolveByNormalisedWeights)
{
    PreviewMesh mesh = oneTriangle();
    struct Case {
        PencilSurfacePoint surface;
        bool resolves;
        Vec3 expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{0u, {2.0f, 2.0f, 0.0f}, true}, true, {1.0f, 0.0f, 0.0f}},
        {{0u, {0.0f, 0.0f, 3.0f}, true}, true, {0.0f, 4.0f, 0.0f}},
        {{0u, {1.0f, -1.0f, 0.0f}, true}, false, {}}, // weights sum to 0
        {{0u, {nan, 1.0f, 0.0f}, true}, false, {}},
        {{1u, {1.0f, 0.0f, 0.0f}, true}, false, {}},  // no such triangle
        {{0u, {1.0f, 0.0f, 0.0f}, false}, false, {}}, // not set
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a success that wrote nothing would be caught.
        Vec3 position{9.0f, 9.0f, 9.0f};
        EXPECT_EQ(resolvePencilSurfacePoint(mesh, c.surface, position), c.resolves);
        if (c.resolves) {
            EXPECT_EQ(position, c.expected);
        }
    }

    // All the weight below lies on corner 0, which exists, yet the point is refused: every corner
    // index must be valid whatever its weight.
    mesh.triangles = {{0u, 1u, 5u}}; // a corner beyond the vertices
    Vec3 position;
    EXPECT_FALSE(resolvePencilSurfacePoint(mesh, {0u, {1.0f, 0.0f, 0.0f}, true}, position));

    // A fixed position wins over its surface point.
    PencilCalibrationPoint point = fixedPoint({5.0f, 6.0f, 7.0f});
    // The mesh still holds the triangle with the bad corner, so this surface point could not
    // resolve; success shows that the fixed position alone was used.
    point.surface = {0u, {1.0f, 0.0f, 0.0f}, true};
    ASSERT_TRUE(resolvePencilCalibrationPoint(mesh, point, position));
    EXPECT_EQ(position, (Vec3{5.0f, 6.0f, 7.0f}));
}

} // namespace
} // namespace kavro_engine
