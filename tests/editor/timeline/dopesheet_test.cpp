// The dopesheet in the Timeline window with synthetic mouse input: key selection and drags with
// their undo step, keys of a clip that does not start the scene at its beginning, double-click keys
// on content rows, the switches that write the editor configuration, the clip speed control, and
// clip names cut at their clips.

#include "editor/timeline/timeline_panel.hpp"
#include "support/gui/text_recorder.hpp"
#include "support/log_lines.hpp"

#include "editor/core/panel_test_helpers.hpp"
#include "editor/core/runtime_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::GuiHarnessOptions;
using test::makeEntry;
using test::makeObject;
using test::makeScene;
using test::RecordedText;
using test::RuntimeFixture;
using test::TextRecorder;

// Rows of a scene without layers: Hand header and 9 rows, Camera header and 12 rows, then objects.
constexpr int kHandPositionRow = 1;
constexpr int kObjectPositionRow = 24;

// Scene "a" of 10 s with the object "Pot", its position keyed at scene tick 6000, on one clip.
Project keyedProject(SequenceEntry entry)
{
    Project project;
    project.settings.fps = 30;
    Scene scene = makeScene("a", 10.0f);
    scene.objects.push_back(makeObject("pot", "Pot"));
    TimelineTrack track;
    track.id = "pot-position";
    track.objectId = "pot";
    track.property = AnimatedProperty::Position;
    Keyframe key;
    key.timeTick = 6000;
    track.keyframes.push_back(key);
    scene.tracks.push_back(track);
    project.scenes.push_back(scene);
    project.sequence.push_back(entry);
    return project;
}

struct Dopesheet {
    RuntimeFixture f;
    GuiHarness gui{GuiHarnessOptions{ImVec2(1600.0f, 1400.0f)}};
    std::function<void()> draw = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1500.0f, 1300.0f));
        f->drawTimeline();
    };

    explicit Dopesheet(SequenceEntry entry) : f(keyedProject(std::move(entry)))
    {
        f->selectScene(0);
        f->timeline.sync = false; // keep the view where the test put it
        f->timeline.scrollTick = 0;
        f->timeline.pixelsPerSecond = 100.0f;
        gui.frames(2, draw);
    }

    // Top-left corner of the surface: where the dopesheet child's contents start.
    ImVec2 origin() const
    {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::string_view(window->Name).find("/timeline_dopesheet_") != std::string_view::npos)
                return window->DC.CursorStartPos;
        }
        ADD_FAILURE() << "no dopesheet child";
        return ImVec2();
    }
    float rowHeight() const { return std::max(GImGui->FontSize + 8.0f, 28.0f); }
    float headerHeight() const { return std::max(GImGui->FontSize + 10.0f, 30.0f); }
    // A point on project tick `tick` of row `row`, `dy` below the row's centre.
    ImVec2 at(int64_t tick, int row, float dy = 0.0f) const
    {
        const ImVec2 o = origin();
        const float x = o.x + 190.0f + static_cast<float>(tick) / 6000.0f * f.runtime->timeline.pixelsPerSecond;
        return ImVec2(x, o.y + headerHeight() + rowHeight() * (static_cast<float>(row) + 1.5f) + dy);
    }
    void drag(ImVec2 from, float dx)
    {
        gui.mouseMove(from);
        gui.frames(1, draw);
        gui.mouseDown();
        gui.frames(2, draw);
        gui.mouseMove(ImVec2(from.x + dx, from.y));
        gui.frames(2, draw);
        gui.mouseUp();
        gui.frames(2, draw);
    }
    void doubleClick(ImVec2 at)
    {
        gui.click(at);
        gui.frames(2, draw);
        gui.click(at);
        gui.frames(2, draw);
    }
    std::size_t undoSteps() { return f->undoHistory.undoStack.size(); }
    Keyframe& key() { return f.project().scenes[0].tracks[0].keyframes[0]; }
};

