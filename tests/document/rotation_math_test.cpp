#include "document/document_constants.hpp"
#include "document/rotation_math.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace kavro_engine {
namespace {

constexpr float kTolerance = 1e-5f;

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(RotationMath, QuaternionsFromEulerAndBack)
{
    EXPECT_EQ(quatFromEuler({0, 0, 0}), (Quat{0, 0, 0, 1}));
    const Quat halfTurn = quatFromEuler({std::numbers::pi_v<float>, 0, 0});
    EXPECT_NEAR(halfTurn.x, 1.0f, kTolerance);
    EXPECT_NEAR(halfTurn.w, 0.0f, kTolerance);

    // Z * Y * X: X turns first. (0.3, -0.4, 1.1) survives a round trip.
    const Vec3 euler{0.3f, -0.4f, 1.1f};
    expectNear(eulerFromQuat(quatFromEuler(euler), euler), euler);
    // Turning X by 90° takes Y to Z; then Z by 90° leaves Z.
    expectNear(rotateByEuler({std::numbers::pi_v<float> / 2, 0, std::numbers::pi_v<float> / 2}, {0, 1, 0}), {0, 0, 1});
    // The product applies the right-hand side first.
    const Quat aboutX = quatFromEuler({std::numbers::pi_v<float> / 2, 0, 0});
    const Quat aboutZ = quatFromEuler({0, 0, std::numbers::pi_v<float> / 2});
    expectNear(rotateVector(multiplyQuat(aboutZ, aboutX), {0, 1, 0}), {0, 0, 1});
    expectNear(rotateVector(multiplyQuat(aboutX, aboutZ), {0, 1, 0}), {-1, 0, 0});
}

TEST(RotationMath, DegenerateAndPoleCases)
{
    EXPECT_EQ(normalizeQuat({0, 0, 0, 0}), (Quat{0, 0, 0, 1}));
    EXPECT_EQ(normalizeQuat({1e-7f, 0, 0, 0}), (Quat{0, 0, 0, 1}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(normalizeQuat({nan, 0, 0, 1}), (Quat{0, 0, 0, 1}));

    const Vec3 packed = packQuatXyz({0, 0, 0, -1});
    EXPECT_EQ(packed, (Vec3{0, 0, 0}));
    const Vec3 flipped = packQuatXyz({0.5f, 0.5f, 0.5f, -0.5f});
    expectNear(flipped, {-0.5f, -0.5f, -0.5f});

    // At the gimbal pole rounding can push the sine slightly above 1: Y is π/2, never NaN.
    const float h = std::sqrt(0.5f);
    const Vec3 pole = eulerFromQuat({0, h * 1.0000001f, 0, h * 1.0000001f}, {0, 0, 0});
    EXPECT_FALSE(std::isnan(pole.y));
    EXPECT_NEAR(pole.y, std::numbers::pi_v<float> / 2, 1e-3f);
}

TEST(RotationMath, UnwrapAngleNear)
{
    struct Case {
        float angle;
        float reference;
        float expected;
    };
    const Case cases[] = {
        {4.0f, 0.0f, 4.0f - (2 * std::numbers::pi_v<float>)},
        {std::numbers::pi_v<float>, 0.0f, std::numbers::pi_v<float>},
        {-std::numbers::pi_v<float>, 0.0f, -std::numbers::pi_v<float>},
        {0.1f, 12.0f, 0.1f + 2 * (2 * std::numbers::pi_v<float>)},
        {-20.0f, 0.0f, -20.0f + 3 * (2 * std::numbers::pi_v<float>)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(unwrapAngleNear(c.angle, c.reference), c.expected, 1e-5f) << c.angle << " near " << c.reference;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(unwrapAngleNear(nan, 0.0f)));
    EXPECT_EQ(unwrapAngleNear(1.0f, nan), 1.0f);
    EXPECT_EQ(unwrapAngleNear(inf, 0.0f), inf);
    EXPECT_EQ(unwrapAngleNear(1.0f, -inf), 1.0f);
    // Huge distances come back promptly and finite.
    const float far = unwrapAngleNear(1.0f, 1.0e9f);
    EXPECT_TRUE(std::isfinite(far));
    EXPECT_NEAR(far, 1.0e9f, 200.0f);
    EXPECT_TRUE(std::isfinite(unwrapAngleNear(3.0e38f, -3.0e38f)));
    EXPECT_NEAR(unwrapAngleNear(1000.0f, 0.0f), std::remainder(1000.0, 2 * 3.14159265358979), 1e-3);
}

TEST(RotationMath, SlerpEuler)
{
    const Vec3 from{0.1f, 7.0f, -9.0f};
    const Vec3 to{0.2f, -8.0f, 10.0f};
    EXPECT_EQ(slerpEuler(from, to, -3.0f), from);
    EXPECT_EQ(slerpEuler(from, to, 7.0f), to);
    EXPECT_EQ(slerpEuler(from, to, 0.0f), from);
    EXPECT_EQ(slerpEuler(from, to, 1.0f), to);

    // Equal rotations blend linearly and stay next to the blended reference.
    expectNear(slerpEuler({0.5f, 0, 0}, {0.5f, 0, 0}, 0.3f), {0.5f, 0, 0});

    // From 0 to 6 about Z the short way turns back by 2π - 6.
    const float back = (2 * std::numbers::pi_v<float>)-6.0f;
    EXPECT_NEAR(slerpEuler({0, 0, 0}, {0, 0, 6}, 0.25f).z, -0.25f * back, 1e-4f);
    EXPECT_NEAR(slerpEuler({0, 0, 0}, {0, 0, 6}, 0.75f).z, -0.75f * back + (2 * std::numbers::pi_v<float>), 1e-4f);
    EXPECT_NEAR(slerpEuler({0, 0, 0}, {0, 0, 6}, 0.25f).z, -0.071f, 1e-3f);
    EXPECT_NEAR(slerpEuler({0, 0, 0}, {0, 0, 6}, 0.75f).z, 6.071f, 1e-3f);
}

bool sameBits(const Vec3& a, const Vec3& b)
{
    return std::bit_cast<std::array<uint32_t, 3>>(a) == std::bit_cast<std::array<uint32_t, 3>>(b);
}

TEST(RotationMath, SlerpOnAKeptArcIsBitForBitTheDirectBlend)
{
    const float pi = std::numbers::pi_v<float>;
    struct Ends {
        Vec3 from;
        Vec3 to;
    };
    const Ends cases[] = {
        {{0, 0, 0}, {0, 0, 6.0f}},                   // the far way round: the arc flips
        {{0.3f, -0.4f, 1.1f}, {-2.0f, 0.5f, 4.0f}},  // spherical blend
        {{0.5f, 0.2f, 0.3f}, {0.5001f, 0.2f, 0.3f}}, // nearly equal: the linear blend
        {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}},    // equal ends
        {{pi, 0, 0}, {-pi, 0, 0}},                   // one rotation written two ways
        {{0, pi / 2, 0}, {0.2f, pi / 2, -0.7f}},     // at the pole
        {{12.0f, -9.0f, 40.0f}, {-7.0f, 3.0f, -25.0f}},
    };
    for (const Ends& ends : cases) {
        const SlerpArc arc = slerpArc(ends.from, ends.to);
        for (int step = -2; step <= 66; ++step) {
            const float t = static_cast<float>(step) / 64.0f;
            EXPECT_TRUE(sameBits(slerpEuler(arc, t), slerpEuler(ends.from, ends.to, t))) << ends.to.x << " at " << t;
        }
    }
    // The default arc stands for two zero rotations, so a fresh one may be used as kept.
    EXPECT_EQ(SlerpArc{}, slerpArc({}, {}));
}

} // namespace
} // namespace kavro_engine
