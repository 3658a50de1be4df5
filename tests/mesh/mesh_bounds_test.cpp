// The vertex bounding box, its centre and its extent.

#include "mesh/mesh_bounds.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kavro_engine {
namespace {

// With no vertices both corners are zero, so centre and extent stay usable numbers; the `empty`
// flag is what tells this box from a real point at the origin.
TEST(MeshBounds, EmptyVerticesGiveAnEmptyBoxAtTheOrigin)
{
    const MeshBounds box = vertexBounds({});
    EXPECT_TRUE(box.empty);
    EXPECT_EQ(box.low, Vec3{});
    EXPECT_EQ(box.high, Vec3{});
    EXPECT_EQ(boundsCentre(box), Vec3{});
    EXPECT_EQ(boundsExtent(box), Vec3{});
}

// Low and high are the same vertex, which makes the extent zero while `empty` stays false.
TEST(MeshBounds, SingleVertexIsAPointBox)
{
    const std::vector<Vec3> vertices{{-2.5f, 3.0f, 7.25f}};
    const MeshBounds box = vertexBounds(vertices);
    EXPECT_FALSE(box.empty);
    EXPECT_EQ(box.low, vertices[0]);
    EXPECT_EQ(box.high, vertices[0]);
    EXPECT_EQ(boundsCentre(box), vertices[0]);
    EXPECT_EQ(boundsExtent(box), Vec3{});
}

TEST(MeshBounds, EachAxisTakesItsOwnLowestAndHighestVertex)
{
    // No single vertex holds the box's corners: every axis is reduced on its own.
    const std::vector<Vec3> vertices{
        {1.0f, -4.0f, 0.5f}, {-3.0f, 2.0f, 0.25f}, {0.0f, 0.0f, -1.5f}, {2.0f, 1.0f, 6.0f}};
    const MeshBounds box = vertexBounds(vertices);
    EXPECT_EQ(box.low, (Vec3{-3.0f, -4.0f, -1.5f}));
    EXPECT_EQ(box.high, (Vec3{2.0f, 2.0f, 6.0f}));
    // On x the centre is (-3 + 2) / 2 = -0.5 and the extent 2 - (-3) = 5. The inputs are exact in
    // binary, so plain equality works.
    EXPECT_EQ(boundsCentre(box), (Vec3{-0.5f, -1.0f, 2.25f}));
    EXPECT_EQ(boundsExtent(box), (Vec3{5.0f, 6.0f, 7.5f}));
}

// Comparisons with NaN are false, so a running minimum or maximum that changes on a true
// comparison skips such a vertex. Here the first vertex has already given the box finite corners.
TEST(MeshBounds, NaNAfterTheFirstVertexLeavesTheBoxAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vec3> vertices{{0.0f, 0.0f, 0.0f}, {nan, nan, nan}, {1.0f, 2.0f, 3.0f}};
    const MeshBounds box = vertexBounds(vertices);
    EXPECT_EQ(box.low, Vec3{});
    EXPECT_EQ(box.high, (Vec3{1.0f, 2.0f, 3.0f}));
}

} // namespace
} // namespace kavro_engine