TEST(Dopesheet, KeyDragIsOneUndoStepOnlyPastTwoPixels)
{
    Dopesheet d(makeEntry("a", 0));
    d.drag(d.at(6000, kObjectPositionRow), 2.0f);
    EXPECT_EQ(d.undoSteps(), 0u);
    EXPECT_EQ(d.key().timeTick, 6000);
    EXPECT_EQ(d.f->selection.selectedTrackId, "pot-position");
    EXPECT_EQ(d.f->selection.selectedObject, 0);

    d.drag(d.at(6000, kObjectPositionRow), 100.0f); // one second at 100 px/s
    EXPECT_EQ(d.undoSteps(), 1u);
    EXPECT_EQ(d.key().timeTick, 12000);
    ASSERT_EQ(d.f->selection.selectedKeyframes.size(), 1u);
    EXPECT_EQ(d.f->selection.selectedKeyframes[0].tick, 12000);
    EXPECT_TRUE(d.f->document.hasUnsavedChanges);
    EXPECT_TRUE(logLineText(d.f->document.logLines.back()).ends_with("Timeline keyframes moved"));
    EXPECT_FALSE(d.f->timeline.draggingKeys);
}

TEST(Dopesheet, CtrlClickDeselectsAKeyWithoutDragging)
{
    Dopesheet d(makeEntry("a", 0));
    d.f->selectKeyframe("pot-position", 6000, false, false);
    d.gui.mouseMove(d.at(6000, kObjectPositionRow));
    d.gui.frames(1, d.draw);
    d.gui.keyDown(ImGuiMod_Ctrl);
    d.gui.mouseDown();
    d.gui.frames(2, d.draw);
    EXPECT_TRUE(d.f->selection.selectedKeyframes.empty());
    EXPECT_FALSE(d.f->timeline.draggingKeys);
    d.gui.mouseMove(d.at(12000, kObjectPositionRow));
    d.gui.frames(2, d.draw);
    d.gui.mouseUp();
    d.gui.keyUp(ImGuiMod_Ctrl);
    d.gui.frames(2, d.draw);
    EXPECT_EQ(d.key().timeTick, 6000);
    EXPECT_EQ(d.undoSteps(), 0u);
}

// A clip at 2 s that enters its scene at 1 s: the key at scene tick 6000 shows at project tick
// 12000, where the playhead shows that scene moment; dragged one second it lands at scene tick 12000.
TEST(Dopesheet, KeysSitWhereTheClipShowsThem)
{
    Dopesheet d(makeEntry("a", 12000, 60000, 1.0f, 6000));
    d.drag(d.at(12000, kObjectPositionRow), 100.0f);
    EXPECT_EQ(d.key().timeTick, 12000);
    d.f->timeline.globalTick = 18000;
    d.f->evaluateAtGlobalTick();
    EXPECT_FLOAT_EQ(d.f->timeline.sceneTime, 2.0f);
}

// The key on scene a's last tick lies where scene b's clip begins: a click selects the key and
// keeps scene a, rather than moving to scene b where the key cannot be edited.
TEST(Dopesheet, AKeyOnTheScenesLastTickIsSelectedInItsScene)
{
    Dopesheet d(makeEntry("a", 0, 60000));
    d.key().timeTick = 60000;
    Scene second = makeScene("b", 5.0f);
    second.objects.push_back(makeObject("lamp", "Lamp"));
    d.f.project().scenes.push_back(second);
    d.f.project().sequence.push_back(makeEntry("b", 60000, 30000));
    d.gui.frames(2, d.draw);

    d.gui.click(d.at(60000, kObjectPositionRow));
    d.gui.frames(3, d.draw);
    EXPECT_EQ(d.f->selection.selectedScene, 0);
    EXPECT_EQ(d.f->selection.selectedObject, 0);
    EXPECT_EQ(d.f->selection.selectedKeyframes, (std::vector<SelectedKeyframe>{{"pot-position", 60000}}));
    EXPECT_EQ(d.f->timeline.globalTick, 60000);
    EXPECT_FLOAT_EQ(d.f->timeline.sceneTime, 10.0f);
}

TEST(Dopesheet, SpeedTwoKeysMoveTwiceAsFarAndStopAtZero)
{
    Dopesheet d(makeEntry("a", 0, 60000, 2.0f));
    d.drag(d.at(3000, kObjectPositionRow), 100.0f);
    EXPECT_EQ(d.key().timeTick, 18000);
    d.drag(d.at(9000, kObjectPositionRow), -1000.0f);
    EXPECT_EQ(d.key().timeTick, 0);
}

