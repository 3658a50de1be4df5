// Timeline arithmetic, evaluation at the playhead and playback in both modes.

#include "editor/core/timeline_math.hpp"
#include "editor/core/runtime_fixture.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::makeEntry;
using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

// Checks the tick arithmetic first, then a runtime that evaluates, plays, steps, jumps and
// scrolls. The playhead is a project tick, 6000 to the second; evaluating there selects the scene
// shown, sets its local time and writes animated values into it. Editor playback advances by the
// fixture's frame delta and loops, while playback mode follows the fixture's clock and ends with a
// close request. The view tests move only the scroll and zoom, which are kept apart from the
// playhead. Tests set the state fields directly and then call one operation, so the order of those
// assignments before a call matters.
TEST(Timeline, FrameTicksAndSnapping)
{
    struct FrameCase {
        int32_t fps;
        int64_t ticks;
    };
    // 6000 / fps as a whole number: 7 fps gives 857. Rates of 0 and below count as 1 fps, and very
    // high rates stop at 1 tick, so the result can be used as a divisor.
    const FrameCase frames[] = {{24, 250}, {25, 240}, {60, 100}, {7, 857}, {0, 6000}, {-5, 6000}, {9000, 1}};
    for (const FrameCase& c : frames)
        EXPECT_EQ(projectFrameTicks(c.fps), c.ticks) << c.fps;

    // Halves round upward, ticks below 0 clamp first, and snapping off only clamps.
    struct SnapCase {
        int64_t tick;
        int64_t frame;
        bool snap;
        int64_t result;
    };
    // With a 240-tick frame, 119 is just under half and goes to 0, while 120 goes up to 240.
    const SnapCase snaps[] = {{149, 100, true, 100},  {150, 100, true, 200}, {124, 250, true, 0},
                              {125, 250, true, 250},  {-20, 100, true, 0},   {-20, 100, false, 0},
                              {149, 100, false, 149}, {119, 240, true, 0},   {120, 240, true, 240}};
    for (const SnapCase& c : snaps)
        EXPECT_EQ(snapTickToFrame(c.tick, c.frame, c.snap), c.result) << c.tick << " / " << c.frame;
}

TEST(Timeline, SnapTickFollowsSwitchAndBypass)
{
    RuntimeFixture fixture;
    fixture.project().settings.fps = 60;
    // 60 fps gives 100-tick frames, so 149 snaps to 100. The second argument bypasses snapping for
    // a single call, while the timeline's snap switch turns it off for all of them.
    EXPECT_EQ(fixture->snapTick(149, false), 100);
    EXPECT_EQ(fixture->snapTick(149, true), 149);
    fixture->timeline.snap = false;
    EXPECT_EQ(fixture->snapTick(150, false), 150);
}

TEST(Timeline, SceneClipRanges)
{
    Project project;
    project.scenes = {makeScene("a", 2.0f), makeScene("b", 3.0f), makeScene("c", 1.5f)};
    SceneClip clip;
    // Without placed entries the scenes run end to end: 2 s + 3 s put the third at tick 30000, and
    // its 1.5 s are 9000 ticks.
    ASSERT_TRUE(sceneClip(project, 2, clip));
    EXPECT_EQ(clip.startTick, 30000);
    EXPECT_EQ(clip.durationTicks, 9000);
    EXPECT_FLOAT_EQ(clip.speed, 1.0f);

    // A disabled scene takes up no time, so the third moves forward to 12000.
    project.scenes[1].enabled = false;
    ASSERT_TRUE(sceneClip(project, 2, clip));
    EXPECT_EQ(clip.startTick, 12000);
    EXPECT_FALSE(sceneClip(project, 3, clip));
    EXPECT_FALSE(sceneClip(project, -1, clip));

    // The first enabled entry decides: negative starts clamp, speeds floor at 0.01, a duration
    // below 1 takes the scene's.
    SequenceEntry disabled = makeEntry("c", 99999);
    disabled.enabled = false;
    // The disabled entry is skipped although it comes first. The next one wins with start -5 held
    // at 0, duration 0 replaced by the scene's 9000 and speed 0 raised to 0.01, which keeps later
    // divisions by speed defined. The third entry is not used.
    project.sequence = {disabled, makeEntry("c", -5, 0, 0.0f, 600), makeEntry("c", 1000, 700, 2.0f)};
    ASSERT_TRUE(sceneClip(project, 2, clip));
    EXPECT_EQ(clip.startTick, 0);
    EXPECT_EQ(clip.durationTicks, 9000);
    EXPECT_FLOAT_EQ(clip.speed, 0.01f);
    EXPECT_EQ(clip.inTick, 600);

    // Scene ticks map back through in point and speed; ticks before the in point sit at the start.
    const SceneClip fast{1000, 6000, 600, 2.0f};
    EXPECT_EQ(clipTickForLocalTick(fast, 600), 1000);
    // (6601 - 600) / 2 = 3000.5 rounds up to 3001, plus the start at 1000.
    EXPECT_EQ(clipTickForLocalTick(fast, 6601), 4001);
    // Without the clamp, scene tick 0 would map to 1000 - 300 = 700, before the clip begins.
    EXPECT_EQ(clipTickForLocalTick(fast, 0), 1000);
}

