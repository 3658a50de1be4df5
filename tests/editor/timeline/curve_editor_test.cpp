// The Timeline's curve editors with synthetic input: key drags and their undo step, the plot's
// refusal of input while no key is selected, the key menu's duplicate and tangent reset, the value
// box, and the scene-content editor's drag, end stop and value menu.

#include "editor/timeline/timeline_panel.hpp"
#include "support/log_lines.hpp"

#include "editor/core/panel_test_helpers.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/timeline/curve_math.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::GuiHarnessOptions;
using test::makeEntry;
using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

// Sends mouse and keyboard input to a drawn Timeline window and checks what reaches the project. A
// test builds a CurveEditor, which loads a small project, selects one track and draws two frames.
// It then turns a key's tick and value into a screen point with the mapping functions of
// curve_math.hpp, clicks or drags there, and reads back the keys, undo stack, selection and last
// log line. Input and direct changes to the state take effect when a frame is drawn, so frames
// must run between a change and the step that relies on it.
Keyframe makeKey(int64_t tick, float value)
{
    Keyframe key;
    key.timeTick = tick;
    key.value[0] = value;
    return key;
}

// Scene "a" of 10 s at 30 fps: the object "pot" with opacity keys (0, 0) and (6000, 1), and a hand
// position content track with keys (0, 0) and (6000, 1).
Project curveProject()
{
    Project project;
    project.settings.fps = 30;
    Scene scene = makeScene("a", 10.0f);
    scene.objects.push_back(makeObject("pot", "Pot"));
    TimelineTrack track;
    track.id = "pot-opacity";
    track.objectId = "pot";
    track.property = AnimatedProperty::Opacity;
    track.keyframes = {makeKey(0, 0.0f), makeKey(6000, 1.0f)};
    scene.tracks.push_back(track);
    SceneContentTrack content;
    content.id = "hand-position";
    content.keyframes = {makeKey(0, 0.0f), makeKey(6000, 1.0f)};
    scene.content.tracks.push_back(content);
    project.scenes.push_back(scene);
    project.sequence.push_back(makeEntry("a", 0));
    return project;
}

// Members initialise in order: the runtime with its project, the GUI harness, then the draw
// function, which the constructor body already uses. The draw function captures this, so a copied
// CurveEditor would go on drawing the original.
struct CurveEditor {
    RuntimeFixture f{curveProject()};
    // The display is larger than the 1500 by 1300 window drawn at its corner, so the whole window
    // can be reached by the mouse.
    GuiHarness gui{GuiHarnessOptions{ImVec2(1600.0f, 1400.0f)}};
    std::function<void()> draw = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1500.0f, 1300.0f));
        f->drawTimeline();
    };

    explicit CurveEditor(bool contentTrack = false)
    {
        f->selectScene(0);
        f->timeline.sync = false;
        if (contentTrack)
            f->selection.selectedContentTrackId = "hand-position";
        else
            f->selection.selectedTrackId = "pot-opacity";
        // ImGui takes a window's ContentSize from what the previous frame laid out, so one frame
        // would not be enough for keyAt and contentKeyAt to read the size of the plot.
        gui.frames(2, draw);
    }

    // Matches part of the name because ImGui builds a child window's full name from its parent's
    // name, its own and an id. Windows not drawn in the current frame are skipped. Returns null if
    // none matches, which callers must check.
    static ImGuiWindow* child(std::string_view name)
    {
        for (ImGuiWindow* window : GImGui->Windows) {
            const std::string_view full(window->Name);
            if (window->Active && full.find(name) != std::string_view::npos) return window;
        }
        return nullptr;
    }
    // Where a key of the track curve editor is drawn.
    ImVec2 keyAt(int64_t tick, float value) const
    {
        const ImGuiWindow* plot = child("/timeline_curve_editor");
        if (!plot) {
            // ASSERT macros need a void function, so this records a failure and returns the point
            // (0, 0); the test itself carries on.
            ADD_FAILURE() << "no curve editor";
            return ImVec2();
        }
        // The view is read anew on each call, so a point computed before a pan or refit is stale
        // afterwards.
        const TimelineState& t = f.runtime->timeline;
        const CurveMapping m = curveMapping(t.curveViewStartTick, t.curveViewEndTick, t.curveViewMin, t.curveViewMax,
                                            plot->DC.CursorStartPos.x, plot->DC.CursorStartPos.y, plot->ContentSize.x,
                                            plot->ContentSize.y);
        return ImVec2(curveX(m, tick), curveY(m, value));
    }
    // Where a key of the scene-content curve editor is drawn.
    ImVec2 contentKeyAt(int64_t tick, float value)
    {
        const ImGuiWindow* plot = child("/scene_content_curve_editor");
        if (!plot) {
            ADD_FAILURE() << "no content curve editor";
            return ImVec2();
        }
        // This view is fitted to the keys themselves, so moving a key can move the others on
        // screen. The 10 seconds must match the scene length in curveProject.
        const ContentCurveMapping m =
            contentCurveMapping(contentKeys(), 10.0f, plot->DC.CursorStartPos.x, plot->DC.CursorStartPos.y,
                                plot->ContentSize.x, plot->ContentSize.y);
        return ImVec2(contentCurveX(m, tick), contentCurveY(m, value));
    }
    // Hover, press, move and release each get their own frames, so the editor sees the press at
    // the starting point before the mouse moves. Offsets are in pixels, and a negative y drags
    // upwards, towards higher values.
    void drag(ImVec2 from, ImVec2 by)
    {
        gui.mouseMove(from);
        gui.frames(1, draw);
        gui.mouseDown();
        gui.frames(2, draw);
        gui.mouseMove(ImVec2(from.x + by.x, from.y + by.y));
        gui.frames(2, draw);
        gui.mouseUp();
        gui.frames(2, draw);
    }
    // The surface lets the value box over it take the mouse, so it counts as hovered from the
    // second frame under the mouse on.
    void hoverThenClick(ImVec2 at, ImGuiMouseButton button = ImGuiMouseButton_Left)
    {
        gui.mouseMove(at);
        gui.frames(1, draw);
        gui.click(at, button);
        gui.frames(3, draw);
    }
    // Opens the key menu on the key at `at` and runs its item `label`.
    void runMenu(ImVec2 at, const char* label)
    {
        hoverThenClick(at, ImGuiMouseButton_Right);
        // A failed ASSERT leaves this helper but not the calling test, whose later checks then run
        // without the menu item having been chosen.
        ASSERT_FALSE(GImGui->OpenPopupStack.empty());
        const std::string popup = GImGui->OpenPopupStack.back().Window->Name;
        test::activateItem(gui, popup.c_str(), label, draw);
    }
    std::size_t undoSteps() { return f->undoHistory.undoStack.size(); }
    // Looked up in the project on each call, so checks made after an edit or an undo see the keys
    // as they are then.
    std::vector<Keyframe>& keys() { return f.project().scenes[0].tracks[0].keyframes; }
    std::vector<Keyframe>& contentKeys() { return f.project().scenes[0].content.tracks[0].keyframes; }
};

