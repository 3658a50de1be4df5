// The Timeline window's arithmetic: ruler, zoom, clip mapping, key drags, clip drags, colours, rows
// and the transport's status line.

#include "editor/timeline/timeline_mapping.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

// Pins the Timeline window's pure functions to literal inputs and results, without a GUI or a
// runtime. Times are integer ticks, 6000 to the second, and a view turns pixels into ticks through
// a zoom in pixels per second and a scroll offset. Clip and key drags add a frame grid from
// projectFrameTicks, which is 200 ticks at 30 fps, and a clip's start, in point and speed link
// project time to scene time. The remaining tests cover colour parsing, row building, the status
// text and the toolbar layout. Each test builds its own inputs, so their order does not matter.
TEST(TimelineMapping, RulerStepThinsOutAsTheZoomShrinks)
{
    struct Case {
        float zoom;
        float room;
        int step;
    };
    // A step fits once step times zoom reaches the room given, and equality counts: 52 px fits at
    // step 1, while 51.9 px moves on to 2. At zoom 24 a room of 800 takes step 40, because 20
    // steps cover only 480 px and 40 cover 960.
    const Case cases[] = {{52.0f, 52.0f, 1},   {51.9f, 52.0f, 2},   {24.0f, 100.0f, 5},
                          {24.0f, 200.0f, 10}, {24.0f, 800.0f, 40}, {24.0f, 48.0f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(rulerLabelStep(c.zoom, c.room), c.step) << c.zoom << " " << c.room;
}

TEST(TimelineMapping, WheelZoomStaysInRangeAndKeepsTheTimeUnderTheMouse)
{
    // One notch in multiplies the zoom by 1.15 and one notch out by 0.87. The factors are not
    // exact inverses, so a notch in and back out ends near the starting zoom rather than on it.
    EXPECT_FLOAT_EQ(zoomedPixelsPerSecond(96.0f, 1.0f), 110.4f);
    EXPECT_FLOAT_EQ(zoomedPixelsPerSecond(96.0f, -1.0f), 83.52f);
    // The zoom stops at 360 and 24 pixels per second, so a further notch at either limit changes
    // nothing.
    EXPECT_FLOAT_EQ(zoomedPixelsPerSecond(360.0f, 1.0f), 360.0f);
    EXPECT_FLOAT_EQ(zoomedPixelsPerSecond(24.0f, -1.0f), 24.0f);

    // The mouse is 200 px into the view, over 2 s or tick 12000. At 115 px/s those 200 px span
    // only about 10435 ticks, so the scroll has to make up the remaining 1565.
    EXPECT_EQ(zoomScrollTick(0, 200.0f, 100.0f, zoomedPixelsPerSecond(100.0f, 1.0f)), 1565);
    // Zooming out at the left edge of a scrolled view never scrolls before 0.
    EXPECT_EQ(zoomScrollTick(600, 400.0f, 100.0f, 24.0f), 0);

    // Feeds the scroll and zoom from above back through the view: 200 px right of the left edge at
    // x = 100 must still read 2 s. The tolerance covers the scroll being rounded to a whole tick.
    TimelineView view{100.0f, 900.0f, 1565, 115.0f};
    EXPECT_NEAR(secondsForX(view, 300.0f), 2.0, 1e-3);
}

TEST(TimelineMapping, MouseTickClampsToTheTimelineAndPanNeverGoesNegative)
{
    const TimelineView view{190.0f, 1000.0f, 6000, 100.0f};
    // 240 is 50 px past the left edge at 190, which is 0.5 s or 3000 ticks, added to the scroll of
    // 6000.
    EXPECT_EQ(mouseTick(view, 240.0f, 10.0), 9000);
    EXPECT_EQ(mouseTick(view, 0.0f, 10.0), 0);
    // The last argument is the timeline's length in seconds and caps the result: 10 s is tick
    // 60000.
    EXPECT_EQ(mouseTick(view, 5000.0f, 10.0), 60000);
    // The length has a floor of 0.1 s, so an empty project still spans some time. Otherwise the
    // longer value counts: 30000 ticks are 5 s and outlast the 2 s passed beside them.
    EXPECT_DOUBLE_EQ(timelineSeconds(0, 0.0f), 0.1);
    EXPECT_DOUBLE_EQ(timelineSeconds(30000, 2.0f), 5.0);
    // Dragging left moves the view later: 50 px at 100 px/s is 0.5 s, so 3000 ticks are added.
    EXPECT_EQ(panScrollTick(6000, -50.0f, 100.0f), 9000);
    EXPECT_EQ(panScrollTick(6000, 500.0f, 100.0f), 0);
}

TEST(TimelineMapping, ClipDragsTrimMoveAndHoldAFrame)
{
    const int64_t frame = projectFrameTicks(30);
    // The clip as it was when the drag began: start 6000 and duration 12000, so its right end is
    // at 18000.
    const ClipDragOrigin origin{6000, 12000};
    SequenceEntry entry;
    entry.startTick = 6000;
    entry.durationTick = 12000;

    SequenceEntry left = entry;
    // The right end stays at 18000 and one frame of 200 ticks must remain, so the start stops at
    // 17800 however far the mouse goes.
    applyClipDrag(left, origin, ClipDragKind::TrimLeft, 60000, frame, true);
    EXPECT_EQ(left.startTick, 17800);
    EXPECT_EQ(left.durationTick, 200);
    EXPECT_EQ(left.durationMode, SequenceDurationMode::Custom);

    SequenceEntry right = entry;
    applyClipDrag(right, origin, ClipDragKind::TrimRight, -60000, frame, true);
    EXPECT_EQ(right.startTick, 6000);
    EXPECT_EQ(right.durationTick, 200);
    EXPECT_EQ(right.durationMode, SequenceDurationMode::Custom);

    SequenceEntry moved = entry;
    // 6000 + 1234 = 7234 snaps to 7200 on the 200-tick grid. A move leaves both duration and
    // duration mode alone, whereas a trim switches the mode to Custom.
    applyClipDrag(moved, origin, ClipDragKind::Move, 1234, frame, true);
    EXPECT_EQ(moved.startTick, 7200);
    EXPECT_EQ(moved.durationTick, 12000);
    EXPECT_EQ(moved.durationMode, SequenceDurationMode::Auto);
    applyClipDrag(moved, origin, ClipDragKind::Move, -60000, frame, true);
    EXPECT_EQ(moved.startTick, 0);

    // Trimming from the left past the start keeps the right end.
    SequenceEntry early = entry;
    applyClipDrag(early, origin, ClipDragKind::TrimLeft, -9000, frame, false);
    // The start would be -3000 and stops at 0, so the duration becomes 18000 and not the 21000
    // that the raw delta would give.
    EXPECT_EQ(early.startTick, 0);
    EXPECT_EQ(early.durationTick, 18000);
}

TEST(TimelineMapping, KeysFollowTheSceneClipBothWays)
{
    // Fields are start, duration, in point and speed. At speed 2 scene time runs twice as fast as
    // project time, so scene tick 6000 shows at project tick 3000.
    const SceneClip doubled{0, 60000, 0, 2.0f};
    EXPECT_EQ(projectTickForSceneTick(doubled, 6000), 3000);
    const int64_t frame = projectFrameTicks(30);
    // The delta is applied in project time before the clip mapping: 3000 + 6000 = 9000, and at
    // speed 2 that is scene tick 18000.
    EXPECT_EQ(keyDragSceneTick(doubled, 3000, dragDeltaTicks(100.0f, 100.0f), frame, true), 18000);
    EXPECT_EQ(keyDragSceneTick(doubled, 3000, dragDeltaTicks(-5000.0f, 100.0f), frame, true), 0);

    // A clip placed later, entered at 1 s of its scene: the two directions agree with each other.
    const SceneClip placed{12000, 60000, 6000, 0.5f};
    // (9000 - 6000) / 0.5 = 6000 ticks into the clip, plus its start at 12000, gives 18000. The
    // next line undoes the same steps.
    EXPECT_EQ(projectTickForSceneTick(placed, 9000), 18000);
    EXPECT_EQ(sceneTickForProjectTick(placed, 18000), 9000);
    // Project tick 0 lies before the clip's start and would map to -12000, so the result is held
    // at 0.
    EXPECT_EQ(sceneTickForProjectTick(SceneClip{12000, 60000, 0, 1.0f}, 0), 0);
    EXPECT_DOUBLE_EQ(projectSecondsForSceneSeconds(placed, 1.5), 3.0);
}

TEST(TimelineMapping, ClipColourReadsOnlyHashAndSixHexDigits)
{
    for (const char* text : {"#9a6a45", "#9A6A45"}) {
        const std::optional<Color4> colour = clipColor(text);
        ASSERT_TRUE(colour) << text;
        EXPECT_FLOAT_EQ(colour->r, 154.0f / 255.0f);
        EXPECT_FLOAT_EQ(colour->g, 106.0f / 255.0f);
        EXPECT_FLOAT_EQ(colour->b, 69.0f / 255.0f);
        EXPECT_FLOAT_EQ(colour->a, 1.0f);
    }
    for (const char* text : {"9a6a45", "#9a6a4", "#9a6a4g"}) {
        const std::optional<Color4> colour = clipColor(text);
        // Malformed text still yields a value, but a fully transparent black one. A caller that
        // only asks whether the optional is set would take it for a colour, so alpha has to be
        // checked too.
        ASSERT_TRUE(colour) << text;
        EXPECT_EQ(colour->a, 0.0f) << text;
        EXPECT_EQ(colour->r + colour->g + colour->b, 0.0f) << text;
    }
    EXPECT_FALSE(clipColor(""));
}

TEST(TimelineMapping, RowsListLayersHandCameraThenObjects)
{
    Scene scene;
    scene.visualLayers.resize(2);
    scene.visualLayers[0].id = "layer-a";
    scene.visualLayers[1].id = "layer-b";
    scene.objects.resize(1);
    scene.objects[0].id = "pot";
    TimelineTrack fibers;
    fibers.id = "track-fibers";
    fibers.objectId = "layer-a";
    fibers.property = AnimatedProperty::VisualFibers;
    TimelineTrack opacity;
    opacity.id = "track-opacity";
    opacity.objectId = "pot";
    opacity.property = AnimatedProperty::Opacity;
    scene.tracks = {fibers, opacity};
    scene.content.tracks.push_back(
        SceneContentTrack{"hand-jitter", SceneContentTarget::Hand, SceneContentProperty::Jitter, true, {}});

    // With index 1 passed, layer-b lists a row for each of its 24 properties, while layer-a shows
    // only the one that has a track.
    const std::vector<DopesheetRow> rows = buildDopesheetRows(scene, 1);
    // Each term counts a header and its rows: 2 for layer-a, 25 for layer-b, 10 for the hand, 13
    // for the camera and 9 for the object. The assertion stops the test before the fixed indices
    // below could run past the end.
    ASSERT_EQ(rows.size(), 2u + 25u + 10u + 13u + 9u);
    EXPECT_TRUE(rows[0].visualLayerHeader);
    // Rows point into the scene's own track vectors, so changing those vectors' size would leave
    // existing rows dangling.
    EXPECT_EQ(rows[1].track, &scene.tracks[0]);
    EXPECT_TRUE(rows[2].visualLayerHeader && rows[2].visualLayerIndex == 1);
    EXPECT_EQ(rows[3].property, AnimatedProperty::VisualHoleCenter);
    EXPECT_EQ(rows[26].property, AnimatedProperty::VisualCameraShake);
    EXPECT_TRUE(rows[27].contentHeader && rows[27].contentTarget == SceneContentTarget::Hand);
    EXPECT_EQ(rows[28 + 8].contentProperty, SceneContentProperty::Jitter);
    EXPECT_EQ(rows[28 + 8].contentTrack, &scene.content.tracks[0]);
    EXPECT_TRUE(rows[37].contentHeader && rows[37].contentTarget == SceneContentTarget::Camera);
    EXPECT_EQ(rows[38 + 2].contentProperty, SceneContentProperty::Zoom);
    EXPECT_TRUE(rows[50].objectHeader);
    EXPECT_EQ(rows[51 + 4].track, &scene.tracks[1]);
    EXPECT_EQ(rows.back().property, AnimatedProperty::FillDuration);
}

TEST(TimelineMapping, TransportStatusLine)
{
    EXPECT_EQ(transportStatusText(90000, 2.5f, 30), "Project    15.00 s  |  Scene     2.50 s  |  Frame    450");
    // A rate of 0 counts as 1 fps, so 90000 ticks, or 15 s, give frame 15 instead of a division by
    // zero.
    EXPECT_EQ(transportFrame(90000, 0), 15);
    EXPECT_EQ(transportFrame(90000, 1), 15);
    EXPECT_EQ(transportFrame(-6000, 30), 0);
}

TEST(TimelineMapping, DopesheetToolbarKeepsTheInterpolationSlotWhereItFits)
{
    // A fixed run of 300 px, a slot of 180 and a speed control of 150, 8 px apart.
    struct Case {
        float available;
        float speed;
        DopesheetToolbarLayout expected;
    };
    const Case cases[] = {
        // All on one line: the slot after the run, the speed control right-aligned.
        {700.0f, 150.0f, {0, 308.0f, 0, 550.0f, 1}},
        {646.0f, 150.0f, {0, 308.0f, 0, 496.0f, 1}}, // exactly one spacing between slot and speed
        // The slot starts line 1, the speed control stays on line 0.
        {645.0f, 150.0f, {1, 0.0f, 0, 495.0f, 2}},
        {466.0f, 150.0f, {1, 0.0f, 0, 316.0f, 2}},
        // The speed control no longer fits beside the run: after the slot on line 1, or below it.
        {465.0f, 150.0f, {1, 0.0f, 1, 315.0f, 2}},
        {337.0f, 150.0f, {1, 0.0f, 2, 187.0f, 3}},
        // No clip: only the slot.
        {488.0f, 0.0f, {0, 308.0f, 0, 488.0f, 1}},
        {487.0f, 0.0f, {1, 0.0f, 0, 487.0f, 2}},
    };
    for (const Case& c : cases) {
        const DopesheetToolbarLayout layout = layOutDopesheetToolbar({c.available, 8.0f, 300.0f, 180.0f, c.speed});
        SCOPED_TRACE(testing::Message() << c.available << " wide, speed " << c.speed);
        EXPECT_EQ(layout.interpolationLine, c.expected.interpolationLine);
        EXPECT_FLOAT_EQ(layout.interpolationX, c.expected.interpolationX);
        EXPECT_EQ(layout.speedLine, c.expected.speedLine);
        EXPECT_FLOAT_EQ(layout.speedX, c.expected.speedX);
        EXPECT_EQ(layout.lines, c.expected.lines);
    }
}

} // namespace
} // namespace kavro_engine