TEST(Timeline, RefreshPutsPlayheadWhereTheSequenceShowsTheSceneTime)
{
    Project project;
    project.scenes = {makeScene("a", 4.0f), makeScene("b", 4.0f)};
    // Entry b starts at 24000 and plays its scene from tick 3000 at speed 2.
    project.sequence = {makeEntry("a", 0, 24000), makeEntry("b", 24000, 12000, 2.0f, 3000)};
    RuntimeFixture fixture(project);
    fixture->selection.selectedScene = 1;
    fixture->timeline.sceneTime = 2.5f; // scene tick 15000: 12000 past the in point, at speed 2
    fixture->refreshEvaluation();
    // 12000 scene ticks past the in point take 6000 project ticks at speed 2, counted from the
    // clip's start.
    EXPECT_EQ(fixture->timeline.globalTick, 24000 + 6000);

    // Evaluating the sequence at that tick gives back the same scene time.
    fixture->evaluateAtGlobalTick();
    EXPECT_EQ(fixture->selection.selectedScene, 1);
    EXPECT_FLOAT_EQ(fixture->timeline.sceneTime, 2.5f);
}

TEST(Timeline, EvaluationMovingTheSceneRefillsTheNameBuffers)
{
    Project project;
    project.scenes = {makeScene("a", 1.0f), makeScene("b", 1.0f)};
    project.scenes[0].objects = {makeObject("o1", "Kettle")};
    // Kettle has index 0 in the first scene and index 1 in the second, so keeping the old index
    // would select Cup.
    project.scenes[1].objects = {makeObject("o2", "Cup"), makeObject("o1", "Kettle")};
    RuntimeFixture fixture(project);
    fixture->selectScene(0);
    fixture->selection.selectedObject = 0;
    // There is no sequence, so the 1 s scenes run back to back and tick 9000 falls halfway into
    // the second.
    fixture->timeline.globalTick = 9000;
    fixture->evaluateAtGlobalTick();
    EXPECT_EQ(fixture->selection.selectedScene, 1);
    EXPECT_EQ(fixture->selection.selectedObject, 1); // the same object, by its id
    // The buffers hold copies of the names, so they must be refilled when evaluation changes the
    // selection. Otherwise they would still show the previous scene's name.
    EXPECT_STREQ(fixture->document.sceneNameBuffer.text.data(), "Scene b");
    EXPECT_STREQ(fixture->document.objectNameBuffer.text.data(), "Kettle");
}

TEST(Timeline, EvaluationCopiesAnimatedTransformsIntoTheSelectedScene)
{
    Project project;
    project.scenes = {makeScene("a", 2.0f)};
    project.scenes[0].objects = {makeObject("o1", "Box")};
    TimelineTrack track;
    track.id = "t1";
    track.objectId = "o1";
    track.property = AnimatedProperty::Position;
    Keyframe first;
    Keyframe last;
    last.timeTick = 12000;
    last.value = {4.0f, 2.0f, 0.0f, 0.0f};
    track.keyframes = {first, last};
    project.scenes[0].tracks = {track};
    RuntimeFixture fixture(project);
    // Halfway between the keys at 0 and 12000, so x is half of 4 and y half of 2.
    fixture->timeline.globalTick = 6000;
    fixture->evaluateAtGlobalTick();
    // Evaluation writes into the project's own object, so the transform stored there changes as
    // the playhead moves.
    const Vec3& position = fixture.project().scenes[0].objects[0].transform.position;
    EXPECT_FLOAT_EQ(position.x, 2.0f);
    EXPECT_FLOAT_EQ(position.y, 1.0f);
}

