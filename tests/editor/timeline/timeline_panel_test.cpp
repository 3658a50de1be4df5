// The Timeline window through its runtime host: which transport buttons are enabled, the project
// scrubber, and when a curve counts as selected.

#include "editor/timeline/timeline_panel.hpp"

#include "editor/core/runtime_fixture.hpp"
#include "editor/core/panel_test_helpers.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::makeEntry;
using test::makeScene;
using test::RuntimeFixture;

// Drives the Timeline window's transport bar through a runtime and an ImGui test harness, then
// reads back the runtime's state. TransportProbe draws the bar in a fixed window and records which
// buttons were disabled and where the scrubber lies, so a test has to draw before it can look up a
// button or aim a click. Input is followed by further frames before the result is checked. The
// last test needs no drawing and asks the runtime directly about its curve selection. The project
// built here is shared by these tests: three 2 s scenes placed back to back, 36000 ticks in all.
Project threeScenes()
{
    Project project;
    project.settings.fps = 30;
    project.scenes = {makeScene("a", 2.0f), makeScene("b", 2.0f), makeScene("c", 2.0f)};
    project.sequence = {makeEntry("a", 0, 12000), makeEntry("b", 12000, 12000), makeEntry("c", 24000, 12000)};
    return project;
}

// Draws the transport bar and records, per button id, whether it was disabled when drawn.
struct TransportProbe {
    std::map<std::string, bool> disabled;
    bool scrubberShown = false;
    ImVec2 scrubberMin;
    ImVec2 scrubberMax;

    void draw(EditorApp::Runtime& runtime)
    {
        // The fixed position and size keep the recorded rectangle valid for clicks in later
        // frames.
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(900.0f, 200.0f));
        ImGui::Begin("Transport");
        runtime.withTimelinePanelContext([&](TimelinePanelContext& ctx) {
            // The original callback is copied first, and the wrapper calls that copy. Calling
            // ctx.toolbarButton from inside the wrapper would recurse without end.
            const auto button = ctx.toolbarButton;
            ctx.toolbarButton = [&, button](const char* id, TimelineToolbarAction action) {
                // Read before the button is submitted, while the flags still show the disabled
                // state of the enclosing scope.
                disabled[id] = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
                return button(id, action);
            };
            drawTimelineTransportBar(ctx);
        });
        // Works only while the scrubber is the last item the bar submits, and only before End,
        // because GetID hashes the label with the current window's ID stack. When the comparison
        // fails, the rectangle below belongs to some other item.
        scrubberShown = ImGui::GetItemID() == ImGui::GetID("##project_timeline");
        scrubberMin = ImGui::GetItemRectMin();
        scrubberMax = ImGui::GetItemRectMax();
        ImGui::End();
    }
};

TEST(TimelineTransport, ButtonsFollowTheSceneSelection)
{
    RuntimeFixture f(threeScenes());
    GuiHarness gui;
    TransportProbe probe;
    auto draw = [&] { probe.draw(*f); };

    f->selectScene(-1);
    gui.frame(draw);
    // at() throws for an id that was never drawn, so a missing button fails the test instead of
    // reading as enabled.
    EXPECT_FALSE(probe.disabled.at("##timeline_play"));
    for (const char* id : {"##timeline_previous", "##timeline_next", "##timeline_first", "##timeline_scene_previous",
                           "##timeline_scene_next"}) {
        EXPECT_TRUE(probe.disabled.at(id)) << id;
    }

    f->selectScene(0);
    gui.frame(draw);
    // Previous stays enabled on the first scene, while next is disabled on the last one.
    EXPECT_FALSE(probe.disabled.at("##timeline_scene_previous"));
    EXPECT_FALSE(probe.disabled.at("##timeline_scene_next"));

    f->selectScene(2);
    gui.frame(draw);
    EXPECT_FALSE(probe.disabled.at("##timeline_scene_previous"));
    EXPECT_TRUE(probe.disabled.at("##timeline_scene_next"));
    EXPECT_FALSE(probe.disabled.at("##timeline_first"));
}

