// The Inspector's Scene Content section driven through the GUI: copy and paste, the numeric rows'
// clamps and keys, the camera bounds, the 3-D pencil's calibration rules and interaction modes.

#include "document/project_normalization.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/inspector/inspector_scene_content_rows.hpp"
#include "render/kavro_renderer.hpp"
#include "support/gui/gui_harness.hpp"
#include "support/log_lines.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>

namespace kavro_engine {
namespace {

// The window is found by this name, and its id seeds the item ids computed below, so drawing and
// lookup must share the one constant.
constexpr const char* kSceneContentTestWindow = "Inspector";

// One scene, selected as scene content, with a raster picture and an uncalibrated OBJ pencil.
Project contentProject()
{
    Project project = createProject("Content");
    project.scenes = {test::makeScene("s1", 4.0f)};
    AssetRecord pencil;
    pencil.id = "pencil";
    pencil.name = "Pencil";
    pencil.type = AssetKind::Obj;
    project.assets = {pencil};
    return project;
}

// Joins a runtime with a GUI harness. Tests change the scene directly or act on items by id, then
// run frames through draw so that the section reacts.
struct SectionFixture {
    test::RuntimeFixture f{contentProject()};
    // The display is as tall as the window, so that rows far down the section can be reached
    // without scrolling.
    test::GuiHarness gui{test::GuiHarnessOptions{ImVec2(900.0f, 2600.0f), 1.0f / 60.0f}};
    std::function<void()> draw;

    SectionFixture()
    {
        f->selectScene(0);
        f->selectSceneContent();
        // The closure keeps a pointer to this fixture, so the fixture must stay where it was built
        // and not be copied or moved.
        draw = [this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(900.0f, 2600.0f));
            // The undo scope encloses the whole window, so an edit made by any row is seen between
            // its begin and its end.
            f->beginInspectorUndoScope();
            ImGui::Begin(kSceneContentTestWindow);
            f->drawSceneContentInspector(scene());
            ImGui::End();
            f->endInspectorUndoScope();
        };
        // Runs the section before any test acts: the id helpers dereference the window found by
        // name, which does not exist until it has been drawn.
        gui.frames(2, draw);
    }

    Scene& scene() { return f.project().scenes[0]; }

    // An item inside a block: the window, the block's id, its tree node, the item.
    ImGuiID blockItem(int block, const char* node, const char* item) const
    {
        // Repeats ImGui's id stack by hand: the window's id seeds the block number, that seeds the
        // node's label, and that seeds the item's label. A change of nesting in the section
        // changes the ids, and these steps must follow it.
        ImGuiWindow* window = ImGui::FindWindowByName(kSceneContentTestWindow);
        ImGuiID seed = ImHashData(&block, sizeof(block), window->ID);
        seed = ImHashStr(node, 0, seed);
        return ImHashStr(item, 0, seed);
    }

    // Activation is requested in one frame and takes effect when a later frame draws the item,
    // hence the two extra frames. With preferInput a numeric row opens as a text field.
    void activate(ImGuiID id, bool preferInput = false)
    {
        gui.frame([&] {
            ImGui::ActivateItemByID(id);
            // Has to follow ActivateItemByID, which resets these flags.
            if (preferInput) GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
            draw();
        });
        gui.frames(2, draw);
    }
    // For buttons outside the blocks, whose ids hang directly on the window.
    void activateTop(const char* label) { activate(ImGui::FindWindowByName(kSceneContentTestWindow)->GetID(label)); }

    // Replaces a row's value as a user would: open it as text, select the old text, type over it
    // and confirm with Enter. The frames at the end let the section take the value.
    void type(ImGuiID field, const char* text)
    {
        activate(field, true);
        gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
        gui.typeText(text);
        gui.keyPress(ImGuiKey_Enter);
        gui.frames(3, draw);
    }

    // Opens a combo and picks one of its items.
    void choose(ImGuiID combo, const char* item)
    {
        activate(combo);
        // ImGui names combo popups by their depth, so an outermost combo is always "##Combo_00",
        // whichever combo opened it.
        test::activateItem(gui, "##Combo_00", item, draw);
        gui.frames(2, draw);
    }

