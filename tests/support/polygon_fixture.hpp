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

// A comb of `teeth` pointed teeth on a base, 3 x teeth + 2 corners: the notch between two teeth is a
// reflex corner, a row of them lies under every ear the base could make, and each tooth's tip is an
// ear whose triangle reaches over the next notch.
inline std::vector<Vec3> pointedComb(int teeth)
{
    std::vector<Vec3> points = {{0, 0, 0}, {2.0f * static_cast<float>(teeth), 0, 0}};
    for (int tooth = teeth - 1; tooth >= 0; --tooth) {
        const float x = 2.0f * static_cast<float>(tooth);
        points.push_back({x + 2, 3, 0});
        points.push_back({x + 1.5f, 10, 0});
        points.push_back({x + 0.5f, 3.5f, 0});
    }
    return points;
}

} // namespace kavro_engine::test