TEST(Dopesheet, DoubleClickOnAHandRowCreatesTheTrackThenReplacesItsKey)
{
    Dopesheet d(makeEntry("a", 0));
    d.doubleClick(d.at(12000, kHandPositionRow));
    const std::vector<SceneContentTrack>& tracks = d.f.project().scenes[0].content.tracks;
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].target, SceneContentTarget::Hand);
    EXPECT_EQ(tracks[0].property, SceneContentProperty::Position);
    ASSERT_EQ(tracks[0].keyframes.size(), 1u);
    EXPECT_EQ(tracks[0].keyframes[0].timeTick, 12000);
    EXPECT_EQ(d.f->selection.selectedContentTrackId, tracks[0].id);
    EXPECT_EQ(d.undoSteps(), 1u);

    // Near the row's top edge the key is not under the mouse, so the row takes the double-click.
    // The key there keeps its own interpolation: its value is written, no key is added.
    d.f.project().scenes[0].content.tracks[0].keyframes[0].outInterpolation = KeyframeInterpolation::Constant;
    d.doubleClick(d.at(12000, kHandPositionRow, -11.0f));
    ASSERT_EQ(tracks.size(), 1u);
    ASSERT_EQ(tracks[0].keyframes.size(), 1u);
    EXPECT_EQ(tracks[0].keyframes[0].outInterpolation, KeyframeInterpolation::Constant);
    EXPECT_EQ(d.undoSteps(), 2u);
    EXPECT_TRUE(logLineText(d.f->document.logLines.back()).ends_with("Scene content keyframe added"));
}

// Scrolled down, the rows pass under the ruler and the clip row, which stay at the top of the
// dopesheet: a press there lands on the clip, not on the key scrolled under it; below them the key
// answers as before.
TEST(Dopesheet, TheRulerAndClipRowStayWhileTheRowsScroll)
{
    Dopesheet d(makeEntry("a", 0));
    d.draw = [&d] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1500.0f, 360.0f));
        d.f->drawTimeline();
    };
    d.gui.frames(2, d.draw);
    ImGuiWindow* child = nullptr;
    for (ImGuiWindow* window : GImGui->Windows) {
        if (std::string_view(window->Name).find("/timeline_dopesheet_") != std::string_view::npos) child = window;
    }
    ASSERT_NE(child, nullptr);
    const float clipRowCentre = child->DC.CursorStartPos.y + d.headerHeight() + d.rowHeight() * 0.5f;
    const float underClipRow = d.at(6000, kObjectPositionRow).y - clipRowCentre;
    ImGui::SetScrollY(child, underClipRow);
    d.gui.frames(2, d.draw);
    ASSERT_NEAR(child->Scroll.y, underClipRow, 0.5f);
    const ImVec2 key = d.at(6000, kObjectPositionRow);
    ASSERT_NEAR(key.y, clipRowCentre, 0.5f);

    d.gui.mouseMove(key);
    d.gui.frames(1, d.draw);
    d.gui.mouseDown();
    d.gui.frames(2, d.draw);
    EXPECT_TRUE(d.f->timeline.clipDragActive);
    EXPECT_TRUE(d.f->selection.selectedKeyframes.empty());
    d.gui.mouseUp();
    d.gui.frames(2, d.draw);

    ImGui::SetScrollY(child, underClipRow - 3.0f * d.rowHeight());
    d.gui.frames(2, d.draw);
    d.gui.click(d.at(6000, kObjectPositionRow));
    d.gui.frames(2, d.draw);
    EXPECT_EQ(d.f->selection.selectedKeyframes, (std::vector<SelectedKeyframe>{{"pot-position", 6000}}));
}

// A scene name longer than its clip is cut at the clip's right edge: none of it is drawn over the
// next clip or past the last one.
TEST(Dopesheet, AClipsNameIsCutAtItsClip)
{
    Dopesheet d(makeEntry("a", 0, 6000));
    const std::string longName(200, 'W');
    d.f.project().scenes[0].name = longName;
    d.f.project().scenes.push_back(makeScene("b", 1.0f));
    d.f.project().sequence.push_back(makeEntry("b", 6000, 6000));

    TextRecorder recorder;
    d.gui.frames(1, d.draw);
    const auto label = std::find_if(recorder.texts.begin(), recorder.texts.end(),
                                    [&](const RecordedText& text) { return text.text == longName; });
    ASSERT_NE(label, recorder.texts.end());
    const float clipEnd = d.at(6000, 0).x;
    EXPECT_GT(label->rect.Max.x, d.at(12000, 0).x); // the name is wider than both clips
    EXPECT_LE(label->clip.Max.x, clipEnd + 0.5f);
    EXPECT_GE(label->clip.Min.x, d.at(0, 0).x - 0.5f);
}