TEST(TimelineTransport, ScrubberShowsOnlyWithASequenceAndStopsPlayback)
{
    Project empty = threeScenes();
    // The scenes remain and only the placed entries go, which shows that the scrubber depends on
    // the sequence.
    empty.sequence.clear();
    RuntimeFixture without(empty);
    {
        // The inner scope ends this harness before the next one is created.
        GuiHarness gui;
        TransportProbe probe;
        gui.frames(2, [&] { probe.draw(*without); });
        EXPECT_FALSE(probe.scrubberShown);
    }

    RuntimeFixture f(threeScenes());
    GuiHarness gui;
    TransportProbe probe;
    auto draw = [&] { probe.draw(*f); };
    gui.frames(2, draw);
    ASSERT_TRUE(probe.scrubberShown);
    f->timeline.playing = true;
    // Three quarters along the 6 s sequence.
    gui.click(ImVec2(probe.scrubberMin.x + (probe.scrubberMax.x - probe.scrubberMin.x) * 0.75f,
                     (probe.scrubberMin.y + probe.scrubberMax.y) * 0.5f));
    gui.frames(3, draw);
    EXPECT_FALSE(f->timeline.playing);
    EXPECT_NEAR(static_cast<double>(f->timeline.globalTick), 27000.0, 600.0);
    EXPECT_EQ(f->selection.selectedScene, 2);
}

TEST(TimelineTransport, ScrubberSnapsToFramesWhileSnapIsOn)
{
    RuntimeFixture f(threeScenes());
    GuiHarness gui;
    TransportProbe probe;
    auto draw = [&] { probe.draw(*f); };
    gui.frames(2, draw);
    ASSERT_TRUE(probe.scrubberShown);
    const int64_t frameTicks = 200; // 30 fps
    int offFrame = 0;
    // With snap on, each position must land on a multiple of 200. With it off, a position could
    // still hit a multiple by chance, so the test only asks that at least one of the four misses
    // the grid.
    for (const bool snap : {true, false}) {
        f->timeline.snap = snap;
        for (const float along : {0.1137f, 0.3391f, 0.5213f, 0.6789f}) {
            gui.click(ImVec2(probe.scrubberMin.x + (probe.scrubberMax.x - probe.scrubberMin.x) * along,
                             (probe.scrubberMin.y + probe.scrubberMax.y) * 0.5f));
            gui.frames(3, draw);
            const int64_t tick = f->timeline.globalTick;
            if (snap)
                EXPECT_EQ(tick % frameTicks, 0) << along << " " << tick;
            else if (tick % frameTicks != 0)
                ++offFrame;
        }
    }
    EXPECT_GT(offFrame, 0); // without snap the slider's own seconds stand
}

TEST(TimelineTransport, PlayTogglesAndTheWindowSetsItsHint)
{
    RuntimeFixture f(threeScenes());
    GuiHarness gui;
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1000.0f, 600.0f));
        f->drawTimeline();
    };
    gui.frames(2, draw);
    test::activateItem(gui, "Timeline", "##timeline_play", draw);
    EXPECT_TRUE(f->timeline.playing);
    gui.mouseMove(ImVec2(500.0f, 590.0f));
    gui.frames(2, draw);
    // Compares only the beginning of the hint, so more text may follow it.
    EXPECT_EQ(f->ui.hintText.rfind("Mouse wheel: zoom. Middle mouse: pan.", 0), 0u);
}

TEST(TimelinePanel, CurveSelectionNeedsKeysOnTheNamedTrack)
{
    Project project = threeScenes();
    TimelineTrack keyed;
    keyed.id = "keyed";
    keyed.keyframes.push_back(Keyframe{});
    TimelineTrack bare;
    bare.id = "bare";
    // The track without keys comes first, so the lookup has to go by id and cannot just take the
    // first track.
    project.scenes[0].tracks = {bare, keyed};
    project.scenes[0].content.tracks.push_back(
        SceneContentTrack{"hand-empty", SceneContentTarget::Hand, SceneContentProperty::Position, true, {}});
    RuntimeFixture f(project);

    // With no scene selected there are no tracks to search, so the id alone does not count as a
    // curve selection.
    f->selectScene(-1);
    f->selection.selectedTrackId = "keyed";
    EXPECT_FALSE(f->hasCurveSelection());

    f->selectScene(0);
    // Set again after selectScene, so the check does not depend on what a scene change does to the
    // track id.
    f->selection.selectedTrackId = "keyed";
    EXPECT_TRUE(f->hasCurveSelection());
    f->selection.selectedContentTrackId = "hand-empty"; // names a track without keys: the track id is not consulted
    EXPECT_FALSE(f->hasCurveSelection());
    // Once the content track id is empty the ordinary track id counts again, and here it names a
    // track without keys.
    f->selection.selectedContentTrackId.clear();
    f->selection.selectedTrackId = "bare";
    EXPECT_FALSE(f->hasCurveSelection());
}

} // namespace
} // namespace kavro_engine
