/*
 * Checks how an object's draw settings are put together from the project's profiles, its asset and
 * its own overrides. The progressive and pencil-style groups resolve separately, each taking all
 * its fields from the last profile in its list that matches the asset. Next to the settings, the
 * result carries a source profile id and name per field, which the tests read by field index. An
 * overridden field keeps the object's value, and applyDrawProfiles then writes the resolved
 * settings back into the object.
 */
#include "animation/draw_profile_resolution.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro_engine {
namespace {

// The fill mode differs from the built-in "stroke", so a test can tell whether a profile was
// applied at all.
ProgressiveDrawProfile progressive(const char* id, std::vector<std::string> kinds, float speed)
{
    ProgressiveDrawProfile profile;
    profile.id = id;
    profile.name = std::string("Profile ") + id;
    profile.assetKinds = std::move(kinds);
    profile.speed = speed;
    profile.fillMode = "after_edges";
    return profile;
}

AssetRecord asset(AssetKind kind, const char* generator = "")
{
    AssetRecord record;
    record.id = "asset-1";
    record.type = kind;
    record.generatorId = generator;
    return record;
}

// Both A and B match the obj asset, and B wins because it is later, although A names the kind
// exactly. Position decides, not how specific the match is. With B gone, A wins for obj, while svg
// falls back to the default profile, the one left that matches it.
TEST(DrawProfileResolution, LastMatchingProfileWinsTheWholeGroup)
{
    Project project;
    project.settings.progressiveDrawProfiles = {progressive("default-progressive-draw", {"all"}, 1.0f),
                                                progressive("A", {"obj"}, 2.0f), progressive("B", {"all"}, 3.0f)};
    SceneObject object;
    const AssetRecord obj = asset(AssetKind::Obj);
    const ResolvedDrawSettings withB = resolveDrawSettings(project, object, &obj);
    EXPECT_EQ(withB.settings.speed, 3.0f);
    for (std::size_t i = 0; i < kFirstPencilStyleField; ++i)
        EXPECT_EQ(withB.sourceProfileId[i], "B");
    // The pencil group resolves on its own: the default pencil-style profile matches "all".
    EXPECT_EQ(withB.sourceProfileId[kFirstPencilStyleField], "default-pencil-style");

    project.settings.progressiveDrawProfiles.pop_back();
    EXPECT_EQ(resolveDrawSettings(project, object, &obj).sourceProfileId[0], "A");
    const AssetRecord svg = asset(AssetKind::Svg);
    EXPECT_EQ(resolveDrawSettings(project, object, &svg).sourceProfileId[0], "default-progressive-draw");
}

// A sound asset matches no profile, not even "all", so it gets built-in values and empty sources.
// An object without an asset does take the "all" profile, hence speed 5. Mode and path order come
// from the object in the sound case.
TEST(DrawProfileResolution, AssetsOutsideProfilesAndObjectsWithoutAssets)
{
    Project project;
    project.settings.progressiveDrawProfiles = {progressive("P", {"all"}, 5.0f)};
    SceneObject object;
    object.draw.mode = drawModeFromName("instant");
    object.draw.pathOrder = "longest_first";

    const AssetRecord wav = asset(AssetKind::Wav);
    const ResolvedDrawSettings sound = resolveDrawSettings(project, object, &wav);
    EXPECT_EQ(sound.settings.speed, 1.0f);
    EXPECT_EQ(sound.settings.fillMode, "stroke");
    for (const std::string& source : sound.sourceProfileId)
        EXPECT_EQ(source, "");
    EXPECT_EQ(drawModeName(sound.settings.mode), "instant");
    EXPECT_EQ(sound.settings.pathOrder, "longest_first");

    const ResolvedDrawSettings none = resolveDrawSettings(project, object, nullptr);
    EXPECT_EQ(none.settings.speed, 5.0f);
    // Index 11 lies in the pencil group, so its source is the default pencil-style profile and not
    // "P".
    EXPECT_EQ(none.sourceProfileId[11], "default-pencil-style");
    EXPECT_EQ(none.sourceProfileName[11], "Default");

    // With both lists empty the built-in defaults stand in and still report their ids and names,
    // unlike the sound asset above, whose sources are empty.
    project.settings.progressiveDrawProfiles.clear();
    project.settings.pencilStyleProfiles.clear();
    const ResolvedDrawSettings builtIn = resolveDrawSettings(project, object, nullptr);
    EXPECT_EQ(builtIn.sourceProfileId[0], "default-progressive-draw");
    EXPECT_EQ(builtIn.sourceProfileName[9], "Default");
    EXPECT_EQ(builtIn.settings.strokeWidth, 0.004f);
}

// Keys are compared whole: "procedural" matches just a procedural asset without a generator id,
// not "procedural:tree". A depth sequence stays outside the profiles even with "all".
TEST(DrawProfileResolution, ProfileKeysAndMatching)
{
    const AssetRecord tree = asset(AssetKind::Procedural, "tree");
    const AssetRecord plain = asset(AssetKind::Procedural);
    EXPECT_EQ(assetProfileKey(tree), "procedural:tree");
    EXPECT_EQ(assetProfileKey(plain), "procedural");
    EXPECT_TRUE(profileMatchesAsset(std::vector<std::string>{"procedural:tree"}, tree));
    EXPECT_TRUE(profileMatchesAsset(std::vector<std::string>{"all"}, tree));
    EXPECT_FALSE(profileMatchesAsset(std::vector<std::string>{"procedural"}, tree));
    EXPECT_TRUE(profileMatchesAsset(std::vector<std::string>{"procedural"}, plain));
    EXPECT_FALSE(profileMatchesAsset(std::vector<std::string>{}, plain));
    EXPECT_FALSE(profileMatchesAsset(std::vector<std::string>{"all"}, asset(AssetKind::DepthSequence)));
}

// An override protects the value but not the source: opacity stays 0.3 while its source still
// names the svg profile that would have supplied it.
TEST(DrawProfileResolution, OverridesKeepTheObjectsValueAndTheSource)
{
    Project project;
    PencilStyleProfile svgOnly;
    svgOnly.id = "svg-pencil";
    svgOnly.assetKinds = {"svg"};
    project.settings.pencilStyleProfiles = {svgOnly};
    SceneObject object;
    object.draw.opacity = 0.3f;
    object.draw.speed = 9.0f;
    setDrawOverride(object, DrawSettingField::Opacity, true);

    const AssetRecord svg = asset(AssetKind::Svg);
    const ResolvedDrawSettings resolved = resolveDrawSettings(project, object, &svg);
    EXPECT_EQ(resolved.settings.opacity, 0.3f);
    EXPECT_EQ(resolved.sourceProfileId[11], "svg-pencil");

    // The obj asset matches no pencil profile: the pencil group keeps the built-in values.
    const AssetRecord obj = asset(AssetKind::Obj);
    const ResolvedDrawSettings objResolved = resolveDrawSettings(project, object, &obj);
    EXPECT_EQ(objResolved.settings.strokeWidth, 0.004f);
    EXPECT_EQ(objResolved.sourceProfileId[9], "");

    // Speed has no override, so the object's 9 gives way to the resolved 1, while the overridden
    // opacity survives the write.
    applyDrawProfiles(object, resolved.settings);
    EXPECT_EQ(object.draw.opacity, 0.3f);
    EXPECT_EQ(object.draw.speed, 1.0f);
}

} // namespace
} // namespace kavro_engine