TEST(Timeline, EditorPlaybackLoopsPastTheSequenceEnd)
{
    Project project;
    project.scenes = {makeScene("a", 1.0f)};
    project.sequence = {makeEntry("a", 0, 5000)};
    RuntimeFixture fixture(project);
    // One frame of 1/60 s advances the playhead by 100 ticks.
    fixture.delta = 1.0f / 60.0f;
    fixture->timeline.playing = true;
    fixture->timeline.follow = true;
    fixture->timeline.scrollTick = 700;

    fixture->timeline.globalTick = 4900; // lands exactly on the end: no wrap
    fixture->advancePlayback();
    EXPECT_EQ(fixture->timeline.globalTick, 5000);
    EXPECT_EQ(fixture->timeline.scrollTick, 700);

    // 4990 + 100 passes the end at 5000. The playhead restarts at 0 and the overshoot of 90 is
    // dropped; the view, which is following, returns to 0 as well.
    fixture->timeline.globalTick = 4990;
    fixture->advancePlayback();
    EXPECT_EQ(fixture->timeline.globalTick, 0);
    EXPECT_EQ(fixture->timeline.scrollTick, 0);

    // Without a sequence end the playhead runs on; stopped, it stays.
    fixture.project().sequence.clear();
    // 9000 is already past the only scene's end at 6000, so this shows that the scene's length
    // does not stop the playhead either.
    fixture->timeline.globalTick = 9000;
    fixture->advancePlayback();
    EXPECT_EQ(fixture->timeline.globalTick, 9100);
    fixture->timeline.playing = false;
    fixture->advancePlayback();
    EXPECT_EQ(fixture->timeline.globalTick, 9100);
    // Looping in the editor does not ask the window to close, unlike the end of a run in playback
    // mode.
    EXPECT_TRUE(fixture.closeFlags.empty());
}

TEST(Timeline, PlaybackModeEndsOnceAtTheLastTick)
{
    Project project;
    project.scenes = {makeScene("a", 3.0f)};
    project.sequence = {makeEntry("a", 0, 18000)};
    RuntimeFixture fixture(project, ApplicationMode::Playback);
    // Playback time is the difference between clock readings, so the previous reading is set
    // before the clock is moved.
    fixture->playback.lastFrameTime = fixture.now;
    fixture->startPlaybackSequence();
    ASSERT_TRUE(fixture->timeline.playing);

    // A 2 s stall counts as 0.1 s, a clock going backwards as 0.
    fixture.now = 2.0;
    fixture->advancePlayback();
    EXPECT_NEAR(fixture->playback.playbackTime, 0.1, 1e-6);
    fixture.now = 1.5;
    fixture->advancePlayback();
    EXPECT_NEAR(fixture->playback.playbackTime, 0.1, 1e-6);

    // The cap of 40 frames covers 4 s, more than the 2.9 s left, so a playhead that never reached
    // the end would fail the test instead of hanging it.
    for (int frame = 0; frame < 40 && fixture->timeline.playing; ++frame) {
        fixture.now += 0.1;
        fixture->advancePlayback();
    }
    EXPECT_FALSE(fixture->timeline.playing);
    EXPECT_EQ(fixture->timeline.globalTick, 18000);
    // Exactly 3 s, or 18000 ticks: the time ends on the sequence's end and keeps neither the
    // overshoot nor the rounding of the repeated 0.1 s steps.
    EXPECT_DOUBLE_EQ(fixture->playback.playbackTime, 3.0);
    fixture.now += 0.1;
    fixture->advancePlayback();
    // One more frame after the end must not add a second close request.
    EXPECT_EQ(fixture.closeFlags, std::vector<bool>{true});
}

// Playing from "Drawing" into "Model" changes the selected scene: the selected object is followed by
// its id, or let go, and never becomes whichever object has the old index in the new scene.
TEST(Timeline, PlayingIntoTheNextSceneFollowsTheSelectedObjectsId)
{
    struct Case {
        const char* selectedId;
        int selectedIndex;
        int expected;
    };
    // The sun is missing from the second scene, so its selection becomes -1. The house moves from
    // index 1 to 0; keeping the index would select the tree.
    const Case cases[] = {{"sun", 0, -1}, {"house", 1, 0}};
    for (const Case& c : cases) {
        Project project;
        project.scenes = {makeScene("drawing", 2.0f), makeScene("model", 2.0f)};
        project.scenes[0].objects = {makeObject("sun", "Sun"), makeObject("house", "House drawing")};
        project.scenes[1].objects = {makeObject("house", "House drawing"), makeObject("tree", "Tree")};
        project.sequence = {makeEntry("drawing", 0, 12000), makeEntry("model", 12000, 12000)};
        RuntimeFixture fixture(project);
        fixture->selectScene(0);
        fixture->selectObject(c.selectedIndex);
        // Gives the selection a keyframe that the scene change has to clear, since it belongs to
        // the scene being left.
        fixture->selectKeyframe("some-track", 600, false, false);
        // 1000 ticks into the second entry, which starts at 12000.
        fixture->timeline.globalTick = 13000;
        fixture->evaluateAtGlobalTick();
        EXPECT_EQ(fixture->selection.selectedScene, 1) << c.selectedId;
        EXPECT_EQ(fixture->selection.selectedObject, c.expected) << c.selectedId;
        EXPECT_TRUE(fixture->selection.selectedKeyframes.empty()) << c.selectedId;
    }
}

