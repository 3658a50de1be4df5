// Packed push-constant fields: exact integers for the table of fractions, tags and colours.

#include "render/vertex_formats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kavro_engine;

TEST(VertexFormats, PushBlockFieldsSitAtTheirShaderOffsets)
{
    // The block is read by the shaders as 40 consecutive floats: spot-check the fields whose
    // position is easiest to get wrong when the struct is edited.
    DrawPushConstants block;
    float words[40] = {};
    block.packedPositionZ = 1.25f;
    block.flyAwayCluster = -1.0f;
    block.depthOffset = 7.0f;
    std::memcpy(words, &block, sizeof(words));
    EXPECT_EQ(words[28], -1.0f);
    EXPECT_EQ(words[36], 1.25f);
    EXPECT_EQ(words[38], 7.0f);
    EXPECT_EQ(offsetof(DrawPushConstants, packedFillProgress), 148u);
    EXPECT_EQ(offsetof(DrawPushConstants, alpha), 76u);
    EXPECT_EQ(offsetof(DrawPushConstants, strokeWidth), 88u);
}

TEST(VertexFormats, PackFillProgressTable)
{
    struct Case {
        float a;
        float b;
        uint32_t tag;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0u, 4194303.0f}, // the preview value
        {0.0f, 0.0f, 0u, 0.0f},
        {0.0f, 1.0f, 0u, 2047.0f},
        {1.0f, 0.0f, 0u, 2047.0f * 2048.0f},
        {0.5f, 0.5f, 0u, 1024.0f + 1024.0f * 2048.0f}, // 1023.5 rounds away from zero
        {-3.0f, 9.0f, 0u, 2047.0f},                    // both fractions clamp
        {0.0f, 0.0f, 1u, 4194304.0f},
        {0.0f, 0.0f, 0x1FFu, 255.0f * 4194304.0f}, // the tag keeps its low byte only
        {std::nanf(""), 0.0f, 0u, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(packFillProgress(c.a, c.b, c.tag), c.expected) << c.a << " " << c.b << " " << c.tag;
}

TEST(VertexFormats, PackRgb8Table)
{
    struct Case {
        Vec3 color;
        float expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0f},
        {{1.0f, 1.0f, 1.0f}, 16777215.0f},
        {{1.0f, 0.0f, 0.0f}, 255.0f},
        {{0.0f, 1.0f, 0.0f}, 255.0f * 256.0f},
        {{0.0f, 0.0f, 1.0f}, 255.0f * 65536.0f},
        {{0.5f, 2.0f, -1.0f}, 128.0f + 255.0f * 256.0f}, // 127.5 rounds up; clamps on both sides
    };
    for (const Case& c : cases)
        EXPECT_EQ(packRgb8(c.color), c.expected) << c.color.x << " " << c.color.y << " " << c.color.z;
}
