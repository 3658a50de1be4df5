#pragma once

// Simple faces that ear clipping finds hard, for triangulation tests and benchmarks. Header-only, so
// that benchmarks can use it without the test support library.

#include "document/value_types.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace kavro_engine::test {

// A band wound `turns` times round the origin, out along its outer side and back along its inner
// side, `corners` / 2 corners on each: its ears lie only at its two ends. Keep some 20 corners a turn
// or more on each side, or the outer side's chords cut across the inner side.
inline std::vector<Vec3> spiralBand(std::size_t corners, double turns)
{
    const std::size_t side = corners / 2;
    std::vector<Vec3> points;
    points.reserve(2 * side);
    for (int outer = 1; outer >= 0; --outer) {
        for (std::size_t k = 0; k < side; ++k) {
            const std::size_t i = outer ? k : side - 1 - k;
            const double angle =
                2.0 * std::numbers::pi * turns * static_cast<double>(i) / static_cast<double>(side - 1);
            const double radius = 1.0 + angle / (2.0 * std::numbers::pi) + (outer ? 0.5 : 0.0);
            points.push_back(
                {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)), 0});
        }
    }
    return points;
}

// A comb of `teeth` square teeth on a base, 4 x teeth + 1 corners: a row of reflex corners between the
// teeth lies under every ear the base could make.
inline std::vector<Vec3> squareComb(int teeth)
{
    const float width = static_cast<float>(2 * teeth - 1);
    std::vector<Vec3> points = {{0, 0, 0}, {width, 0, 0}};
    for (int tooth = teeth - 1; tooth >= 0; --tooth) {
        const float x = 2.0f * static_cast<float>(tooth);
        points.push_back({x + 1, 1, 0});
        points.push_back({x + 1, 10, 0});
        points.push_back({x, 10, 0});
        if (tooth > 0) points.push_back({x, 1, 0});
    }
    return points;
}

} // namespace kavro_engine::test
