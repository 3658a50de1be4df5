// The preset previews' record: what forgetting one preset and clearing them all keep and drop.

#include "editor/previews/preset_previews.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

// A preset with everything its preview can hold: definition, result, a loaded texture, a pending
// reload and a raised revision.
void fillPreset(PresetPreviews& previews, const std::string& key)
{
    ProceduralPresetDefinition definition;
    definition.displayName = key;
    keepPresetPreviewDefinition(previews, key, definition);
    storePresetPreviewResult(previews, key, ProceduralGenerationResult{});
    setPresetPreviewTexture(previews, key, 7);
    forgetPresetPreview(previews, key);
    keepPresetPreviewDefinition(previews, key, definition);
    storePresetPreviewResult(previews, key, ProceduralGenerationResult{});
    setPresetPreviewTexture(previews, key, 9);
    requestPresetPreviewTexture(previews, key);
}

TEST(PresetPreviews, ForgettingOnePresetDropsAllOfItsStateAndRaisesOnlyItsRevision)
{
    PresetPreviews previews;
    fillPreset(previews, "oak");
    fillPreset(previews, "pine");
    forgetPresetPreview(previews, "oak");

    const PresetPreviewEntry* oak = findPresetPreview(previews, "oak");
    ASSERT_NE(oak, nullptr);
    EXPECT_FALSE(oak->definition.has_value());
    EXPECT_FALSE(oak->result.has_value());
    EXPECT_EQ(oak->texture, 0u);
    EXPECT_FALSE(oak->textureRequested);
    EXPECT_EQ(oak->revision, 2u);

    const PresetPreviewEntry* pine = findPresetPreview(previews, "pine");
    ASSERT_NE(pine, nullptr);
    EXPECT_EQ(pine->definition->displayName, "pine");
    EXPECT_TRUE(pine->result.has_value());
    EXPECT_EQ(pine->texture, 9u);
    EXPECT_EQ(pine->revision, 1u);
    EXPECT_EQ(requestedPresetPreviewTextures(previews), std::vector<std::string>{"pine"});

    // A preset never seen starts at revision 0, and forgetting it is its first invalidation.
    EXPECT_EQ(presetPreviewRevision(previews, "elm"), 0u);
    forgetPresetPreview(previews, "elm");
    EXPECT_EQ(presetPreviewRevision(previews, "elm"), 1u);
}

TEST(PresetPreviews, ClearingKeepsEveryRevisionAndNothingElse)
{
    PresetPreviews previews;
    fillPreset(previews, "oak");
    fillPreset(previews, "pine");
    forgetPresetPreview(previews, "pine");
    clearPresetPreviews(previews);

    for (const auto& [key, revision] : {std::pair{"oak", 1u}, std::pair{"pine", 2u}}) {
        const PresetPreviewEntry* entry = findPresetPreview(previews, key);
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_FALSE(entry->definition.has_value()) << key;
        EXPECT_FALSE(entry->result.has_value()) << key;
        EXPECT_EQ(entry->texture, 0u) << key;
        EXPECT_EQ(entry->revision, revision) << key;
    }
    EXPECT_TRUE(requestedPresetPreviewTextures(previews).empty());
}

} // namespace
} // namespace kavro_engine