TEST(CurveEditor, KeyDragIsOneUndoStepOnlyPastTwoPixels)
{
    CurveEditor c;
    c.f->selectKeyframe("pot-opacity", 6000, false, false);
    c.gui.frames(1, c.draw);
    const ImVec2 key = c.keyAt(6000, 1.0f);
    // One pixel is below the drag threshold. The key does not move, so the same screen point
    // serves for the second drag.
    c.drag(key, ImVec2(1.0f, 0.0f));
    EXPECT_EQ(c.undoSteps(), 0u);
    EXPECT_EQ(c.keys()[1].timeTick, 6000);
    EXPECT_EQ(c.keys()[1].value[0], 1.0f);

    // At 6000 ticks per second and 30 fps a frame is 200 ticks. Ten pixels are about 45 ticks
    // here, less than half a frame, so snapping returns the key to 6000 while the upward part
    // still raises its value.
    c.drag(key, ImVec2(10.0f, -10.0f));
    EXPECT_EQ(c.undoSteps(), 1u);
    EXPECT_EQ(c.keys()[1].timeTick, 6000); // 45 ticks snap back to the frame
    EXPECT_GT(c.keys()[1].value[0], 1.0f);
    ASSERT_EQ(c.f->selection.selectedKeyframes.size(), 1u);
    EXPECT_EQ(c.f->selection.selectedKeyframes[0].tick, c.keys()[1].timeTick);
    EXPECT_EQ(logLineText(c.f->document.logLines.back()), "[info] Curve keyframe selection moved");
}

TEST(CurveEditor, PlotTakesNoInputWithoutASelectedKey)
{
    CurveEditor c;
    const ImVec2 key = c.keyAt(6000, 1.0f);
    // Forty pixels is far past the two-pixel threshold, so a drag this long would move the key if
    // the plot accepted input.
    c.drag(key, ImVec2(40.0f, 40.0f));
    c.hoverThenClick(key, ImGuiMouseButton_Right);
    EXPECT_EQ(c.undoSteps(), 0u);
    EXPECT_EQ(c.keys()[1].timeTick, 6000);
    EXPECT_TRUE(c.f->selection.selectedKeyframes.empty());
    EXPECT_EQ(c.f->timeline.curveContextKey, -1);
}