TEST(Timeline, PlaybackOfAnEmptySequenceEndsAtOnce)
{
    Project project;
    project.scenes = {makeScene("a", 1.0f)};
    // The only scene is disabled and nothing is placed, so there is no time to play. Starting
    // alone must end playback and ask for the close, without a call to advancePlayback.
    project.scenes[0].enabled = false;
    RuntimeFixture fixture(project, ApplicationMode::Playback);
    fixture->startPlaybackSequence();
    EXPECT_FALSE(fixture->timeline.playing);
    EXPECT_EQ(fixture.closeFlags, std::vector<bool>{true});
}

TEST(Timeline, PlaybackWithoutPlacedClipsEndsAfterTheLastScene)
{
    Project project;
    project.scenes = {makeScene("a", 0.25f), makeScene("b", 0.25f)};
    RuntimeFixture fixture(project, ApplicationMode::Playback);
    fixture->startPlaybackSequence();
    ASSERT_TRUE(fixture->timeline.playing);
    // Two scenes of 0.25 s need 0.5 s of clock, and 20 frames allow up to 2 s.
    for (int frame = 0; frame < 20 && fixture->timeline.playing; ++frame) {
        fixture.now += 0.1;
        fixture->advancePlayback();
    }
    EXPECT_FALSE(fixture->timeline.playing);
    EXPECT_NEAR(fixture->playback.playbackTime, 0.5, 1e-6);
    EXPECT_EQ(fixture.closeFlags, std::vector<bool>{true});
}

TEST(Timeline, StepAndSeekStopPlaybackAndStayInsideTheSequence)
{
    Project project;
    project.settings.fps = 30;
    project.scenes = {makeScene("a", 1.0f)};
    // The entry is shorter than its 6000-tick scene, so the steps below are limited by the
    // sequence's end at 1000 and not by the scene's length.
    project.sequence = {makeEntry("a", 0, 1000)};
    RuntimeFixture fixture(project);
    fixture->selectScene(0);
    struct Case {
        int64_t from;
        int frames;
        int64_t to;
    };
    // A frame is 200 ticks at 30 fps. 950 + 200 stops at the end, 1000; 400 - 600 stops at 0.
    const Case cases[] = {{0, 1, 200}, {950, 1, 1000}, {100, -1, 0}, {400, -3, 0}};
    for (const Case& c : cases) {
        fixture->timeline.playing = true;
        fixture->timeline.globalTick = c.from;
        fixture->stepFrames(c.frames);
        EXPECT_EQ(fixture->timeline.globalTick, c.to) << c.from << " + " << c.frames;
        EXPECT_FALSE(fixture->timeline.playing);
    }
    fixture.project().sequence.clear();
    fixture->timeline.globalTick = 0;
    // With nothing placed the sequence's end is 0, so a step forward has nowhere to go.
    fixture->stepFrames(1);
    EXPECT_EQ(fixture->timeline.globalTick, 0);

    fixture->timeline.globalTick = 500;
    fixture->timeline.scrollTick = 300;
    fixture->seekToProjectStart();
    EXPECT_EQ(fixture->timeline.globalTick, 0);
    // Seeking to the start moves the playhead and leaves the scroll as it was.
    EXPECT_EQ(fixture->timeline.scrollTick, 300);
}

