// Draw-profile upkeep: the default profile at the front of each list, unique ids, names and kinds of
// the other profiles, value ranges, and the upgrade of old per-object draw values to overrides.

#include "document/draw_profile_upkeep.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro_engine {
namespace {

using Strings = std::vector<std::string>;

// Fields other than these three keep their defaults, so a test sees only the changes it asks for.
ProgressiveDrawProfile progressiveProfile(const std::string& id, const std::string& name, Strings kinds)
{
    ProgressiveDrawProfile profile;
    profile.id = id;
    profile.name = name;
    profile.assetKinds = std::move(kinds);
    return profile;
}

PencilStyleProfile pencilProfile(const std::string& id, const std::string& name, Strings kinds)
{
    PencilStyleProfile profile;
    profile.id = id;
    profile.name = name;
    profile.assetKinds = std::move(kinds);
    return profile;
}

// The default is found by its id wherever it stands, and it is moved, not copied, so the list
// keeps its size. Its name and kinds are reset to "Default" and "all", while its other values,
// such as the speed of 2, stay the user's.
TEST(DrawProfileUpkeep, MovesAFoundDefaultToTheFrontWithItsValues)
{
    ProjectSettings settings;
    ProgressiveDrawProfile mine = progressiveProfile("default-progressive-draw", "Mine", {"obj"});
    mine.speed = 2.0f;
    settings.progressiveDrawProfiles = {progressiveProfile("progressive-profile-soft", "Soft", {"svg"}), mine};
    normalizeDrawProfiles(settings);

    ASSERT_EQ(settings.progressiveDrawProfiles.size(), 2u);
    // The reference is taken only after the call, because the call reorders the list.
    const ProgressiveDrawProfile& first = settings.progressiveDrawProfiles[0];
    EXPECT_EQ(first.id, "default-progressive-draw");
    EXPECT_EQ(first.name, "Default");
    EXPECT_EQ(first.assetKinds, Strings{"all"});
    EXPECT_EQ(first.speed, 2.0f);
    EXPECT_EQ(settings.progressiveDrawProfiles[1].id, "progressive-profile-soft");
    EXPECT_EQ(settings.progressiveDrawProfiles[1].name, "Soft");
}

// The list is cleared first because fresh settings already hold one profile, which other tests
// here reach with front().
TEST(DrawProfileUpkeep, AnEmptyListGainsTheBuiltInDefault)
{
    ProjectSettings settings;
    settings.pencilStyleProfiles.clear();
    normalizeDrawProfiles(settings);
    ASSERT_EQ(settings.pencilStyleProfiles.size(), 1u);
    // Comparing with a default-constructed profile would still pass if the defaults themselves
    // changed, so the id and three values are also spelled out.
    EXPECT_EQ(settings.pencilStyleProfiles[0], PencilStyleProfile{});
    EXPECT_EQ(settings.pencilStyleProfiles[0].id, "default-pencil-style");
    EXPECT_EQ(settings.pencilStyleProfiles[0].strokeWidth, 0.004f);
    EXPECT_EQ(settings.pencilStyleProfiles[0].jitter, 0.002f);
    EXPECT_EQ(settings.pencilStyleProfiles[0].opacity, 1.0f);
}

// The arguments are the list, the default's id and the prefix for newly made ids. No profile is
// dropped: a clash of ids is solved by renaming the later profile.
TEST(DrawProfileUpkeep, GivesOtherProfilesUniqueIdsNamesAndTidyKinds)
{
    // The third entry is the first with the default id, so it moves to the front. The others keep
    // their order behind it: the unnamed one goes to index 1, "Copy" to 2, "No id" to 3 and
    // "Second twin" to 4.
    std::vector<PencilStyleProfile> profiles = {
        pencilProfile("pencil-profile-a", "", {"svg", "obj", "svg"}), // no default yet: this one becomes second
        pencilProfile("pencil-profile-a", "Copy", {}),
        pencilProfile("default-pencil-style", "Default twin", {"obj", "all"}),
        pencilProfile("", "No id", {"gltf"}),
        pencilProfile("default-pencil-style", "Second twin", {"svg"}),
    };
    ensureDefaultDrawProfiles(profiles, "default-pencil-style", "pencil-profile");

    // The first "default-pencil-style" profile became the default; the second carries a new id.
    ASSERT_EQ(profiles.size(), 5u);
    EXPECT_EQ(profiles[0].id, "default-pencil-style");
    // The twin came in with "obj" and "all"; as the default it is left with "all" alone.
    EXPECT_EQ(profiles[0].assetKinds, Strings{"all"});
    EXPECT_EQ(profiles[1].id, "pencil-profile-a");
    // An empty name is filled in, here as "Profile 1" for the profile that ends up at index 1.
    EXPECT_EQ(profiles[1].name, "Profile 1");
    // The kinds "svg", "obj", "svg" lose their duplicate and come out in a settled order, "obj"
    // before "svg".
    EXPECT_EQ(profiles[1].assetKinds, (Strings{"obj", "svg"}));
    // The first holder of an id keeps it, since objects may refer to it, and the second gets a new
    // one. Only the prefix of a new id is checked, not the part behind it.
    EXPECT_NE(profiles[2].id, "pencil-profile-a");
    EXPECT_EQ(profiles[2].id.rfind("pencil-profile-", 0), 0u);
    // An empty list of kinds becomes "obj".
    EXPECT_EQ(profiles[2].assetKinds, Strings{"obj"});
    EXPECT_EQ(profiles[3].id.rfind("pencil-profile-", 0), 0u);
    EXPECT_EQ(profiles[3].name, "No id");
    EXPECT_EQ(profiles[4].name, "Second twin");
    EXPECT_EQ(profiles[4].id.rfind("pencil-profile-", 0), 0u);
    // Both of these profiles got new ids in the same call, so the new ids must also differ from
    // each other.
    EXPECT_NE(profiles[4].id, profiles[3].id);

    // In a profile other than the default, "all" swallows the kinds beside it.
    std::vector<PencilStyleProfile> withAll = {PencilStyleProfile{}, pencilProfile("p", "P", {"obj", "all"})};
    ensureDefaultDrawProfiles(withAll, "default-pencil-style", "pencil-profile");
    EXPECT_EQ(withAll[1].assetKinds, Strings{"all"});
}

// Out-of-range numbers are moved to the nearest limit, and values already in range must come
// through unchanged.
TEST(DrawProfileUpkeep, KeepsValuesInRange)
{
    ProjectSettings settings;
    // This reference is good only until the push_back further down, which may move the list's
    // storage. Writes through it have to come before that call, and the checks take a new
    // reference.
    ProgressiveDrawProfile& progressive = settings.progressiveDrawProfiles.front();
    progressive.fillMode = "Stroke";
    progressive.textFillColor = {1.5f, -0.2f, 0.5f, 0.3f};
    progressive.fillDuration = 0.0f;
    progressive.fillDelay = -2.0f;
    progressive.modelFillOpacity = 3.0f;
    progressive.start = -1.0f;
    progressive.duration = 0.0f;
    progressive.speed = -4.0f;
    progressive.enableOutlineMaterials = true;
    // This profile is the control: "after_edges" is a known mode and 0.02 lies above the lower
    // limit of 0.01, so both must stay.
    ProgressiveDrawProfile kept = progressiveProfile("p", "P", {"obj"});
    kept.fillMode = "after_edges";
    kept.fillDuration = 0.02f;
    settings.progressiveDrawProfiles.push_back(kept);
    settings.pencilStyleProfiles.front().strokeWidth = 0.1f;
    settings.pencilStyleProfiles.front().jitter = -1.0f;
    settings.pencilStyleProfiles.front().opacity = 2.0f;
    PencilStyleProfile thin = pencilProfile("q", "Q", {"obj"});
    thin.strokeWidth = 0.0f;
    settings.pencilStyleProfiles.push_back(thin);
    normalizeDrawProfiles(settings);

    const ProgressiveDrawProfile& repaired = settings.progressiveDrawProfiles[0];
    // The mode's spelling has to match exactly to count as known; "Stroke" does not stay as it is
    // but ends as "stroke".
    EXPECT_EQ(repaired.fillMode, "stroke");
    EXPECT_EQ(repaired.textFillColor.r, 1.0f);
    EXPECT_EQ(repaired.textFillColor.g, 0.0f);
    EXPECT_EQ(repaired.textFillColor.b, 0.5f);
    // Alpha is not clamped like the other channels: 0.3 is within range and still becomes 1. Red
    // goes from 1.5 to 1 and green from -0.2 to 0.
    EXPECT_EQ(repaired.textFillColor.a, 1.0f);
    // Durations and speed stop at 0.01 and not at 0, so they stay positive, while start and delay
    // may be 0.
    EXPECT_EQ(repaired.fillDuration, 0.01f);
    EXPECT_EQ(repaired.fillDelay, 0.0f);
    EXPECT_EQ(repaired.modelFillOpacity, 1.0f);
    EXPECT_EQ(repaired.start, 0.0f);
    EXPECT_EQ(repaired.duration, 0.01f);
    EXPECT_EQ(repaired.speed, 0.01f);
    EXPECT_TRUE(repaired.enableOutlineMaterials);
    EXPECT_EQ(settings.progressiveDrawProfiles[1].fillMode, "after_edges");
    EXPECT_EQ(settings.progressiveDrawProfiles[1].fillDuration, 0.02f);
    // The stroke width has limits on both sides: 0.1 comes down to 0.02, and the second profile's
    // 0 goes up to 0.0005.
    EXPECT_EQ(settings.pencilStyleProfiles[0].strokeWidth, 0.02f);
    EXPECT_EQ(settings.pencilStyleProfiles[0].jitter, 0.0f);
    EXPECT_EQ(settings.pencilStyleProfiles[0].opacity, 1.0f);
    EXPECT_EQ(settings.pencilStyleProfiles[1].strokeWidth, 0.0005f);
}

TEST(DrawProfileUpkeep, DifferenceAboveOneMillionthIsAChange)
{
    // The gap here is about 0.0000005, half the tolerance, so it passes as equal. The next pair
    // differs by 0.002 and counts as a change.
    EXPECT_FALSE(floatDiffers(0.5f, 0.5000005f));
    EXPECT_TRUE(floatDiffers(0.5f, 0.502f));
    EXPECT_FALSE(colorDiffers({0.42f, 0.38f, 0.32f, 1.0f}, {0.42f, 0.38f, 0.32f, 1.0f}));
    // One channel is enough to make colours differ, and alpha counts as one.
    EXPECT_TRUE(colorDiffers({0.42f, 0.38f, 0.32f, 1.0f}, {0.42f, 0.38f, 0.32f, 0.9f}));
}

// The draw values stay at their defaults, so the migration finds nothing to override unless a test
// changes something.
SceneObject objectWithId(const std::string& id)
{
    SceneObject object;
    object.id = id;
    return object;
}

// Overrides already present stay in front, and newly found ones follow in field order.
TEST(DrawProfileUpkeep, MigrationOverridesEveryChangedDrawValueInFieldOrder)
{
    Project project;
    Scene scene;
    SceneObject changed = objectWithId("changed");
    // The speed is listed already and also changed below, so the result must hold it once, still
    // in first place.
    changed.drawOverrides = {"speed"};
    DrawSettings& draw = changed.draw;
    draw.fillMode = "after_edges";
    draw.enableOutlineMaterials = true;
    draw.fillDelay = 0.1f;
    draw.fillDuration = 0.502f;
    draw.modelFillOpacity = 0.5f;
    // One changed channel marks the whole colour as overridden; there is no override for a single
    // channel.
    draw.textFillColor.b = 0.9f;
    draw.start = 1.0f;
    draw.duration = 2.0f;
    draw.speed = 2.0f;
    draw.strokeWidth = 0.01f;
    draw.jitter = 0.0f;
    draw.opacity = 0.5f;
    draw.pathOrder = "reversed"; // not a profile field
    scene.objects.push_back(changed);
    // This object is the control: its fill duration is off by less than the tolerance, so it must
    // gain no override.
    SceneObject nearlyDefault = objectWithId("nearly-default");
    nearlyDefault.draw.fillDuration = 0.5000005f;
    scene.objects.push_back(nearlyDefault);
    project.scenes.push_back(scene);

    // The copy shows that the migration only adds to the list of overrides and leaves the draw
    // values as they were.
    const Project before = project;
    migrateLegacyDrawOverrides(project);
    EXPECT_EQ(
        project.scenes[0].objects[0].drawOverrides,
        (Strings{"speed", "fill_mode", "enable_outline_materials", "fill_delay", "fill_duration", "model_fill_opacity",
                 "text_fill_color", "start", "duration", "stroke_width", "jitter", "opacity"}));
    EXPECT_EQ(project.scenes[0].objects[0].draw, before.scenes[0].objects[0].draw);
    EXPECT_EQ(project.scenes[0].objects[1].drawOverrides, Strings{});
}

// These objects keep their default draw values, so the overrides come from the tracks alone.
// Without them an animated field would not be marked as the object's own.
TEST(DrawProfileUpkeep, MigrationOverridesFieldsThatKeyframedTracksAnimate)
{
    Project project;
    Scene scene;
    // Two objects share the id "a" on purpose, to fix which of them a track speaks for.
    scene.objects = {objectWithId("a"), objectWithId("a"), objectWithId("b")};
    const Keyframe key;
    // What counts is that a track has keyframes, not that it is enabled: t1 is disabled and still
    // gives "opacity", while t2 has no keys and gives nothing. Position in t3 is no draw field.
    // The two keys of t4 give one entry, and t5 names no object in the scene and is passed over.
    scene.tracks = {
        TimelineTrack{
            .id = "t1", .objectId = "a", .property = AnimatedProperty::Opacity, .enabled = false, .keyframes = {key}},
        TimelineTrack{.id = "t2", .objectId = "a", .property = AnimatedProperty::FillDuration, .keyframes = {}},
        TimelineTrack{.id = "t3", .objectId = "b", .property = AnimatedProperty::Position, .keyframes = {key}},
        TimelineTrack{.id = "t4", .objectId = "b", .property = AnimatedProperty::FillDelay, .keyframes = {key, key}},
        TimelineTrack{.id = "t5", .objectId = "nobody", .property = AnimatedProperty::Opacity, .keyframes = {key}},
    };
    project.scenes.push_back(scene);
    migrateLegacyDrawOverrides(project);
    const std::vector<SceneObject>& objects = project.scenes[0].objects;
    EXPECT_EQ(objects[0].drawOverrides, Strings{"opacity"});
    EXPECT_EQ(objects[1].drawOverrides, Strings{}); // only the first object with the id
    EXPECT_EQ(objects[2].drawOverrides, Strings{"fill_delay"});
}

} // namespace
} // namespace kavro_engine
