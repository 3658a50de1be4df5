// Sequence timing: a scene's duration rippling through the auto entries in list order, duration
// modes, the end tick, and seconds turned into ticks at the rounding boundary.

#include "document/sequence_timing.hpp"

#include "document/document_constants.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kavro_engine {
namespace {

constexpr SequenceDurationMode kTimingAuto = SequenceDurationMode::Auto;
constexpr SequenceDurationMode kTimingCustom = SequenceDurationMode::Custom;

// The enabled flag is not named here, so entries start with its default.
// EndTickCountsEnabledPlacedClips counts such entries as enabled and switches the flag off by hand
// where it needs to.
SequenceEntry entry(const char* sceneId, int64_t start, int64_t duration, SequenceDurationMode mode)
{
    return SequenceEntry{.sceneId = sceneId, .startTick = start, .durationTick = duration, .durationMode = mode};
}

Project twoScenes()
{
    // The scenes keep their default duration. Later tests depend on it being 1 s, which is 6000
    // ticks: setting 1.0f next to an auto entry of 6000 ticks reports no change.
    Project project;
    project.scenes.resize(2);
    project.scenes[0].id = "s";
    project.scenes[1].id = "t";
    return project;
}

TEST(SequenceTiming, ResizingAClipMovesTheClipsAfterIt)
{
    Project project = twoScenes();
    project.sequence = {entry("s", 0, 6000, kTimingAuto), entry("t", 6000, 3000, kTimingCustom)};
    // At 6000 ticks per second, 2 s is 12000 ticks, so the auto entry grows by 6000. That
    // difference is added to the next start, 6000 to 12000, while the custom entry keeps its own
    // 3000 ticks, which puts the end at 15000.
    EXPECT_TRUE(setSceneDuration(project, "s", 2.0f));
    EXPECT_EQ(project.scenes[0].duration, 2.0f);
    EXPECT_EQ(project.sequence[0].durationTick, 12000);
    EXPECT_EQ(project.sequence[1].startTick, 12000);
    EXPECT_EQ(project.sequence[1].durationTick, 3000);
    EXPECT_EQ(sequenceEndTick(project), 15000);
}

TEST(SequenceTiming, EntriesWithNegativeStartsAreNeverMoved)
{
    Project project = twoScenes();
    // A start of -1 marks an entry without a place on the timeline, so adding 6000 to it would
    // wrongly place it at 5999. The ripple skips it but does not end there: the third entry still
    // goes from 7000 to 13000.
    project.sequence = {entry("s", 0, 6000, kTimingAuto), entry("t", -1, 3000, kTimingCustom),
                        entry("t", 7000, 3000, kTimingCustom)};
    EXPECT_TRUE(setSceneDuration(project, "s", 2.0f));
    EXPECT_EQ(project.sequence[1].startTick, -1);
    EXPECT_EQ(project.sequence[2].startTick, 13000);
}

TEST(SequenceTiming, TheRippleFollowsListOrderAndStopsAtZero)
{
    Project project = twoScenes();
    // The first entry lies after the resized one on the timeline but before it in the list: it stays.
    project.sequence = {entry("t", 30000, 3000, kTimingCustom), entry("s", 0, 24000, kTimingAuto),
                        entry("t", 6000, 3000, kTimingCustom)};
    // The scene already lasts 1 s, so the change comes from the auto entry alone. It shrinks from
    // 24000 to 6000 ticks, a shift of -18000 for what follows it in the list.
    EXPECT_TRUE(setSceneDuration(project, "s", 1.0f));
    EXPECT_EQ(project.sequence[0].startTick, 30000);
    EXPECT_EQ(project.sequence[1].durationTick, 6000);
    EXPECT_EQ(project.sequence[2].startTick, 0); // 6000 - 18000 is held at 0
}

TEST(SequenceTiming, TwoAutoEntriesOfOneSceneBothMoveWhatFollows)
{
    Project project = twoScenes();
    // The two resized entries add 3000 ticks each, and the shifts accumulate. After the first, the
    // starts are 9000, 15000 and 23000; the second leaves its own start alone and moves the last
    // two to 18000 and 26000.
    project.sequence = {entry("s", 0, 6000, kTimingAuto), entry("s", 6000, 6000, kTimingAuto),
                        entry("t", 12000, 3000, kTimingCustom), entry("s", 20000, -1, kTimingAuto)};
    EXPECT_TRUE(applySceneDurationToSequence(project, "s", 9000));
    EXPECT_EQ(project.sequence[1].startTick, 9000);
    EXPECT_EQ(project.sequence[1].durationTick, 9000);
    EXPECT_EQ(project.sequence[2].startTick, 18000);
    // An entry without a duration receives the ticks after being moved, and moves nothing itself.
    EXPECT_EQ(project.sequence[3].startTick, 26000);
    EXPECT_EQ(project.sequence[3].durationTick, 9000);
    // With the same ticks a second time no entry differs, so the call reports no change and must
    // not shift the starts again.
    EXPECT_FALSE(applySceneDurationToSequence(project, "s", 9000));
}

TEST(SequenceTiming, SceneDurationIsAtLeastATenth)
{
    // NaN compares false with every number, so a plain "less than the minimum" test would let it
    // through. It has to end at the minimum like the values that are too small.
    for (float seconds : {0.05f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        Project project = twoScenes();
        project.sequence = {entry("s", 0, 6000, kTimingAuto), entry("s", 6000, 500, kTimingCustom)};
        EXPECT_TRUE(setSceneDuration(project, "s", seconds)) << seconds;
        EXPECT_EQ(project.scenes[0].duration, 0.1f) << seconds;
        // 0.1 s is 600 ticks, 5400 fewer than before. The custom entry of the same scene keeps its
        // 500 ticks but still moves from 6000 to 600, because its mode protects the length and not
        // the start.
        EXPECT_EQ(project.sequence[0].durationTick, 600) << seconds;
        EXPECT_EQ(project.sequence[1].durationTick, 500) << seconds;
        EXPECT_EQ(project.sequence[1].startTick, 600) << seconds;
    }
}

TEST(SequenceTiming, SameDurationStillRepairsAutoEntries)
{
    Project project = twoScenes();
    project.sequence = {entry("s", 0, 6000, kTimingAuto)};
    EXPECT_FALSE(setSceneDuration(project, "s", 1.0f));
    // Putting the entry out of step by hand shows that an equal scene duration must not end the
    // call early. The result is true although the scene itself keeps its 1 s.
    project.sequence[0].durationTick = 5000;
    EXPECT_TRUE(setSceneDuration(project, "s", 1.0f));
    EXPECT_EQ(project.sequence[0].durationTick, 6000);

    project.scenes[0].duration = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(setSceneDuration(project, "s", 1.0f)); // a stored NaN counts as different
}

TEST(SequenceTiming, SecondsBecomeTicksRoundingHalvesUp)
{
    // 33/32 s is exactly 6187.5 ticks; the float just below it is under the half.
    const float half = 33.0f / 32.0f;
    struct Case {
        float seconds;
        int64_t ticks;
    };
    // One float step below 33/32 is about 0.0007 ticks under the half, enough to round down to
    // 6187. 0.1f is slightly more than a tenth and still has to give 600, so rounding up every
    // fraction would fail here.
    const Case cases[] = {{half, 6188}, {std::nextafter(half, 0.0f), 6187}, {1.0f, 6000}, {0.1f, 600}};
    for (const Case& c : cases) {
        Project project = twoScenes();
        // Starting from -1 means the entry is written in each case, even for 1.0f, where the
        // scene's duration does not change.
        project.sequence = {entry("s", 0, -1, kTimingAuto)};
        setSceneDuration(project, "s", c.seconds);
        EXPECT_EQ(project.sequence[0].durationTick, c.ticks) << c.seconds;
    }
}

TEST(SequenceTiming, UnknownSceneChangesNothingButModesStillFollowTheId)
{
    Project project = twoScenes();
    project.sequence = {entry("gone", 0, 100, kTimingAuto), entry("s", 100, 6000, kTimingAuto)};
    const Project before = project;
    // The auto entry names "gone" too, yet keeps its 100 ticks: without a scene to hold the
    // duration, the call stops before it touches the sequence.
    EXPECT_FALSE(setSceneDuration(project, "gone", 2.0f));
    EXPECT_EQ(project, before);

    // The mode belongs to the entries, which are found by their scene id, so it can be switched
    // even though no scene has that id.
    EXPECT_TRUE(setSequenceDurationMode(project, "gone", kTimingCustom));
    EXPECT_EQ(project.sequence[0].durationMode, kTimingCustom);
    EXPECT_TRUE(setSequenceDurationMode(project, "gone", kTimingAuto));
    EXPECT_EQ(project.sequence[0].durationTick, 100); // no scene: nothing resized
    EXPECT_EQ(project.sequence[1].startTick, 100);
}

TEST(SequenceTiming, DurationModeSwitchesBetweenCustomAndAuto)
{
    Project project = twoScenes();
    // The auto entry holds 9000 ticks while its scene lasts 1 s. Switching to custom must keep
    // that length as it is; the scene's length comes back with the switch to auto.
    project.sequence = {entry("s", 0, 9000, kTimingAuto), entry("t", 9000, 3000, kTimingCustom)};
    EXPECT_TRUE(setSequenceDurationMode(project, "s", kTimingCustom));
    EXPECT_EQ(project.sequence[0].durationTick, 9000);
    EXPECT_FALSE(setSequenceDurationMode(project, "s", kTimingCustom));
    // Legacy is refused as a target mode: the call returns false and the entry stays custom.
    EXPECT_FALSE(setSequenceDurationMode(project, "s", SequenceDurationMode::Legacy));
    EXPECT_EQ(project.sequence[0].durationMode, kTimingCustom);

    // Going back to auto takes the scene's 6000 ticks at once. The entry loses 3000, and the
    // ripple pulls the next start from 9000 to 6000.
    EXPECT_TRUE(setSequenceDurationMode(project, "s", kTimingAuto));
    EXPECT_EQ(project.sequence[0].durationTick, 6000);
    EXPECT_EQ(project.sequence[1].startTick, 6000);
}

TEST(SequenceTiming, EndTickCountsEnabledPlacedClips)
{
    Project project = twoScenes();
    EXPECT_EQ(sequenceEndTick(project), 0);
    project.sequence = {entry("s", 0, 6000, kTimingAuto), entry("t", 50000, 3000, kTimingCustom),
                        entry("t", -1, 90000, kTimingCustom), entry("t", 1000, 0, kTimingCustom)};
    // Once disabled, the entry that would end at 53000 no longer counts. The unplaced one with
    // 90000 ticks does not count either, which leaves 0 + 6000.
    project.sequence[1].enabled = false;
    EXPECT_EQ(sequenceEndTick(project), 6000);
    // The entry at 1000 with no length is still enabled, so a result of 0 shows that a clip needs
    // a positive duration to count.
    project.sequence[0].enabled = false;
    EXPECT_EQ(sequenceEndTick(project), 0);
}

TEST(SequenceTiming, HugeDurationsAreHeldAtTheLongestAndTicksSaturate)
{
    // 1e39 typed into a float field arrives as an infinity.
    for (float seconds : {1e30f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()}) {
        Project project = twoScenes();
        project.sequence = {entry("s", 0, 6000, kTimingAuto), entry("t", 6000, 3000, kTimingCustom)};
        // The limit must be applied before the conversion to ticks. The held duration gives
        // 6'000'000'000 ticks, which needs 64 bits, and the follower then ends 3000 ticks later.
        EXPECT_TRUE(setSceneDuration(project, "s", seconds)) << seconds;
        EXPECT_EQ(project.scenes[0].duration, kMaxEditedSceneDuration) << seconds;
        EXPECT_EQ(project.sequence[0].durationTick, 6'000'000'000) << seconds;
        EXPECT_EQ(project.sequence[1].startTick, 6'000'000'000) << seconds;
        EXPECT_EQ(sequenceEndTick(project), 6'000'003'000) << seconds;
    }
    // The ripple itself stops at the end of the tick range.
    Project project = twoScenes();
    project.sequence = {entry("s", 0, 6000, kTimingAuto), entry("t", 6000, 3000, kTimingCustom)};
    // The shift is the maximum less 6000, so the follower lands exactly on the maximum. Its end
    // would be 3000 beyond that, and since signed overflow is undefined, the sum has to be held at
    // the limit.
    EXPECT_TRUE(applySceneDurationToSequence(project, "s", std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(project.sequence[0].durationTick, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(project.sequence[1].startTick, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(sequenceEndTick(project), std::numeric_limits<int64_t>::max());
}

} // namespace
} // namespace kavro_engine