TEST(Timeline, EditorSceneJumpsRestartThenStepBack)
{
    Project project;
    project.scenes = {makeScene("a", 2.0f), makeScene("b", 2.0f)};
    project.sequence = {makeEntry("a", 0, 12000), makeEntry("b", 12000, 12000)};
    RuntimeFixture fixture(project);
    fixture->selectScene(1);
    fixture->timeline.playing = true;
    fixture->timeline.globalTick = 18000;
    // The playhead is 6000 ticks into scene b, so the first jump back goes to b's own start and
    // brings the scroll along. Playback continues, whereas stepping and seeking stop it.
    fixture->jumpToAdjacentScene(-1, true);
    EXPECT_EQ(fixture->timeline.globalTick, 12000);
    EXPECT_EQ(fixture->timeline.scrollTick, 12000);
    EXPECT_TRUE(fixture->timeline.playing);

    // Now the playhead stands exactly on b's start, so the same call moves on to the scene before.
    fixture->jumpToAdjacentScene(-1, true);
    EXPECT_EQ(fixture->selection.selectedScene, 0);
    EXPECT_EQ(fixture->timeline.globalTick, 0);

    fixture->timeline.scrollTick = 4000;
    // There is nothing before the first scene: the playhead stays at 0, but the scroll is still
    // brought back to it.
    fixture->jumpToAdjacentScene(-1, true);
    EXPECT_EQ(fixture->timeline.globalTick, 0);
    EXPECT_EQ(fixture->timeline.scrollTick, 0);
    EXPECT_TRUE(fixture->timeline.playing);
}

TEST(Timeline, PlaybackSceneJumpsFollowTheSceneOrder)
{
    Project project;
    project.scenes = {makeScene("a", 2.0f), makeScene("b", 2.0f), makeScene("c", 2.0f)};
    project.sequence = {makeEntry("a", 0, 12000), makeEntry("b", 12000, 12000), makeEntry("c", 24000, 12000)};
    RuntimeFixture fixture(project, ApplicationMode::Playback);
    fixture->startPlaybackSequence();
    fixture.now = 7.0;
    fixture->jumpToAdjacentScene(1, false);
    EXPECT_EQ(fixture->timeline.globalTick, 12000);
    EXPECT_EQ(fixture->playback.orderIndex, 1u);
    // The jump also resets the clock reference to 7 s. Without that, the next frame would count
    // the time since the last reading as playback.
    EXPECT_DOUBLE_EQ(fixture->playback.lastFrameTime, 7.0);

    fixture->timeline.globalTick = 15000;
    fixture->playback.evaluation.sceneEnabled = false; // falls back to the selected scene
    fixture->jumpToAdjacentScene(-1, true);
    // 15000 lies inside scene b, so with restart asked for the jump lands on b's start at 12000.
    EXPECT_EQ(fixture->timeline.globalTick, 12000);
    fixture->jumpToAdjacentScene(-1, false);
    EXPECT_EQ(fixture->timeline.globalTick, 0);
    EXPECT_EQ(fixture->playback.orderIndex, 0u);
    EXPECT_TRUE(fixture->timeline.playing);
}

TEST(TimelineView, RevealFollowFrameAndScroll)
{
    RuntimeFixture fixture;
    // The view starts ahead of the range by a tenth of its length, but at least 3000 ticks: 10000
    // - 3000 = 7000. The 100000-tick range further down gets 10000 and ends at 90000.
    fixture->revealTickRange(10000, 12000);
    EXPECT_EQ(fixture->timeline.scrollTick, 7000);
    fixture->revealTickRange(2000, 2500);
    EXPECT_EQ(fixture->timeline.scrollTick, 0);
    fixture->revealTickRange(100000, 200000);
    EXPECT_EQ(fixture->timeline.scrollTick, 90000);
    // With sync off, revealing has no effect on the scroll.
    fixture->timeline.sync = false;
    fixture->revealTickRange(10000, 12000);
    EXPECT_EQ(fixture->timeline.scrollTick, 90000);

    // 800 px at 96 px/s span 50000 ticks: the view pages forward by whole spans, only while playing.
    fixture->timeline.scrollTick = 0;
    fixture->timeline.globalTick = 120000;
    fixture->timeline.follow = true;
    fixture->followPlayhead();
    EXPECT_EQ(fixture->timeline.scrollTick, 0);
    fixture->timeline.playing = true;
    fixture->followPlayhead();
    // Two whole spans of 50000 fit below 120000, so the page starts at 100000 and the playhead
    // sits 20000 ticks into it.
    EXPECT_EQ(fixture->timeline.scrollTick, 100000);

    // A notch moves 90 pixels' worth of time; never before 0.
    fixture->timeline.scrollTick = 6000;
    fixture->timeline.pixelsPerSecond = 90.0f;
    // At 90 px/s a notch is worth one second, so 6000 becomes 12000. Five notches back would give
    // -18000, which is held at 0.
    fixture->scrollTimeline(1.0f);
    EXPECT_EQ(fixture->timeline.scrollTick, 12000);
    fixture->scrollTimeline(-5.0f);
    EXPECT_EQ(fixture->timeline.scrollTick, 0);

    // Held 100 px right of the area for 0.1 s at 550 px/s and 110 px/s zoom: half a second later.
    fixture.delta = 0.1f;
    fixture->timeline.pixelsPerSecond = 110.0f;
    // 55 px at 110 px/s are 0.5 s, or 3000 ticks. The next call has the pointer at 150, inside 0
    // to 300, and must not scroll.
    fixture->autoScrollTimeline(400.0f, 0.0f, 300.0f);
    EXPECT_EQ(fixture->timeline.scrollTick, 3000);
    fixture->autoScrollTimeline(150.0f, 0.0f, 300.0f);
    EXPECT_EQ(fixture->timeline.scrollTick, 3000);
}