// The dopesheet above pans on its own flag and is drawn first in the frame; the curve's pan must
// neither move it nor be swallowed by it.
TEST(CurveEditor, MiddleDragPansTheCurveAloneInTimeAndValue)
{
    CurveEditor c;
    // The selection is needed just to make the plot accept input; the pan does not act on this
    // key.
    c.f->selectKeyframe("pot-opacity", 0, false, false);
    c.gui.frames(1, c.draw);
    const TimelineState& t = c.f->timeline;
    // Both spans are copied before the pan, because t refers to the live state and changes with
    // it.
    const float span = t.curveViewMax - t.curveViewMin;
    const int64_t ticks = t.curveViewEndTick - t.curveViewStartTick;
    // Halfway between the two keys, so the press does not land on a key.
    const ImVec2 from = c.keyAt(3000, 0.5f);
    c.gui.mouseMove(from);
    c.gui.frames(1, c.draw);
    c.gui.mouseDown(ImGuiMouseButton_Middle);
    c.gui.frames(2, c.draw);
    c.gui.mouseMove(ImVec2(from.x - 100.0f, from.y + 20.0f));
    c.gui.frames(2, c.draw);
    c.gui.mouseUp(ImGuiMouseButton_Middle);
    c.gui.frames(2, c.draw);
    // The plot is narrower than the 1500-pixel window, so 100 pixels cover at least 6600 * 100 /
    // 1500 = 440 ticks.
    EXPECT_GT(t.curveViewStartTick, 400); // 100 pixels of a 6600-tick view
    EXPECT_EQ(t.curveViewEndTick - t.curveViewStartTick, ticks);
    // 1.15 is the top of the fitted view: the highest value 1 plus 15 percent of the value range 0
    // to 1.
    EXPECT_LT(t.curveViewMax, 1.15f - 0.05f); // dragged down: the values move down with the mouse
    EXPECT_NEAR(t.curveViewMax - t.curveViewMin, span, 1e-5f);
    EXPECT_EQ(t.scrollTick, 0);
    EXPECT_FALSE(t.panning);
    EXPECT_EQ(c.undoSteps(), 0u);
}

TEST(CurveEditor, DuplicateAddsAKeyOneFrameLaterButNeverOntoAnOccupiedTick)
{
    CurveEditor c;
    c.f->selectKeyframe("pot-opacity", 0, false, false);
    c.gui.frames(1, c.draw);
    // The key at tick 0 is selected but the menu opens on the key at 6000, and it is the latter
    // that gets duplicated.
    c.runMenu(c.keyAt(6000, 1.0f), "Duplicate +1 frame");
    ASSERT_EQ(c.keys().size(), 3u);
    EXPECT_EQ(c.keys()[2].timeTick, 6200);
    EXPECT_EQ(c.keys()[2].value[0], 1.0f);
    ASSERT_EQ(c.f->selection.selectedKeyframes.size(), 1u);
    EXPECT_EQ(c.f->selection.selectedKeyframes[0].tick, 6200);
    EXPECT_EQ(logLineText(c.f->document.logLines.back()), "[info] Curve keyframe duplicated");

    // Tick 6200 is now taken by the first duplicate, so the same command must leave the three keys
    // as they are.
    c.runMenu(c.keyAt(6000, 1.0f), "Duplicate +1 frame");
    EXPECT_EQ(c.keys().size(), 3u);
}

TEST(CurveEditor, ResetTangentZeroesTheComponentAndBreaksTheKey)
{
    CurveEditor c;
    // Written straight into the project, bypassing the undo history, so the single undo step
    // expected below belongs to the menu command.
    Keyframe& key = c.keys()[1];
    key.tangentMode = TangentMode::Aligned;
    key.inTangent = {3.0f, 3.0f, 3.0f, 3.0f};
    key.outTangent = {3.0f, 3.0f, 3.0f, 3.0f};
    c.f->selectKeyframe("pot-opacity", 6000, false, false);
    c.gui.frames(1, c.draw);
    c.runMenu(c.keyAt(6000, 1.0f), "Reset tangent");
    EXPECT_EQ(c.keys()[1].tangentMode, TangentMode::Broken);
    EXPECT_EQ(c.keys()[1].inTangent[0], 0.0f);
    EXPECT_EQ(c.keys()[1].outTangent[0], 0.0f);
    EXPECT_EQ(c.keys()[1].outTangent[1], 3.0f); // other components stay
    EXPECT_EQ(c.undoSteps(), 1u);
}

