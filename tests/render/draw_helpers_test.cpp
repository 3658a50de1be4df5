// Depth scale of a mesh view, the outline material test and the signed wobble hash.

#include "render/draw_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavro_engine;

TEST(PreviewDepthScale, FlatDeepAndEmptyMeshes)
{
    PreviewMesh flat;
    flat.vertices = {{1, 2, 3}, {-4, 5, 3}};
    EXPECT_FLOAT_EQ(previewDepthScale(flat, {}, 1.0f, {1, 1, 1}, 3.0f), 0.99f);

    PreviewMesh deep;
    deep.vertices = {{0, 0, -4.5f}, {0, 0, 4.5f}, {1, 1, 0}};
    EXPECT_FLOAT_EQ(previewDepthScale(deep, {}, 1.0f, {1, 1, 1}, 0.0f), 0.1f);
    // The scale's z stretches depth; a quarter turn about x brings y (flipped by ySign) into depth.
    EXPECT_FLOAT_EQ(previewDepthScale(deep, {}, 1.0f, {1, 1, 2}, 0.0f), 0.05f);
    PreviewMesh tall;
    tall.vertices = {{0, 9.0f, 0}};
    EXPECT_NEAR(previewDepthScale(tall, {1.5707964f, 0, 0}, -1.0f, {1, 1, 1}, 0.0f), 0.05f, 1e-6f);

    EXPECT_FLOAT_EQ(previewDepthScale(PreviewMesh{}, {}, 1.0f, {1, 1, 1}, 0.0f), 0.99f);
    PreviewMesh huge;
    huge.vertices = {{0, 0, 1e9f}};
    EXPECT_FLOAT_EQ(previewDepthScale(huge, {}, 1.0f, {1, 1, 1}, 0.0f), 0.0001f);
}

TEST(IsOutlineMaterial, MatchesNameInAnyCaseAndRejectsMissingIndex)
{
    PreviewMesh mesh;
    mesh.materials.resize(3);
    mesh.materials[0].name = "Body";
    mesh.materials[1].name = "Ink_OUTLINE.001";
    mesh.materials[2].name = "outlin";
    EXPECT_FALSE(isOutlineMaterial(mesh, 0));
    EXPECT_TRUE(isOutlineMaterial(mesh, 1));
    EXPECT_FALSE(isOutlineMaterial(mesh, 2));
    EXPECT_FALSE(isOutlineMaterial(mesh, 3));
    EXPECT_FALSE(isOutlineMaterial(mesh, 0xFFFFFFFFu));
}

TEST(Lowbias32Signed, KnownValuesAndRange)
{
    EXPECT_EQ(lowbias32Signed(0), -1.0f);
    // lowbias32(1) = 0x688990c0, computed independently of this code.
    EXPECT_FLOAT_EQ(lowbias32Signed(1), static_cast<float>(0x688990c0u) * 0x1p-32f * 2.0f - 1.0f);
    for (uint32_t x = 1; x < 2000; x += 7) {
        const float v = lowbias32Signed(x * 2654435761u);
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }
}