TEST(TimelineView, FrameSelectedKeyframesFitsZoomAndScroll)
{
    Project project;
    project.scenes = {makeScene("a", 5.0f)};
    TimelineTrack track;
    track.id = "t";
    Keyframe a;
    a.timeTick = 6000;
    Keyframe b;
    b.timeTick = 12000;
    track.keyframes = {a, b};
    project.scenes[0].tracks = {track};
    RuntimeFixture fixture(project);
    fixture->selectScene(0);
    fixture->selectKeyframe("t", 6000, false, false);
    fixture->selectKeyframe("t", 12000, true, false);
    // This key's track does not exist, so it must be ignored. Counting its tick 1 would pull the
    // framed range back to the start.
    fixture->selectKeyframe("gone", 1, true, false);
    // Half a second is added on each side of the keys, so the view starts at 6000 - 3000. 800 px
    // over 2 s would be 400 px/s, which the zoom limit cuts to 360.
    fixture->frameSelectedKeyframes(800.0f, 0, 0, 1.0f);
    EXPECT_EQ(fixture->timeline.scrollTick, 3000);
    EXPECT_FLOAT_EQ(fixture->timeline.pixelsPerSecond, 360.0f);

    fixture->selectKeyframe("t", 12000, false, false);
    // At speed 2 the key at 12000 shows at 60000 + 6000 = 66000, and the margin puts the scroll at
    // 63000. A single key has no length, so only the two margins count: 100 px over 1 s.
    fixture->frameSelectedKeyframes(100.0f, 60000, 0, 2.0f);
    EXPECT_EQ(fixture->timeline.scrollTick, 63000);
    EXPECT_FLOAT_EQ(fixture->timeline.pixelsPerSecond, 100.0f);
    // A clip that starts 1 s into the scene shows the key at 60000 + (12000 - 6000) / 2.
    fixture->frameSelectedKeyframes(100.0f, 60000, 6000, 2.0f);
    EXPECT_EQ(fixture->timeline.scrollTick, 60000);
}

TEST(TimelineView, SelectingRevealsSceneAndObjectOnlyWhenTheyChange)
{
    Project project;
    project.scenes = {makeScene("a", 10.0f), makeScene("b", 10.0f)};
    project.scenes[1].objects = {makeObject("o0", "First"), makeObject("o1", "Second")};
    TimelineTrack track;
    track.id = "t";
    track.objectId = "o1";
    Keyframe key;
    key.timeTick = 30000;
    track.keyframes = {key};
    project.scenes[1].tracks = {track};
    RuntimeFixture fixture(project);

    fixture->selectScene(1); // clip 60000..120000, margin 6000
    EXPECT_EQ(fixture->timeline.scrollTick, 54000);
    // A value that no reveal here would produce, so any unwanted scroll by the repeated selection
    // shows up.
    fixture->timeline.scrollTick = 1;
    fixture->selectScene(1);
    EXPECT_EQ(fixture->timeline.scrollTick, 1);

    // The revealed range is 90000 to 96000. A tenth of it is only 600 ticks, so the minimum margin
    // of 3000 applies and gives 87000.
    fixture->selectObject(1); // first key at 90000, revealed with a second after it
    EXPECT_EQ(fixture->timeline.scrollTick, 87000);
    fixture->timeline.scrollTick = 1;
    fixture->selectObject(1);
    EXPECT_EQ(fixture->timeline.scrollTick, 1);
    fixture->selectObject(0); // no keys: nothing to reveal
    EXPECT_EQ(fixture->timeline.scrollTick, 1);
}

} // namespace
} // namespace kavro_engine