TEST(CurveEditor, ValueBoxDropsTextThatIsNoFiniteNumber)
{
    CurveEditor c;
    c.f->selectKeyframe("pot-opacity", 6000, false, false);
    c.gui.frames(1, c.draw);
    c.runMenu(c.keyAt(6000, 1.0f), "Edit value");
    ASSERT_EQ(c.f->timeline.curveValueEditKey, 1);
    EXPECT_STREQ(c.f->timeline.curveValueEditText, "1");
    // Sets the box's state directly instead of typing. Enter closes the box and resets the key
    // index to -1, so each call has to open it again.
    const auto submit = [&](const char* text) {
        TimelineState& t = c.f->timeline;
        t.curveValueEditTrackId = "pot-opacity";
        t.curveValueEditKey = 1;
        std::snprintf(t.curveValueEditText, sizeof t.curveValueEditText, "%s", text);
        c.gui.frames(1, c.draw);
        const ImVec2 key = c.keyAt(6000, c.keys()[1].value[0]);
        // The box is drawn beside its key; this click, 30 pixels to the right, gives it the
        // keyboard focus that Enter needs.
        c.hoverThenClick(ImVec2(key.x + 30.0f, key.y));
        c.gui.keyPress(ImGuiKey_Enter);
        c.gui.frames(3, c.draw);
        EXPECT_EQ(t.curveValueEditKey, -1) << text;
    };
    submit("abc");
    // Reads as a number but exceeds the largest float, about 3.4e38, so it would become infinite.
    submit("1e40");
    EXPECT_EQ(c.keys()[1].value[0], 1.0f);
    EXPECT_EQ(c.undoSteps(), 0u);
    // Stored as entered: opacity is not held to 1 here.
    submit("2.5");
    EXPECT_EQ(c.keys()[1].value[0], 2.5f);
    EXPECT_EQ(c.undoSteps(), 1u);
    EXPECT_EQ(logLineText(c.f->document.logLines.back()), "[info] Curve keyframe value changed");
}

TEST(ContentCurveEditor, AClickChangesNothingAndADragStopsAtTheEndAndSorts)
{
    CurveEditor c(true);
    ASSERT_NE(CurveEditor::child("/scene_content_curve_editor"), nullptr);
    // Compared with its earlier value, so the check holds whichever state loading the project
    // leaves the flag in.
    const bool unsaved = c.f->document.hasUnsavedChanges;
    c.drag(c.contentKeyAt(0, 0.0f), ImVec2(1.0f, 1.0f));
    EXPECT_EQ(c.undoSteps(), 0u);
    EXPECT_EQ(c.contentKeys()[0].timeTick, 0);
    EXPECT_EQ(c.contentKeys()[0].value[0], 0.0f);
    EXPECT_EQ(c.f->document.hasUnsavedChanges, unsaved);

    // Past the right end: the key stops at the scene's end (10 s) and sorts after the other one.
    c.drag(c.contentKeyAt(0, 0.0f), ImVec2(5000.0f, 0.0f));
    EXPECT_EQ(c.undoSteps(), 1u);
    ASSERT_EQ(c.contentKeys().size(), 2u);
    // The dragged key started at index 0 and is now at index 1, with 10 s * 6000 = 60000 ticks.
    EXPECT_EQ(c.contentKeys()[0].timeTick, 6000);
    EXPECT_EQ(c.contentKeys()[1].timeTick, 60000);
    EXPECT_EQ(logLineText(c.f->document.logLines.back()), "[info] Scene content curve keyframe moved");
}

TEST(ContentCurveEditor, ValueMenuIsOneUndoStepPerOpening)
{
    CurveEditor c(true);
    c.gui.click(c.contentKeyAt(6000, 1.0f), ImGuiMouseButton_Right);
    c.gui.frames(3, c.draw);
    ASSERT_FALSE(GImGui->OpenPopupStack.empty());
    const std::string popup = GImGui->OpenPopupStack.back().Window->Name;
    test::activateItem(c.gui, popup.c_str(), "Value", c.draw, true);
    // Selects the existing text so that the typed number replaces it instead of being added to it.
    c.gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
    c.gui.frames(2, c.draw);
    c.gui.typeText("2.75");
    c.gui.frames(3, c.draw);
    // Checked without a key press to confirm the entry, so the value must be written while the
    // menu is still open. Typing takes several characters, yet leaves one undo step, and a single
    // undo brings back 1.
    EXPECT_FLOAT_EQ(c.contentKeys()[1].value[0], 2.75f);
    EXPECT_EQ(c.undoSteps(), 1u);
    c.f->undo();
    EXPECT_EQ(c.contentKeys()[1].value[0], 1.0f);
}

} // namespace
} // namespace kavro_engine