TEST(Dopesheet, SyncAndFollowSaveTheConfigurationSnapDoesNot)
{
    Dopesheet d(makeEntry("a", 0));
    const std::filesystem::path config = d.f->editorConfigPath();
    test::activateItem(d.gui, test::childWindowName("Timeline", "timeline_body").c_str(), "Snap", d.draw);
    EXPECT_FALSE(d.f->timeline.snap);
    EXPECT_FALSE(std::filesystem::exists(config));
    test::activateItem(d.gui, test::childWindowName("Timeline", "timeline_body").c_str(), "Sync", d.draw);
    EXPECT_TRUE(d.f->timeline.sync);
    EXPECT_TRUE(std::filesystem::exists(config));
    std::filesystem::remove(config);
    test::activateItem(d.gui, test::childWindowName("Timeline", "timeline_body").c_str(), "Follow", d.draw);
    EXPECT_TRUE(d.f->timeline.follow);
    EXPECT_TRUE(std::filesystem::exists(config));
}

TEST(Dopesheet, ClipSpeedSliderAndItsResetAreOneUndoStepEach)
{
    Dopesheet d(makeEntry("a", 0));
    // Find the slider by hovering down the column where it is right-aligned, past the scrubber.
    const ImGuiID scrubber = ImGui::FindWindowByName("Timeline")->GetID("##project_timeline");
    const float column = 1500.0f - ImGui::GetStyle().WindowPadding.x - 50.0f;
    ImVec2 grab;
    for (float y = 20.0f; y < 200.0f && grab.y == 0.0f; y += 3.0f) {
        d.gui.mouseMove(ImVec2(column, y));
        d.gui.frames(1, d.draw);
        const ImGuiID hovered = GImGui->HoveredId;
        if (hovered != 0 && hovered != scrubber &&
            std::string_view(GImGui->HoveredWindow->Name) == test::childWindowName("Timeline", "timeline_body")) {
            grab = ImVec2(column, y);
        }
    }
    ASSERT_GT(grab.y, 0.0f);

    d.drag(ImVec2(grab.x + 20.0f, grab.y), 20.0f);
    const float dragged = d.f.project().sequence[0].speed;
    EXPECT_GT(dragged, 2.0f);
    EXPECT_EQ(d.undoSteps(), 1u);

    // "Speed" stands left of the 100-pixel slider, which ends at the content's right edge (left of
    // the scrollbar of the Timeline's body); the scan met the slider's top edge.
    const float sliderLeft =
        ImGui::FindWindowByName(test::childWindowName("Timeline", "timeline_body").c_str())->WorkRect.Max.x - 100.0f;
    const ImVec2 word(sliderLeft - ImGui::GetStyle().ItemSpacing.x - 6.0f, grab.y + 8.0f);
    d.doubleClick(word);
    EXPECT_FLOAT_EQ(d.f.project().sequence[0].speed, 1.0f);
    EXPECT_EQ(d.undoSteps(), 2u);

    // A window lying over the control takes the double-click itself.
    d.drag(ImVec2(grab.x + 20.0f, grab.y), 20.0f);
    ASSERT_GT(d.f.project().sequence[0].speed, 2.0f);
    const std::function<void()> timeline = d.draw;
    d.draw = [&] {
        timeline();
        ImGui::SetNextWindowPos(ImVec2(word.x - 40.0f, word.y - 40.0f));
        ImGui::SetNextWindowSize(ImVec2(200.0f, 80.0f));
        ImGui::Begin("Cover");
        ImGui::End();
    };
    d.gui.frames(2, d.draw);
    const float covered = d.f.project().sequence[0].speed;
    d.doubleClick(word);
    EXPECT_FLOAT_EQ(d.f.project().sequence[0].speed, covered);
    EXPECT_EQ(d.undoSteps(), 3u);
}

} // namespace
} // namespace kavro_engine