    // Opens a combo and clicks its row `index` with the mouse, which, unlike activation by id, a
    // disabled item refuses.
    void clickComboRow(ImGuiID combo, int index)
    {
        activate(combo);
        const ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
        // Leaves this helper only. The calling test goes on and fails at its own checks.
        ASSERT_NE(popup, nullptr);
        // A row is as high as the font plus the vertical item spacing. With a 13-pixel font and 4
        // pixels of spacing the step is 17, so the middle of row 2 lies 40.5 pixels below the
        // first row's top.
        const float step = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
        const ImVec2 start = popup->DC.CursorStartPos;
        gui.click(ImVec2(start.x + 8.0f, start.y + static_cast<float>(index) * step + ImGui::GetFontSize() * 0.5f));
        gui.frames(3, draw);
    }

    // Compares whole lines, so the text must include its level, such as "[info] ".
    bool logged(const std::string& line) const
    {
        const std::vector<std::string> lines = shownLines(f.runtime->document.logLines);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST(SceneContentInspector, PasteWaitsForItsBlocksInTheClipboard)
{
    SectionFixture s;
    // An unusual zoom, written directly, that later proves the value came from the copied content.
    s.scene().content.camera.zoom = 1.25f;
    // Nothing has been copied yet, so both pastes must leave the document unmarked and the history
    // empty.
    s.activateTop(kPasteAllContentButton);
    s.activate(s.blockItem(kHandBlockId, "Hand", "Paste##hand_paste"));
    EXPECT_FALSE(s.f->document.hasUnsavedChanges);
    EXPECT_TRUE(s.f->undoHistory.undoStack.empty());

    // A hand alone enables its own paste, not Paste All.
    s.activate(s.blockItem(kHandBlockId, "Hand", "Copy##hand_copy"));
    // Checked before the hand's own paste, because that one marks the document and would hide a
    // wrong Paste All.
    s.activateTop(kPasteAllContentButton);
    EXPECT_FALSE(s.f->document.hasUnsavedChanges);
    s.activate(s.blockItem(kHandBlockId, "Hand", "Paste##hand_paste"));
    EXPECT_TRUE(s.f->document.hasUnsavedChanges);

    s.activateTop(kCopyAllContentButton);
    EXPECT_TRUE(s.logged("[info] All scene content copied"));
    // Written past the GUI, so it adds no undo step. The step counted afterwards belongs to the
    // paste alone.
    s.scene().content.camera.zoom = 3.0f;
    const std::size_t undoSteps = s.f->undoHistory.undoStack.size();
    s.activateTop(kPasteAllContentButton);
    EXPECT_FLOAT_EQ(s.scene().content.camera.zoom, 1.25f);
    EXPECT_EQ(s.f->undoHistory.undoStack.size(), undoSteps + 1); // one step per paste
    s.f->undo();
    // Undo returns to the state just before the paste, including the 3.0 that was written
    // directly, and not to the copied 1.25.
    EXPECT_FLOAT_EQ(s.scene().content.camera.zoom, 3.0f);
}

TEST(SceneContentInspector, TypedValuesKeepTheRowsLimits)
{
    // One typed value and the limit it must land on. The function picks the field to read, so a
    // single loop serves both the hand and the camera.
    struct Case {
        int block;
        const char* node;
        const char* field;
        const char* text;
        std::function<float(const SceneContent&)> value;
        float expected;
    };
    // Delay, jitter, dead zone and shake stop at 0. Zoom and model scale stop at 0.01, so neither
    // can become zero. Motion smoothing stops at 1 from above.
    const Case cases[] = {
        {kHandBlockId, "Hand", "##Follow delay", "-1", [](const SceneContent& c) { return c.hand.followDelay; }, 0.0f},
        {kHandBlockId, "Hand", "##Jitter", "-0.5", [](const SceneContent& c) { return c.hand.jitter; }, 0.0f},
        {kCameraBlockId, "Camera", "##Dead zone", "-1", [](const SceneContent& c) { return c.camera.deadZone; }, 0.0f},
        {kCameraBlockId, "Camera", "##Shake", "-2", [](const SceneContent& c) { return c.camera.shakeAmplitude; },
         0.0f},
        {kCameraBlockId, "Camera", "##Zoom", "0", [](const SceneContent& c) { return c.camera.zoom; }, 0.01f},
        {kHandBlockId, "Hand", "##Model scale", "0.001", [](const SceneContent& c) { return c.hand.pencilModelScale; },
         0.01f},
        {kHandBlockId, "Hand", "##Motion smoothing", "1.5",
         [](const SceneContent& c) { return c.hand.pencilMotionSmoothing; }, 1.0f},
    };
    SectionFixture s;
    // The asset is set directly, so two frames redraw the section with a pencil model before its
    // rows are activated.
    s.scene().content.hand.pencilModelAssetId = "pencil";
    s.gui.frames(2, s.draw);
    for (const Case& c : cases) {
        s.type(s.blockItem(c.block, c.node, c.field), c.text);
        // Every case runs on the same scene, so the field's label is printed to tell which one
        // failed.
        EXPECT_FLOAT_EQ(c.value(s.scene().content), c.expected) << c.field;
    }
    EXPECT_TRUE(s.f->document.hasUnsavedChanges);
}

TEST(SceneContentInspector, BoundsAreSwappedIntoOrder)
{
    SectionFixture s;
    // The maximum was 1, so a minimum of 2 would turn the range round. The two values trade places
    // and give 1 to 2, so the typed number ends up as the maximum.
    s.type(s.blockItem(kCameraBlockId, "Camera", "##Bounds min X"), "2");
    EXPECT_FLOAT_EQ(s.scene().content.camera.boundsMin.x, 1.0f);
    EXPECT_FLOAT_EQ(s.scene().content.camera.boundsMax.x, 2.0f);
    // The same from the other side: the minimum was -1, and typing -3 as the maximum gives -3 to
    // -1.
    s.type(s.blockItem(kCameraBlockId, "Camera", "##Bounds max Y"), "-3");
    EXPECT_FLOAT_EQ(s.scene().content.camera.boundsMin.y, -3.0f);
    EXPECT_FLOAT_EQ(s.scene().content.camera.boundsMax.y, -1.0f);
}

TEST(SceneContentInspector, AKeyAtThePlayheadTakesTheEditedValue)
{
    SectionFixture s;
    SceneContentTrack track;
    track.id = "content_track-1";
    track.target = SceneContentTarget::Hand;
    track.property = SceneContentProperty::Smoothing;
    Keyframe atPlayhead;
    // The playhead has not been moved, so this key lies under it.
    atPlayhead.timeTick = 0;
    atPlayhead.value = {0.18f, 0.0f, 0.0f, 0.0f};
    // Copies value and settings, so both keys start at 0.18 and a change to the wrong one shows.
    Keyframe later = atPlayhead;
    later.timeTick = 12000;
    track.keyframes = {atPlayhead, later};
    s.scene().content.tracks = {track};

    s.type(s.blockItem(kHandBlockId, "Hand", "##Smoothing"), "0.5");
    // Kept over the second edit below, which is valid as long as editing a value does not replace
    // the track list.
    const std::vector<Keyframe>& keys = s.scene().content.tracks[0].keyframes;
    EXPECT_FLOAT_EQ(keys[0].value[0], 0.5f);
    EXPECT_FLOAT_EQ(keys[1].value[0], 0.18f);

    // Away from every key only the base value changes.
    s.f->timeline.sceneTime = 1.0f;
    // One second is tick 6000, between the keys at 0 and 12000. The edit must neither change a key
    // nor add a new one.
    s.type(s.blockItem(kHandBlockId, "Hand", "##Smoothing"), "0.25");
    EXPECT_FLOAT_EQ(s.scene().content.hand.smoothing, 0.25f);
    EXPECT_FLOAT_EQ(keys[0].value[0], 0.5f);
    EXPECT_FLOAT_EQ(keys[1].value[0], 0.18f);
}

TEST(SceneContentInspector, AnUncalibratedPencilKeepsAxisAndTipButCannotAim)
{
    SectionFixture s;
    // This reference is used to the end of the test, which therefore performs no undo.
    SceneHand& hand = s.scene().content.hand;
    hand.pencilModelAssetId = "pencil";
    s.gui.frames(2, s.draw);

    // Axis and tip side stay editable without calibration, as they describe the model. Aiming does
    // not.
    s.choose(s.blockItem(kHandBlockId, "Hand", "Model axis"), "z");
    EXPECT_EQ(hand.pencilModelAxis, PencilModelAxis::Z);
    s.choose(s.blockItem(kHandBlockId, "Hand", "Tip side"), "max");
    EXPECT_EQ(hand.pencilModelTip, PencilModelTip::Max);
    const ImGuiID aimCombo = s.blockItem(kHandBlockId, "Hand", kAutoAimModeCombo);
    // Row 2 is the viewer mode, the same row that the last click picks. While the pencil is
    // uncalibrated the row is disabled and the mode stays Off.
    s.clickComboRow(aimCombo, 2);
    EXPECT_EQ(hand.pencilAutoAimMode, PencilAutoAimMode::Off);
    s.gui.frames(2, s.draw); // the click closed the popup

    // The axis and tip edits have already marked the document, so the button is checked against
    // this value and not against false.
    const bool unsaved = s.f->document.hasUnsavedChanges;
    // The button still answers, but with a warning only: neither the aim mode nor the unsaved mark
    // may change.
    s.activate(s.blockItem(kHandBlockId, "Hand", kPlaceTipButton));
    EXPECT_TRUE(s.logged(std::string("[warning] ") + kPlaceTipUncalibrated));
    EXPECT_EQ(hand.pencilAutoAimMode, PencilAutoAimMode::Off);
    EXPECT_EQ(s.f->document.hasUnsavedChanges, unsaved);

    // Calibrated, the same click aims from the viewer.
    s.f.project().assets[0].pencilCalibration.enabled = true;
    s.gui.frames(2, s.draw);
    // The same id works again, because it is computed from labels that have not changed.
    s.clickComboRow(aimCombo, 2);
    EXPECT_EQ(hand.pencilAutoAimMode, PencilAutoAimMode::FromViewer);
}

TEST(SceneContentInspector, CalibrateHoldsTheShownPoseAndFollowDrawingResumesFromIt)
{
    SectionFixture s;
    SceneHand& hand = s.scene().content.hand;
    // A copy, taken before calibrating overwrites the hand's transform. The undo at the end must
    // bring it back.
    const Transform stored = hand.transform;
    // Differs from the stored pose, so the test can tell whether calibrating took what was on
    // screen or kept the scene's own values.
    Transform shown;
    shown.position = {0.4f, -0.2f, 0.1f};
    shown.rotation = {0.0f, 0.0f, 0.7f};
    shown.scale = {1.5f, 1.5f, 1.5f};
    // The evaluation is filled in by hand to stand for a drawn frame. The pose has to be marked
    // valid and belong to the enabled scene 0.
    SceneEvaluation& evaluation = s.f->playback.evaluation;
    evaluation.sceneEnabled = true;
    evaluation.sceneIndex = 0;
    evaluation.pencilModelTransform = shown;
    evaluation.pencilModelTransformValid = true;
    // A rotation link is faked through its two ids, to show that entering calibration drops it.
    s.f->handPencilLinkSceneId = "s1";
    s.f->handPencilLinkAssetId = "pencil";

    // The mode combo sits in the tools table, whose id heads the stack of its cells.
    const ImGuiID modeCombo = ImHashStr(kPencilModeCombo, 0, s.blockItem(kHandBlockId, "Hand", kPencilToolsTable));
    s.choose(modeCombo, kPencilModeNames[1]);
    EXPECT_EQ(s.f->ui.pencilInteractionMode, 1);
    // The shown pose becomes the hand's own and the pencil is frozen, so the model does not jump
    // when the mode changes.
    EXPECT_EQ(hand.transform, shown);
    EXPECT_TRUE(hand.pencilFrozen);
    EXPECT_TRUE(s.f->handPencilLinkSceneId.empty() && s.f->handPencilLinkAssetId.empty());
    // Calibrating changed the document: it is unsaved and undoable.
    EXPECT_TRUE(s.f->document.hasUnsavedChanges);

    // Filled in again, so that the switch back finds a valid shown pose whatever the frames in
    // between did to the evaluation.
    s.f->playback.evaluation.pencilModelTransform = shown;
    s.f->playback.evaluation.pencilModelTransformValid = true;
    s.f->playback.evaluation.sceneEnabled = true;
    s.f->playback.evaluation.sceneIndex = 0;
    s.choose(modeCombo, kPencilModeNames[0]);
    EXPECT_EQ(s.f->ui.pencilInteractionMode, 0);
    EXPECT_FALSE(hand.pencilFrozen);
    // Following starts from the shown pose: x and y are taken over, and the rotation about z, 0.7,
    // becomes the angle. The pending offset marks that the follow state still has to be matched to
    // the drawing.
    const PencilFollowState& follow = s.f->renderer.pencilFollow;
    EXPECT_TRUE(follow.valid && follow.offsetPending);
    EXPECT_EQ(follow.sceneIndex, 0);
    EXPECT_FLOAT_EQ(follow.position.x, shown.position.x);
    EXPECT_FLOAT_EQ(follow.position.y, shown.position.y);
    EXPECT_FLOAT_EQ(follow.angle, shown.rotation.z);

    s.f->undo();
    // Read through scene() again, because the undo may have replaced the object behind the earlier
    // reference.
    EXPECT_EQ(s.scene().content.hand.transform, stored);
}

} // namespace
} // namespace kavro_engine
