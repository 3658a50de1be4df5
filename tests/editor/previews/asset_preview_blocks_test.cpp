// Asset preview blocks: compact counts, sound durations and usage counts.

#include "editor/previews/asset_preview_blocks.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

// Checks the small texts and numbers of the preview blocks with tables of inputs and expected
// results, and the usage count with a project built in memory. In the counts, a trailing ".0" is
// dropped, and the unit is chosen before rounding: 999999 stays in thousands and reads 1000k, not
// 1m.
TEST(AssetPreviewBlocks, FormatCountShortensThousandsAndMillions)
{
    struct Case {
        uint64_t n;
        const char* text;
    };
    const Case cases[] = {{0, "0"},     {999, "999"},     {1000, "1k"},      {1250, "1.2k"},  {1500, "1.5k"},
                          {2000, "2k"}, {10050, "10.1k"}, {999999, "1000k"}, {1000000, "1m"}, {1234567, "1.2m"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatCount(c.n), c.text) << c.n;
}

TEST(AssetPreviewBlocks, AudioDurationRoundsToWholeSeconds)
{
    struct Case {
        float seconds;
        const char* text;
    };
    // 59.5 rounds up to 60 seconds and carries into the minute, negative durations show as zero,
    // and minutes run past 59 without hours: 3725 = 62 * 60 + 5.
    const Case cases[] = {{59.5f, "Duration: 01:00"},
                          {59.4f, "Duration: 00:59"},
                          {0.0f, "Duration: 00:00"},
                          {-3.0f, "Duration: 00:00"},
                          {3725.0f, "Duration: 62:05"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatAudioDuration(c.seconds), c.text) << c.seconds;
}

TEST(AssetPreviewBlocks, UsagesCountObjectsAndVisualLayersOfEveryScene)
{
    Project project;
    project.scenes.resize(2);
    project.scenes[0].objects.resize(2);
    project.scenes[0].objects[0].assetId = "a";
    project.scenes[0].objects[1].assetId = "b";
    project.scenes[1].objects.resize(1);
    project.scenes[1].objects[0].assetId = "a";
    project.scenes[1].visualLayers.resize(1);
    project.scenes[1].visualLayers[0].assetId = "a";
    AssetRecord asset;
    asset.id = "a";
    // One object in each scene plus one visual layer in the second; the object using "b" does not
    // count.
    EXPECT_EQ(countAssetUsages(project, asset), 3u);
    asset.id = "c";
    EXPECT_EQ(countAssetUsages(project, asset), 0u);
}

} // namespace
} // namespace kavro_engine
