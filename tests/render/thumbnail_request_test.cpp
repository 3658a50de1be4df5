// Thumbnail requests: keys, de-duplication by pose and context, and the straight-alpha readback.

#include "render/thumbnail_request.hpp"

#include "render/offscreen_readback.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace kavro_engine;

// Checks the thumbnail helpers on plain values, without a device. A key is the given one or else
// the output path with its dot segments resolved, two requests are the same when key, output and
// context agree and the pose is close enough, and readback pixels are converted from premultiplied
// to straight colour.
TEST(ThumbnailRequest, KeyFallsBackToTheNormalisedOutputPath)
{
    EXPECT_EQ(thumbnailKey("asset-1", "/p/cache/x.png"), "asset-1");
    EXPECT_EQ(thumbnailKey("", "/p/cache/./previews/../x.png"), "/p/cache/x.png");
}

TEST(ThumbnailRequest, MatchesWithinAPoseToleranceOfOneTenThousandth)
{
    int contextA = 0;
    int contextB = 0;
    ThumbnailRequest request;
    request.key = "asset-1";
    request.output = "/p/thumbnail.png";
    request.poseX = 0.5f;
    request.context = &contextA;
    // No case below sets flipY, yet some must match, so it is not part of what identifies a
    // request.
    request.flipY = true;
    struct Case {
        const char* key;
        const char* output;
        float poseX, poseY, poseZ;
        void* context;
        bool matches;
    };
    // Each failing row changes one field. On the pose, 0.00009 is within the tolerance while
    // 0.00011 and 0.0002 are not. A null context is a value of its own, not a wildcard.
    const Case cases[] = {
        {"asset-1", "/p/thumbnail.png", 0.5f, 0.0f, 0.0f, &contextA, true},
        {"asset-1", "/p/thumbnail.png", 0.50009f, 0.00009f, -0.00009f, &contextA, true},
        {"asset-1", "/p/thumbnail.png", 0.5f, 0.0f, 0.00011f, &contextA, false},
        {"asset-1", "/p/thumbnail.png", 0.4998f, 0.0f, 0.0f, &contextA, false},
        {"asset-2", "/p/thumbnail.png", 0.5f, 0.0f, 0.0f, &contextA, false},
        {"asset-1", "/p/thumbnail-fill.png", 0.5f, 0.0f, 0.0f, &contextA, false},
        {"asset-1", "/p/thumbnail.png", 0.5f, 0.0f, 0.0f, &contextB, false},
        {"asset-1", "/p/thumbnail.png", 0.5f, 0.0f, 0.0f, nullptr, false},
    };
    for (const Case& c : cases) {
        const ThumbnailRequest asked{.key = c.key,
                                     .output = c.output,
                                     .poseX = c.poseX,
                                     .poseY = c.poseY,
                                     .poseZ = c.poseZ,
                                     .context = c.context};
        EXPECT_EQ(thumbnailRequestMatches(request, asked), c.matches)
            << c.key << " " << c.output << " " << c.poseX << " " << c.poseZ;
    }
}

TEST(ThumbnailRequest, ReadbackUndoesTheBlendsPremultiplication)
{
    struct Case {
        uint8_t stored;
        uint8_t alpha;
        uint8_t colour; // expected straight colour
    };
    // The expected colour is (stored x 255 + alpha / 2) / alpha in whole numbers, capped at 255.
    // For 10 over 30 that is (2550 + 15) / 30 = 85, and for 200 over 100 it is 510, capped. Zero
    // alpha has to avoid the division.
    const Case cases[] = {
        {64, 128, 128},  // (64 x 255 + 64) / 128
        {0, 0, 0},       // transparent: all zero
        {200, 255, 200}, // opaque stays
        {1, 2, 128},     // (255 + 1) / 2, rounded
        {200, 100, 255}, // more colour than alpha allows is clamped
        {10, 30, 85},
    };
    for (const Case& c : cases) {
        const uint8_t rgba[4] = {c.stored, c.stored, c.stored, c.alpha};
        const std::vector<uint8_t> straight = readbackToStraightRgba(rgba, 1, 1, VK_FORMAT_R8G8B8A8_UNORM);
        const uint8_t alpha = c.alpha;
        EXPECT_EQ(straight, (std::vector<uint8_t>{c.colour, c.colour, c.colour, alpha}))
            << int(c.stored) << "/" << int(c.alpha);
    }
}
