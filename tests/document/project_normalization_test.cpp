// Normalisation: legacy transform keys as tracks, the sequence's appended starts, legacy duration
// modes, missing durations and speeds, the schema stamp, and new projects.

#include "document/project_normalization.hpp"
#include "document/project_validation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace kavro_engine {
namespace {

// Legacy stands for an entry whose file named no duration mode. Normalisation has to turn it into
// one of the other two, because validation reports a Legacy mode that is still there.
constexpr SequenceDurationMode kAuto = SequenceDurationMode::Auto;
constexpr SequenceDurationMode kCustom = SequenceDurationMode::Custom;
constexpr SequenceDurationMode kLegacy = SequenceDurationMode::Legacy;

// Scene durations are in seconds while sequence entries count ticks, 6000 to the second, so a
// scene of 2.0 seconds fills 12000 ticks.
Scene sceneOf(const std::string& id, float seconds)
{
    Scene scene;
    scene.id = id;
    scene.duration = seconds;
    return scene;
}

// A start or duration of -1 means unset. The enabled flag, in point and speed keep the record's
// defaults, and a test that needs other values sets them on the finished entry.
SequenceEntry entry(const std::string& sceneId, int64_t start, int64_t duration, SequenceDurationMode mode)
{
    return SequenceEntry{.sceneId = sceneId, .startTick = start, .durationTick = duration, .durationMode = mode};
}

// One number feeds the three parts of the transform differently: x = 2 gives position (2, 0, 0),
// rotation (0, 0.2, 0) and scale (2, 2, 1). A track filled from the wrong part therefore shows up
// in its values.
TransformKeyframe legacyKey(float time, float x, const std::string& easing)
{
    TransformKeyframe key;
    key.time = time;
    key.value.position = {x, 0.0f, 0.0f};
    key.value.rotation = {0.0f, x * 0.1f, 0.0f};
    key.value.scale = {x, x, 1.0f};
    key.easing = keyframeInterpolationFromName(easing);
    return key;
}

// An unset start takes the end reached so far: the first entry covers 0 to 12000, the second 12000
// to 15000, and the last begins at 15000. The entry for the unknown scene has no length to add, so
// it leaves that end where it was.
TEST(ProjectNormalization, AppendsEntriesAfterTheRunningEnd)
{
    Project project;
    project.scenes = {sceneOf("a", 2.0f), sceneOf("b", 1.0f)};
    project.sequence = {entry("a", -1, -1, kAuto), entry("b", -1, 3000, kCustom), entry("gone", -1, -1, kAuto),
                        entry("a", -1, -1, kAuto)};
    project.sequence[1].enabled = false; // disabled entries still count towards the end
    normalizeProject(project);
    EXPECT_EQ(project.sequence[0].startTick, 0);
    EXPECT_EQ(project.sequence[0].durationTick, 12000);
    EXPECT_EQ(project.sequence[1].startTick, 12000);
    // The custom length wins over the scene's own 6000 ticks, and the next appended start builds
    // on it.
    EXPECT_EQ(project.sequence[1].durationTick, 3000);
    EXPECT_EQ(project.sequence[2], entry("gone", -1, -1, kAuto)); // untouched
    EXPECT_EQ(project.sequence[3].startTick, 15000);
}

TEST(ProjectNormalization, ResolvesLegacyModesMissingDurationsAndSpeeds)
{
    struct Case {
        SequenceEntry in;
        SequenceDurationMode mode;
        int64_t durationTick;
    };
    // The scene lasts 6000 ticks. A legacy entry of just that length becomes Auto and one of 9000
    // becomes Custom, while 0 or -1 counts as missing and gives Auto. A Custom entry without a
    // length keeps its mode but borrows the scene's 6000, and an Auto entry has its stored 9000
    // replaced.
    const Case cases[] = {
        {entry("a", 0, 6000, kLegacy), kAuto, 6000}, {entry("a", 0, 9000, kLegacy), kCustom, 9000},
        {entry("a", 0, 0, kLegacy), kAuto, 6000},    {entry("a", 0, -1, kLegacy), kAuto, 6000},
        {entry("a", 0, 0, kCustom), kCustom, 6000},  {entry("a", 0, 9000, kAuto), kAuto, 6000},
    };
    for (const Case& c : cases) {
        Project project;
        project.scenes = {sceneOf("a", 1.0f)};
        project.sequence = {c.in};
        normalizeProject(project);
        EXPECT_EQ(project.sequence[0].durationMode, c.mode) << c.in.durationTick;
        EXPECT_EQ(project.sequence[0].durationTick, c.durationTick) << c.in.durationTick;
    }

    Project project;
    project.scenes = {sceneOf("a", 1.0f)};
    project.sequence = {entry("a", 0, 6000, kAuto), entry("a", 0, 6000, kAuto)};
    // Zero and negative speeds both become 1, so -2 is not read as a speed of 2. A negative in
    // point becomes 0; unlike a start tick, it has no meaning as unset.
    project.sequence[0].speed = 0.0f;
    project.sequence[1].speed = -2.0f;
    project.sequence[1].inTick = -7;
    normalizeProject(project);
    EXPECT_EQ(project.sequence[0].speed, 1.0f);
    EXPECT_EQ(project.sequence[1].speed, 1.0f);
    EXPECT_EQ(project.sequence[1].inTick, 0);
}

TEST(ProjectNormalization, LegacyTransformKeysBecomeTracks)
{
    Project project;
    Scene scene = sceneOf("a", 1.0f);
    SceneObject object;
    object.id = "obj";
    object.transformKeyframes = {legacyKey(0.0f, 1.0f, "smooth"), legacyKey(0.5f, 2.0f, "step")};
    scene.objects.push_back(object);
    // This track has no keyframes, yet it still blocks a new rotation track, because the
    // conversion looks at the object id and property and not at the keys.
    TimelineTrack rotation{.id = "track-rotation", .objectId = "obj", .property = AnimatedProperty::Rotation};
    scene.tracks.push_back(rotation);
    project.scenes.push_back(scene);
    normalizeProject(project);

    const std::vector<TimelineTrack>& tracks = project.scenes[0].tracks;
    ASSERT_EQ(tracks.size(), 3u);
    // Existing tracks stay in front and unchanged; the missing ones follow in the order position,
    // scale.
    EXPECT_EQ(tracks[0], rotation);
    EXPECT_EQ(tracks[1].property, AnimatedProperty::Position);
    EXPECT_EQ(tracks[2].property, AnimatedProperty::Scale);
    // Searching backwards from index 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(tracks[1].id.rfind("track-", 0), 0u);
    EXPECT_NE(tracks[1].id, tracks[2].id);
    EXPECT_EQ(tracks[1].objectId, "obj");
    EXPECT_TRUE(tracks[1].enabled);
    ASSERT_EQ(tracks[2].keyframes.size(), 2u);
    const Keyframe& second = tracks[2].keyframes[1];
    // 0.5 seconds times 6000 ticks.
    EXPECT_EQ(second.timeTick, 3000);
    // Scale has three parts, so the fourth component of the value stays 0.
    EXPECT_EQ(second.value, (KeyframeValue{2.0f, 2.0f, 1.0f, 0.0f}));
    // A legacy key has a single easing, which is used on both sides of the new key.
    EXPECT_EQ(second.inInterpolation, KeyframeInterpolation::Step);
    EXPECT_EQ(second.outInterpolation, KeyframeInterpolation::Step);
    EXPECT_EQ(second.inTangent, (KeyframeValue{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(second.tangentMode, TangentMode::Auto);
    // The legacy keys stay on the object after the conversion. That is why a second run must check
    // for existing tracks, or it would add them again.
    EXPECT_EQ(project.scenes[0].objects[0].transformKeyframes, object.transformKeyframes);
    EXPECT_EQ(project.schemaVersion, 11);

    // Running again changes nothing, and leaves the tracks in their storage; a deleted track comes back
    // with a fresh id.
    const Project once = project;
    // Equal contents would not reveal a vector that was rebuilt or reallocated, so the address of
    // its storage is compared too.
    const TimelineTrack* storage = project.scenes[0].tracks.data();
    normalizeProject(project);
    EXPECT_EQ(project, once);
    EXPECT_EQ(project.scenes[0].tracks.data(), storage);
    const std::string removedId = project.scenes[0].tracks[1].id;
    // Index 1 is the position track. Rotation and scale move up to 0 and 1, and the recreated
    // position track is appended at index 2.
    project.scenes[0].tracks.erase(project.scenes[0].tracks.begin() + 1);
    normalizeProject(project);
    ASSERT_EQ(project.scenes[0].tracks.size(), 3u);
    EXPECT_EQ(project.scenes[0].tracks[2].property, AnimatedProperty::Position);
    EXPECT_NE(project.scenes[0].tracks[2].id, removedId);
}

// The tracks that the plain reading of the rule gives: for each object with legacy keys and each of
// position, rotation and scale, a new track unless one of the scene's tracks (those appended so far
// included) already animates that id and property. Tracks are compared by target, property and keys.
std::vector<std::tuple<std::string, AnimatedProperty, std::size_t>> referenceTracks(const Scene& scene)
{
    // The key count stands in for the keys themselves here; their times and values are checked by
    // the other tests.
    std::vector<std::tuple<std::string, AnimatedProperty, std::size_t>> tracks;
    for (const TimelineTrack& track : scene.tracks)
        tracks.emplace_back(track.objectId, track.property, track.keyframes.size());
    for (const SceneObject& object : scene.objects) {
        if (object.transformKeyframes.empty()) continue;
        for (AnimatedProperty property :
             {AnimatedProperty::Position, AnimatedProperty::Rotation, AnimatedProperty::Scale}) {
            // The search covers tracks added earlier in this loop. When two objects share an id,
            // the first one with legacy keys supplies the tracks and the second adds none, even if
            // it has a different number of keys.
            const bool present = std::any_of(tracks.begin(), tracks.end(), [&](const auto& track) {
                return std::get<0>(track) == object.id && std::get<1>(track) == property;
            });
            if (!present) tracks.emplace_back(object.id, property, object.transformKeyframes.size());
        }
    }
    return tracks;
}

// Seeded scenes with repeated object ids, objects without legacy keys, and tracks of other properties
// or of ids that no object has.
TEST(ProjectNormalization, LegacyConversionFollowsThePlainRule)
{
    // The standard fixes the output of this generator for a given seed, and plain remainders are
    // used instead of library distributions, whose results may differ between implementations. The
    // same scenes therefore appear on every platform.
    std::mt19937 random(2718);
    for (int round = 0; round < 40; ++round) {
        Project project;
        Scene scene = sceneOf("a", 2.0f);
        const int objects = static_cast<int>(random() % 30);
        for (int o = 0; o < objects; ++o) {
            SceneObject object;
            // Twelve possible ids for up to 29 objects make repeats common.
            object.id = "object-" + std::to_string(random() % 12);
            const auto keys = random() % 4;
            for (unsigned k = 0; k < keys; ++k)
                object.transformKeyframes.push_back(legacyKey(0.1f * static_cast<float>(k), 1.0f, "linear"));
            scene.objects.push_back(object);
        }
        const int tracks = static_cast<int>(random() % 20);
        for (int t = 0; t < tracks; ++t) {
            TimelineTrack track;
            track.id = "track-" + std::to_string(t);
            // Sixteen ids are possible here against twelve for the objects, so object-12 to
            // object-15 match no object.
            track.objectId = "object-" + std::to_string(random() % 16);
            track.property = static_cast<AnimatedProperty>(random() % 5);
            scene.tracks.push_back(track);
        }
        project.scenes.push_back(scene);
        // The project holds its own copy of the scene, so this local one still shows the state
        // before normalisation, both here and in the comparison below.
        const auto expected = referenceTracks(scene);
        normalizeProject(project);

        const std::vector<TimelineTrack>& result = project.scenes[0].tracks;
        // A difference in size must end the test, because the loop uses one index for both lists.
        ASSERT_EQ(result.size(), expected.size()) << round;
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_EQ(std::make_tuple(result[i].objectId, result[i].property, result[i].keyframes.size()), expected[i])
                << round << " " << i;
            // Tracks that were there before must be equal in full, not just in the three compared
            // fields.
            if (i < scene.tracks.size()) {
                EXPECT_EQ(result[i], scene.tracks[i]);
            }
        }
    }
}

// Old files may store their keys out of time order; the tracks made from them are sorted by time,
// keys at the same time keeping their stored order, so the project passes validation.
TEST(ProjectNormalization, LegacyKeysOutOfOrderBecomeSortedTracks)
{
    // The validation further down needs a format, a project id and a schema version, which
    // createProject fills in.
    Project project = createProject("Legacy order");
    Scene scene = sceneOf("a", 1.0f);
    SceneObject object;
    object.id = "obj";
    // The x values 1 to 4 record the stored order. Sorting by time gives x = 4, 2, 1, 3, where the
    // two keys at 0.5 seconds keep 1 before 3.
    object.transformKeyframes = {legacyKey(0.5f, 1.0f, "linear"), legacyKey(0.25f, 2.0f, "linear"),
                                 legacyKey(0.5f, 3.0f, "linear"), legacyKey(1.0f / 32.0f, 4.0f, "linear")};
    scene.objects.push_back(object);
    project.scenes.push_back(scene);
    normalizeProject(project);

    // The object had no tracks, so the first one made is position, and component 0 of its values
    // is the x passed to legacyKey.
    const std::vector<Keyframe>& keys = project.scenes[0].tracks[0].keyframes;
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].timeTick, 188); // 187.5 ticks rounds up
    EXPECT_EQ(keys[1].timeTick, 1500);
    EXPECT_EQ(keys[2].timeTick, 3000);
    EXPECT_EQ(keys[2].value[0], 1.0f);
    EXPECT_EQ(keys[3].value[0], 3.0f);
    // Keys left in stored order would be reported here as not sorted.
    EXPECT_EQ(validateProject(project), std::vector<std::string>{});
    EXPECT_EQ(project.scenes[0].objects[0].transformKeyframes, object.transformKeyframes); // left as stored
}

TEST(ProjectNormalization, RepairsProfilesAndStampsTheSchema)
{
    Project project;
    // An older version number is replaced by the current one.
    project.schemaVersion = 4;
    // An empty list is refilled with one default profile, whereas the pencil profile below stays
    // in its list and has just its jitter corrected.
    project.settings.progressiveDrawProfiles.clear();
    project.settings.pencilStyleProfiles.front().jitter = 1.0f;
    normalizeProject(project);
    EXPECT_EQ(project.schemaVersion, 11);
    ASSERT_EQ(project.settings.progressiveDrawProfiles.size(), 1u);
    EXPECT_EQ(project.settings.progressiveDrawProfiles[0], ProgressiveDrawProfile{});
    EXPECT_EQ(project.settings.pencilStyleProfiles[0].jitter, 0.03f);
}

TEST(ProjectNormalization, CreateProjectGivesANamedValidProject)
{
    const Project project = createProject("Demo");
    EXPECT_EQ(project.name, "Demo");
    EXPECT_EQ(project.projectId.rfind("project-", 0), 0u);
    // The prefix is followed by 32 characters that differ between calls, so two projects of the
    // same name can be told apart.
    EXPECT_EQ(project.projectId.size(), std::string("project-").size() + 32);
    EXPECT_EQ(project.format, "kavro-demo");
    EXPECT_EQ(project.schemaVersion, 11);
    EXPECT_TRUE(project.scenes.empty());
    EXPECT_FALSE(project.audio.has_value());
    EXPECT_EQ(validateProject(project), std::vector<std::string>{});
    EXPECT_NE(createProject("Demo").projectId, project.projectId);
}

} // namespace
} // namespace kavro_engine
