// The draw-profile section's edits without a GUI: asset-type options and summaries, the asset-type
// toggle, the header buttons' moves and removal, "+ Add profile", and the name buffer's cut.

#include "animation/draw_profile_editing.hpp"

#include "animation/animation_constants.hpp"
#include "document/draw_profile_upkeep.hpp"
#include "document/text_utils.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace kavro_engine {
namespace {

using Strings = std::vector<std::string>;

// The id is built before generatorId is moved from; swapping those steps would lose the text.
// Equal generator ids give equal asset ids.
AssetRecord proceduralAsset(std::string generatorId)
{
    AssetRecord asset;
    asset.id = "asset-" + generatorId;
    asset.type = AssetKind::Procedural;
    asset.generatorId = std::move(generatorId);
    return asset;
}

Strings keys(const std::vector<AssetKindOption>& options)
{
    Strings result;
    for (const AssetKindOption& option : options)
        result.push_back(option.key);
    return result;
}

// The default profile and profiles "A", "B", ... as normalisation leaves them.
std::vector<ProgressiveDrawProfile> profilesNamed(std::initializer_list<const char*> names)
{
    // Slot 0 is a default-constructed profile, which the tests below expect to be called
    // "Default". The named ones follow from index 1, so "A" is at 1 and "B" at 2.
    std::vector<ProgressiveDrawProfile> profiles(1);
    for (const char* name : names) {
        ProgressiveDrawProfile profile;
        profile.id = std::string("id-") + name;
        profile.name = name;
        profile.assetKinds = {"obj"};
        profiles.push_back(profile);
    }
    return profiles;
}

Strings names(const std::vector<ProgressiveDrawProfile>& profiles)
{
    Strings result;
    for (const ProgressiveDrawProfile& profile : profiles)
        result.push_back(profile.name);
    return result;
}

// Six fixed keys come first, text among them, and generator ids follow in the order the assets
// first mention them. The second "oak" and the empty generator id add no option, so five assets
// yield just "tree" and "oak".
TEST(AssetKindOptions, FixedSevenThenNewGeneratorIdsInAssetOrder)
{
    Project project;
    AssetRecord obj;
    obj.type = AssetKind::Obj;
    obj.generatorId = "pine"; // not procedural: no option
    project.assets = {proceduralAsset("tree"), proceduralAsset("oak"), obj, proceduralAsset("oak"),
                      proceduralAsset("")};
    const std::vector<AssetKindOption> options = buildAssetKindOptions(project);
    EXPECT_EQ(keys(options),
              (Strings{"all", "obj", "gltf", "svg", "raster", "procedural:text", "procedural:tree", "procedural:oak"}));
    EXPECT_EQ(options[4].label, "PNG / JPG");
    EXPECT_EQ(options[2].label, "glTF");
    EXPECT_EQ(options.back().label, "oak");
}

// Labels are listed in option order, whatever order the kinds were stored in: {"svg", "obj"} reads
// "OBJ, SVG". "all" hides the rest, and a bare "procedural" matches no option, so it reads "None"
// like an empty list.
TEST(AssetKindOptions, SummaryFollowsOptionOrder)
{
    Project project;
    project.assets = {proceduralAsset("oak")};
    const std::vector<AssetKindOption> options = buildAssetKindOptions(project);
    struct Case {
        Strings kinds;
        const char* summary;
    };
    const Case cases[] = {
        {{"svg", "obj"}, "OBJ, SVG"},
        {{"all", "obj"}, "All"},
        {{"procedural:text"}, "Text"},
        {{"procedural"}, "None"},
        {{}, "None"},
        {{"procedural:oak", "raster", "gltf"}, "glTF, PNG / JPG, oak"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assetKindsSummary(c.kinds, options), c.summary) << c.summary;
}

// "all" excludes the specific kinds: picking it replaces the list, and picking another kind drops
// every "all" entry first, so {"obj", "all", "all"} with "svg" gives {"obj", "svg"}. The list must
// not become empty, since a profile without kinds matches no asset.
TEST(AssetKindToggle, AllReplacesOthersLastKindStays)
{
    struct Case {
        Strings before;
        const char* key;
        Strings after;
    };
    const Case cases[] = {
        {{"all"}, "procedural:text", {"procedural:text"}},
        {{"obj", "svg"}, "all", {"all"}},
        {{"obj", "svg"}, "svg", {"obj"}},
        {{"svg", "obj"}, "svg", {"obj"}},
        {{"obj"}, "obj", {"obj"}}, // the last kind cannot be deselected
        {{"obj"}, "gltf", {"obj", "gltf"}},
        {{"obj", "all", "all"}, "svg", {"obj", "svg"}},
        {{"obj", "obj"}, "obj", {"obj"}}, // only the first entry goes
    };
    for (const Case& c : cases) {
        // A copy, because the toggle edits its list in place and the case table is const.
        Strings kinds = c.before;
        toggleAssetKind(kinds, c.key);
        EXPECT_EQ(kinds, c.after) << c.key;
    }
}

// Index 0 is the default profile and stays put: moving index 1 up or removing index 0 changes
// nothing. Moving the last entry, index 3, down is refused as well. The return value must be true
// just when the list changed.
TEST(ProfileListEdits, MovesSwapWithinNonDefaultPositions)
{
    struct Case {
        const char* button;
        int index;
        Strings after;
        bool changed;
    };
    const Case cases[] = {
        {"^", 1, {"Default", "A", "B", "C"}, false}, {"v", 3, {"Default", "A", "B", "C"}, false},
        {"^", 2, {"Default", "B", "A", "C"}, true},  {"v", 1, {"Default", "B", "A", "C"}, true},
        {"x", 2, {"Default", "A", "C"}, true},       {"x", 0, {"Default", "A", "B", "C"}, false},
    };
    for (const Case& c : cases) {
        std::vector<ProgressiveDrawProfile> profiles = profilesNamed({"A", "B", "C"});
        ProfileListRequests requests;
        const std::string button = c.button;
        if (button == "^") requestProfileMoveUp(requests, c.index);
        // The move down takes the list size to find its lower end; here it is 4, the default plus
        // three names.
        if (button == "v") requestProfileMoveDown(requests, c.index, static_cast<int>(profiles.size()));
        if (button == "x") requestProfileRemoval(requests, c.index);
        EXPECT_EQ(applyProfileListRequests(profiles, requests), c.changed) << button << c.index;
        EXPECT_EQ(names(profiles), c.after) << button << c.index;
    }
}

// Requests are only recorded while the buttons are handled and take effect together afterwards.
// The order shows in the result: the move gives B, A, C and removing index 1 then takes B, leaving
// A, C. Removing first would take A and then swap the other two into C, B.
TEST(ProfileListEdits, MoveAppliesBeforeRemovalAndLaterRequestsWin)
{
    std::vector<ProgressiveDrawProfile> profiles = profilesNamed({"A", "B", "C"});
    ProfileListRequests requests;
    requestProfileMoveUp(requests, 2);      // replaced by the next move
    requestProfileMoveDown(requests, 1, 4); // A <-> B
    // Overwritten by the next removal; if it counted, C would be missing from the result.
    requestProfileRemoval(requests, 3);
    requestProfileRemoval(requests, 1); // removes B, now at 1
    EXPECT_TRUE(applyProfileListRequests(profiles, requests));
    EXPECT_EQ(names(profiles), (Strings{"Default", "A", "C"}));
}

// The number is the new entry's index with the default as 0: three entries before the append give
// "Profile 3". One function serves both the pencil and the progressive lists, with the id prefix
// passed in.
TEST(ProfileListEdits, AddProfileAppendsNumberedObjProfile)
{
    std::vector<PencilStyleProfile> profiles(3);
    profiles[1].id = "p1";
    profiles[2].id = "p2";
    appendDrawProfile(profiles, "pencil-profile");
    ASSERT_EQ(profiles.size(), 4u);
    const PencilStyleProfile& added = profiles.back();
    EXPECT_EQ(added.name, "Profile 3");
    EXPECT_EQ(added.assetKinds, Strings{"obj"});
    // The prefix alone is checked, as the rest of the id is generated.
    EXPECT_TRUE(added.id.starts_with("pencil-profile-")) << added.id;
    EXPECT_EQ(added.strokeWidth, PencilStyleProfile{}.strokeWidth);

    std::vector<ProgressiveDrawProfile> progressive = profilesNamed({"A", "B"});
    appendDrawProfile(progressive, "progressive-profile");
    EXPECT_EQ(progressive.back().name, "Profile 3");
    EXPECT_NE(progressive.back().id, progressive[0].id);
}

// Normalisation numbers a nameless profile by its index, the same count appendDrawProfile follows,
// so the cleared entry at index 2 becomes "Profile 2".
TEST(ProfileListEdits, ClearedNameBecomesNumberedInNormalisation)
{
    ProjectSettings settings;
    settings.progressiveDrawProfiles = profilesNamed({"A", "B"});
    settings.progressiveDrawProfiles[2].name.clear();
    normalizeDrawProfiles(settings);
    EXPECT_EQ(settings.progressiveDrawProfiles[2].name, "Profile 2");
}

// Every character here takes two bytes, so a whole-character cut has an even length. One byte more
// than 126 would leave a lone lead byte at the end, which isValidUtf8 would reject.
TEST(ProfileNameBuffer, LongNameIsCutAtAWholeCharacter)
{
    std::string name;
    for (int i = 0; i < 150; ++i)
        name += "\xC3\xA4"; // 300 bytes of two-byte characters
    std::array<char, kProfileNameBufferBytes> buffer{};
    fillNameBuffer(buffer, name);
    EXPECT_EQ(std::strlen(buffer.data()), 126u);
    EXPECT_TRUE(isValidUtf8(buffer.data()));
}

} // namespace
} // namespace kavro_engine
