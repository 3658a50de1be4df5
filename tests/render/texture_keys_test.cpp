// Texture-cache keys of the renderer's textures.

#include "render/texture_keys.hpp"

#include <gtest/gtest.h>

using namespace kavro_engine;

TEST(TextureKeys, SpellEveryKeyAsTheCacheStoresIt)
{
    EXPECT_EQ(materialTextureKey("asset-1", 42, 3, "gltf-image-0"),
              "gltf-model:asset-1:42:material:3:gltf-image-0:srgb");
    EXPECT_EQ(presetThumbnailKey("presets/./trees/../oak.png"), "preset-thumbnail:presets/oak.png");
    EXPECT_EQ(preloadedDepthFieldKey("seq", 17), "__depth_sequence:seq:frame:17:field");
    EXPECT_EQ(preloadedDepthColorKey("seq", 17, 140000), "__depth_sequence:seq:frame:17:color:140000");
    // A preloaded sequence is named by its manifest, whatever the spelling of the path, and its files.
    EXPECT_EQ(preloadedDepthSequenceKey("p/walk/./x/../sequence.kavrodepth.json", 99),
              "p/walk/sequence.kavrodepth.json@99");
    // Per-frame keys carry the frame slot modulo 3.
    EXPECT_EQ(frameDepthFieldKey("layer", 4), "__depth_sequence:layer:1:field");
    EXPECT_EQ(frameDepthColorKey("layer", 2), "__depth_sequence:layer:2:color");
}

// A key kept by the caller is rewritten whole, however long the key it held before.
TEST(TextureKeys, MaterialKeyWrittenOverAnotherIsTheSameText)
{
    std::string key = "a much longer key that was written for another material before this one";
    writeMaterialTextureKey(key, "asset-1", 18446744073709551615ull, 3, "gltf-image-0");
    EXPECT_EQ(key, materialTextureKey("asset-1", 18446744073709551615ull, 3, "gltf-image-0"));
    EXPECT_EQ(key, "gltf-model:asset-1:18446744073709551615:material:3:gltf-image-0:srgb");
    writeMaterialTextureKey(key, "b", 0, 0, "");
    EXPECT_EQ(key, "gltf-model:b:0:material:0::srgb");
}

TEST(TextureKeys, CutoffKeyClampsAndRoundsAndChangesTheColourStamp)
{
    struct Case {
        float cutoff;
        int64_t key;
    };
    const Case cases[] = {{0.14f, 140000}, {-0.5f, 0}, {3.0f, 1000000}, {0.5f, 500000}};
    for (const Case& c : cases)
        EXPECT_EQ(depthCutoffKey(c.cutoff), c.key) << c.cutoff;

    const uint64_t signature = 0x1234567890ABCDEFull;
    EXPECT_EQ(depthColorStamp(signature, 0), signature);
    EXPECT_EQ(depthColorStamp(signature, 1), signature ^ 0x9E3779B97F4A7C15ull);
    EXPECT_NE(depthColorStamp(signature, 140000), depthColorStamp(signature, 140001));
}
