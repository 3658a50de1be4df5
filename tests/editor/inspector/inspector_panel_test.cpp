// The Inspector: which asset it previews and how tall, and its object and visual-layer sections
// driven with synthetic input on a runtime without a window.

#include "editor/inspector/inspector_panel.hpp"

#include "animation/effects.hpp"
#include "document/draw_setting_fields.hpp"
#include "document/project_normalization.hpp"
#include "document/text_utils.hpp"
#include "editor/core/keyframe_edits.hpp"
#include "editor/core/runtime.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/frame/panel_hosts.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "support/gui/gui_harness.hpp"
#include "support/gui/item_recorder.hpp"
#include "support/log_lines.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::RuntimeFixture;

// The id doubles as the display name. Without a source argument the asset's source stays empty.
AssetRecord makeAsset(std::string id, AssetKind kind, std::string source = {})
{
    AssetRecord asset;
    asset.id = std::move(id);
    // Copied from the asset because the parameter was moved from on the line above and no longer
    // holds the id.
    asset.name = asset.id;
    asset.type = kind;
    asset.source = std::move(source);
    return asset;
}

// The selection is tried in steps: an object in a valid scene, then the selected asset, then the
// pencil model when the scene content is selected. An empty expected string stands for a null
// result.
TEST(InspectorPreviewAsset, ChoosesProceduralThenMeshThenThePencilModel)
{
    Project project = createProject("Preview");
    project.assets = {makeAsset("proc", AssetKind::Procedural), makeAsset("mesh", AssetKind::Obj),
                      makeAsset("glb", AssetKind::Gltf), makeAsset("svg", AssetKind::Svg),
                      makeAsset("pencil", AssetKind::Gltf)};
    Scene scene = test::makeScene("s", 5.0f);
    scene.objects = {test::makeObject("a", "A", "proc"), test::makeObject("b", "B", "mesh"),
                     test::makeObject("c", "C", "svg")};
    scene.content.hand.pencilModelAssetId = "pencil";
    project.scenes = {scene};

    struct Case {
        int scene;
        int object;
        int asset;
        bool content;
        const char* expected;
    };
    // Object 2 uses an SVG, which has no preview, and it still keeps the pencil model from showing
    // when the content is selected. An index out of range counts as no selection: object 7 falls
    // through to the pencil, and scene -1 makes object 0 irrelevant, so asset 1 gives "mesh".
    const Case cases[] = {
        {0, 0, -1, false, "proc"}, {0, 1, 3, false, "mesh"},   {0, 2, -1, false, ""}, {0, 2, -1, true, ""},
        {0, -1, 0, false, "proc"}, {0, -1, 2, false, "glb"},   {0, -1, 3, false, ""}, {0, -1, -1, true, "pencil"},
        {0, -1, -1, false, ""},    {0, 7, -1, true, "pencil"}, {5, -1, -1, true, ""}, {0, -1, 99, false, ""},
        {-1, 0, 1, false, "mesh"},
    };
    for (const Case& c : cases) {
        EditorSelection selection;
        selection.selectedScene = c.scene;
        selection.selectedObject = c.object;
        selection.selectedAsset = c.asset;
        selection.sceneContentSelected = c.content;
        const AssetRecord* asset = findInspectorPreviewAsset(project, selection);
        EXPECT_EQ(asset ? asset->id : std::string(), c.expected)
            << c.scene << " " << c.object << " " << c.asset << " " << c.content;
    }
}

TEST(InspectorPreviewAsset, HeightFollowsTheAspectAndNeverDropsBelowTheMinimum)
{
    struct Case {
        float width;
        int32_t aspect;
        float height;
    };
    // Aspect 0 is 4:3 (300 * 3 / 4 = 225), 1 is 16:10 (320 gives 200) and 2 is 16:9 (640 gives
    // 360). An unknown value such as 7 acts like 0. A width of 100 would give 75 and is raised to
    // the minimum of 120, as is a width of 0.
    const Case cases[] = {{300.0f, 0, 225.0f}, {100.0f, 0, 120.0f}, {320.0f, 1, 200.0f},
                          {640.0f, 2, 360.0f}, {0.0f, 0, 120.0f},   {300.0f, 7, 225.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(inspectorPreviewHeight(c.width, c.aspect), c.height) << c.width;
}

// A runtime with one scene: object "o1" of OBJ asset "pot" and a visual layer "layer". The draw
// profile gives fill delay 1.25 s. Frames draw the Inspector inside its undo scope.
struct InspectorFixture {
    // Declared before the GUI harness, so it is built first and destroyed last.
    RuntimeFixture f;
    GuiHarness gui{test::GuiHarnessOptions{ImVec2(1280.0f, 2000.0f), 1.0f / 60.0f}};
    // Optional hook that runs in every frame after the context is built and before the panel
    // draws. Tests use it to replace or wrap callbacks of the context, and it must be set before
    // the frames that need it.
    std::function<void(InspectorContext&)> adjust;
    std::function<void()> draw;

    static Project makeProject()
    {
        Project project = createProject("Inspector");
        // A value the tests can recognise, so that a fill delay taken from the profile can be told
        // apart from one typed into the object.
        project.settings.progressiveDrawProfiles[0].fillDelay = 1.25f;
        project.assets = {makeAsset("pot", AssetKind::Obj)};
        Scene scene = test::makeScene("s", 10.0f);
        scene.objects = {test::makeObject("o1", "Pot", "pot")};
        SceneVisualLayer layer;
        layer.id = "layer";
        layer.name = "Depth";
        scene.visualLayers = {layer};
        project.scenes = {scene};
        return project;
    }

    InspectorFixture() : f(makeProject())
    {
        // The lambda captures this, so a fixture must stay where it was built; a copy or a moved
        // one would still draw the old object.
        draw = [this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(560.0f, 1990.0f));
            // The scope opens before the context is built and closes after the draw, so edits made
            // by widgets in this frame fall inside it. Leaving out either call would break the
            // undo checks below.
            f->beginInspectorUndoScope();
            InspectorContext ctx = inspectorPanelContext(*f);
            if (adjust) adjust(ctx);
            f->inspectorPanel.draw(ctx);
            f->endInspectorUndoScope();
        };
        f->selectScene(0);
    }

    // Looks the object up on each call, so tests need not hold a reference across an edit or undo
    // that may replace the project's contents.
    SceneObject& object() { return f.project().scenes[0].objects[0]; }
    SceneVisualLayer& layer() { return f.project().scenes[0].visualLayers[0]; }

    static ImGuiWindow* contentWindow()
    {
        // ImGui appends a hash to the name of a child window, so only the start of the name can be
        // compared. The result is null until a frame has drawn the panel, which is why tests run
        // frames first.
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::string_view(window->Name).starts_with("Inspector/inspector_content")) return window;
        }
        return nullptr;
    }

    // Activates the item `label` inside the ID scope `scope` (none when null) of the content child.
    void activate(const char* scope, const char* label, bool preferInput = false)
    {
        gui.frame([&] {
            if (ImGuiWindow* window = contentWindow()) {
                // Rebuilds the ID that ImGui gives the widget: the label hashed with the enclosing
                // ID as seed. Between frames the top of the window's stack is its own ID, which
                // fits items outside any scope. A wrong scope or label matches no item, so nothing
                // is activated and only later checks fail.
                const ImGuiID seed = scope ? window->GetID(scope) : window->IDStack.back();
                ImGui::ActivateItemByID(ImHashStr(label, 0, seed));
                // Must follow ActivateItemByID, which clears these flags. With it a drag or slider
                // opens as a text field instead of starting a keyboard adjustment.
                if (preferInput) GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
            }
            draw();
        });
        // ImGui queues the activation and applies it when the item is submitted in a later frame,
        // so one frame alone would not be enough.
        gui.frames(2, draw);
    }

    void type(const char* text)
    {
        // Needs a text field that is already active. Enter commits the text, and the frames after
        // it let the panel take over the value.
        gui.typeText(text);
        gui.keyPress(ImGuiKey_Enter);
        gui.frames(3, draw);
    }

    // Chooses `item` in the combo that is open now.
    void chooseInOpenPopup(const char* item)
    {
        // Guards the call to back() on an empty stack. A failed ASSERT leaves only this helper, so
        // the calling test goes on.
        ASSERT_FALSE(GImGui->OpenPopupStack.empty());
        // The last entry is the innermost open popup. Its window stays null until the popup has
        // been drawn once, hence the check that follows.
        const ImGuiWindow* popup = GImGui->OpenPopupStack.back().Window;
        ASSERT_NE(popup, nullptr);
        test::activateItem(gui, popup->Name, item, draw);
    }
};

TEST(InspectorObjectSection, TypedFillDelayIsClampedAndBecomesAnOverrideThatItsButtonRemoves)
{
    InspectorFixture t;
    t.f->selectObject(0);
    t.gui.frames(2, t.draw);
    EXPECT_FLOAT_EQ(t.object().draw.fillDelay, 1.25f); // the profile's value shows

    t.activate(nullptr, "##Fill delay", true);
    // Selects the old text so that the typed 40 replaces it instead of being inserted into it.
    t.gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
    t.type("40");
    // 40 lies above the upper limit of 30, so the clamped value is stored. The same edit sets the
    // override flag and marks the document as unsaved.
    EXPECT_FLOAT_EQ(t.object().draw.fillDelay, 30.0f);
    EXPECT_TRUE(hasDrawOverride(t.object(), DrawSettingField::FillDelay));
    EXPECT_TRUE(t.f->document.hasUnsavedChanges);

    // The remove button has the same label on different rows, so the row's "fill_delay" scope is
    // needed to pick the right one.
    t.activate("fill_delay", "##remove_override");
    EXPECT_FALSE(hasDrawOverride(t.object(), DrawSettingField::FillDelay));
    // Without the override the object goes back to the profile's 1.25 once the panel has drawn
    // again.
    t.gui.frames(1, t.draw);
    EXPECT_FLOAT_EQ(t.object().draw.fillDelay, 1.25f);
}

TEST(InspectorObjectSection, DoubleClickOnTheSpeedRowSetsOneAndKeepsTheOverride)
{
    InspectorFixture t;
    t.f->selectObject(0);
    t.object().draw.speed = 2.5f;
    // Set by hand so that the last check can show that resetting the speed leaves the override in
    // place.
    setDrawOverride(t.object(), DrawSettingField::Speed, true);
    ImVec2 fieldMin;
    ImVec2 fieldMax;
    t.adjust = [&](InspectorContext& ctx) {
        // The panel calls this hint right after it submits a numeric field, so ImGui's last item
        // rectangle is that field's. The test needs only its vertical extent, to find the height
        // of the row.
        ctx.showNumericFieldHint = [&](bool, const char* label, bool) {
            if (std::string_view(label) != "Draw speed") return;
            fieldMin = ImGui::GetItemRectMin();
            fieldMax = ImGui::GetItemRectMax();
        };
    };
    t.gui.frames(2, t.draw);
    // On the row's label, right of its override indicator.
    const ImVec2 point(InspectorFixture::contentWindow()->Pos.x + 50.0f, (fieldMin.y + fieldMax.y) * 0.5f);
    // Two clicks on one point with little frame time between them count as a double click in
    // ImGui. The row must react to it on the label, not in the number field.
    t.gui.click(point);
    t.gui.frames(1, t.draw);
    t.gui.click(point);
    t.gui.frames(2, t.draw);
    EXPECT_FLOAT_EQ(t.object().draw.speed, 1.0f);
    EXPECT_TRUE(hasDrawOverride(t.object(), DrawSettingField::Speed));
}

TEST(InspectorObjectSection, AddEffectAppendsAnEffectStartingAtTheSceneTime)
{
    InspectorFixture t;
    t.f->selectObject(0);
    // Differs from zero so that an effect that ignored the playhead would fail the comparison
    // below.
    t.f->timeline.sceneTime = 1.5f;
    t.gui.frames(2, t.draw);
    t.activate(nullptr, "Add Effect");
    // Takes the first registered effect and its display name instead of fixed text, so the test
    // does not depend on the order or wording of the list.
    const EffectDefinition& first = effectDefinitions().front();
    t.chooseInOpenPopup(first.displayName.c_str());

    ASSERT_EQ(t.object().effects.size(), 1u);
    // The whole struct is compared, so fields not set here must keep their defaults in the added
    // effect as well.
    EffectSettings expected;
    expected.type = first.id;
    expected.start = 1.5f;
    expected.duration = 1.0f;
    expected.amount = 1.0f;
    expected.targetCluster = 0;
    expected.directionDegrees = 90.0f;
    EXPECT_EQ(t.object().effects[0], expected);
    EXPECT_EQ(logLineText(t.f->document.logLines.back()), "[info] Effect added");
}

TEST(InspectorObjectSection, ADragOverSeveralFramesIsOneUndoStep)
{
    InspectorFixture t;
    t.f->selectObject(0);
    EffectSettings flyAway;
    // The effect must be of a type whose section draws the direction row, because the mouse
    // position below is worked out from that row.
    flyAway.type = "fly_away";
    t.object().effects = {flyAway};
    ImVec2 dieMin;
    t.adjust = [&](InspectorContext& ctx) {
        ctx.showNumericFieldHint = [&](bool, const char* label, bool) {
            if (std::string_view(label) == "Effect direction") dieMin = ImGui::GetItemRectMin();
        };
    };
    t.gui.frames(3, t.draw);
    // The target-cluster drag is the row above the direction row, its die above the direction's die.
    const float rowStep = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
    // Starts 40 pixels left of the die's left edge, which is inside the drag field. One row step
    // up reaches the target-cluster row, and half a frame height down reaches its middle.
    ImVec2 at(dieMin.x - 40.0f, dieMin.y - rowStep + ImGui::GetFrameHeight() * 0.5f);
    const std::size_t before = t.f->undoHistory.undoStack.size();
    t.gui.mouseMove(at);
    t.gui.frames(1, t.draw);
    t.gui.mouseDown();
    t.gui.frames(1, t.draw);
    // Five moves of 12 pixels, 60 in all, each drawn in its own frame. The value changes while the
    // button is held, so an undo step per frame would show up in the count.
    for (int step = 0; step < 5; ++step) {
        at.x += 12.0f;
        t.gui.mouseMove(at);
        t.gui.frames(1, t.draw);
    }
    t.gui.mouseUp();
    t.gui.frames(2, t.draw);

    EXPECT_GT(t.object().effects[0].targetCluster, 10);
    // The step is complete only after the release and the frames that follow it, so the size is
    // compared here and not during the drag.
    EXPECT_EQ(t.f->undoHistory.undoStack.size(), before + 1);
    t.f->undo();
    // Read through the project again, since undo may have replaced the objects. One undo goes back
    // to the value before the press, not to that of the last move.
    EXPECT_EQ(t.f.project().scenes[0].objects[0].effects[0].targetCluster, 0);
}

TEST(InspectorObjectSection, LongNamesFillTheBufferWithWholeCharactersAndStayValidWhenEdited)
{
    InspectorFixture t;
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "\xC3\xA9"; // 200 bytes of "é"
    // Must come before selectObject, which fills the edit buffer from the name.
    t.object().name = name;
    t.f->selectObject(0);
    // The buffer has room for 127 bytes of text, but each "é" takes two. 63 whole characters give
    // 126 bytes; a 127th byte would cut the next character in half.
    EXPECT_EQ(std::strlen(t.f->document.objectNameBuffer.text.data()), 126u);

    t.gui.frames(2, t.draw);
    t.gui.frame([&] {
        ImGui::ActivateItemByID(test::nameFieldId(InspectorFixture::contentWindow()->ID, "o1", "Name"));
        t.draw();
    });
    t.gui.frames(2, t.draw);
    // Moves the cursor behind the text and drops any selection, so the "x" is appended instead of
    // replacing the name.
    t.gui.keyPress(ImGuiKey_End);
    t.type("x");
    // 126 bytes plus the "x" fill the buffer exactly. The edit stores the shortened text, so the
    // rest of the 200 bytes is gone, but what stays is valid UTF-8.
    EXPECT_EQ(t.object().name.size(), 127u);
    EXPECT_TRUE(isValidUtf8(t.object().name));
}

TEST(InspectorVisualLayerSection, HoleWidthIsClampedAndAPaletteRewritesBothColourKeys)
{
    InspectorFixture t;
    t.f->selectVisualLayer(0);
    Scene& scene = t.f.project().scenes[0];
    // Both colours get a black key at tick 0, where the playhead stands, and another at tick 6000,
    // which is one second.
    for (const AnimatedProperty property : {AnimatedProperty::VisualFiberColorA, AnimatedProperty::VisualFiberColorB}) {
        TimelineTrack track;
        track.id = property == AnimatedProperty::VisualFiberColorA ? "a" : "b";
        track.objectId = "layer";
        track.property = property;
        track.keyframes = {makeEditorKeyframe(0, {0.0f, 0.0f, 0.0f, 1.0f}),
                           makeEditorKeyframe(6000, {0.0f, 0.0f, 0.0f, 1.0f})};
        scene.tracks.push_back(track);
    }
    t.gui.frames(2, t.draw);

    t.activate("hole_width", "##Width", true);
    t.gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
    t.type("0");
    // The typed 0 is below the smallest width and is raised to 0.01.
    EXPECT_FLOAT_EQ(t.layer().hole.width, 0.01f);

    t.activate(nullptr, "##depth_palette");
    t.chooseInOpenPopup("Gold / Violet");
    // The entry's place in the table is also the preset number stored in the layer, so "Gold /
    // Violet" must stay at index 1 for this test.
    const DepthContourPalette& gold = kDepthContourPalettes[1];
    EXPECT_EQ(t.layer().depthContour.palettePreset, 1);
    EXPECT_EQ(t.layer().depthContour.fiberColorA, gold.fiberColorA);
    EXPECT_EQ(t.layer().depthContour.fiberColorB, gold.fiberColorB);
    const Scene& after = t.f.project().scenes[0];
    const KeyframeValue expectedA{gold.fiberColorA.r, gold.fiberColorA.g, gold.fiberColorA.b, gold.fiberColorA.a};
    const KeyframeValue expectedB{gold.fiberColorB.r, gold.fiberColorB.g, gold.fiberColorB.b, gold.fiberColorB.a};
    // With a key under the playhead, changing only the layer's colour would not last, as the track
    // supplies the value there. The palette therefore has to write both keys too.
    EXPECT_EQ(after.tracks[0].keyframes[0].value, expectedA);
    EXPECT_EQ(after.tracks[1].keyframes[0].value, expectedB);
    // Keys away from the playhead keep their values.
    EXPECT_EQ(after.tracks[0].keyframes[1].value, (KeyframeValue{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(InspectorKeyframeIndicator, OneKeyDeletesAtOnceAndMoreAskFirst)
{
    InspectorFixture t;
    t.f->selectObject(0);
    Scene& scene = t.f.project().scenes[0];
    TimelineTrack opacity;
    opacity.id = "op";
    opacity.objectId = "o1";
    opacity.property = AnimatedProperty::Opacity;
    opacity.keyframes = {makeEditorKeyframe(0, {0.5f, 0.0f, 0.0f, 0.0f})};
    // Copies the opacity track to keep its object id; the id, the property and the keys are then
    // replaced.
    TimelineTrack fill = opacity;
    fill.id = "fill";
    fill.property = AnimatedProperty::FillDuration;
    fill.keyframes = {makeEditorKeyframe(0, {}), makeEditorKeyframe(6000, {}), makeEditorKeyframe(12000, {})};
    scene.tracks = {opacity, fill};
    t.gui.frames(2, t.draw);

    // The menu opens on a right click of the indicator; its one item deletes.
    const auto deleteAllOf = [&](const char* indicator) {
        t.gui.frame([&] {
            // Opens the menu directly by its ID, the indicator's name plus "_context", hashed from
            // the content window. The panel must use the same ID for its menu, or the popup is
            // never drawn.
            ImGui::OpenPopupEx(InspectorFixture::contentWindow()->GetID((std::string(indicator) + "_context").c_str()));
            t.draw();
        });
        // Gives the popup a frame to get its window, which chooseInOpenPopup needs.
        t.gui.frames(1, t.draw);
        t.chooseInOpenPopup("Delete all keyframes");
    };
    deleteAllOf("##key_opacity");
    EXPECT_FALSE(t.f->pendingDeleteKeyframes);
    // Deleting the only key removes the whole track. The ASSERT also protects the index on the
    // next line.
    ASSERT_EQ(t.f.project().scenes[0].tracks.size(), 1u);
    EXPECT_EQ(t.f.project().scenes[0].tracks[0].id, "fill");

    deleteAllOf("##key_fill_duration");
    // With three keys the menu deletes nothing yet; it only records the request and the number of
    // keys for the dialog.
    EXPECT_EQ(t.f.project().scenes[0].tracks.size(), 1u);
    ASSERT_TRUE(t.f->pendingDeleteKeyframes);
    EXPECT_EQ(t.f->pendingDeleteKeyframeCount, 3u);
    // The dialog is drawn on its own, without the panel, because the pending request in the
    // runtime is all that it shows.
    const auto dialog = [&] { t.f->drawDeleteKeyframesDialog(); };
    EXPECT_NE(test::capturedText(t.gui, dialog).find("Delete all 3 keyframes for this parameter?"), std::string::npos);
}

// The labels of the items shown in the popup open now; empty when none is.
std::vector<std::string> openPopupItems(InspectorFixture& t)
{
    // Has to exist before the frame is drawn, since it collects the items submitted during that
    // frame.
    test::ItemRecorder recorder;
    t.gui.frame(t.draw);
    std::vector<std::string> labels;
    if (GImGui->OpenPopupStack.empty()) return labels;
    const ImGuiWindow* popup = GImGui->OpenPopupStack.back().Window;
    for (const test::RecordedItem& item : recorder.items) {
        // The popup's own window counts as an item too, under its "##" name.
        if (item.window == popup && !item.label.empty() && !item.label.starts_with("##")) labels.push_back(item.label);
    }
    return labels;
}

// Rows with both an indicator and a reset menu: the right click goes through the GUI's input, on the
// indicator and on the row's label.
TEST(InspectorKeyframeIndicator, ARightClickOnTheIndicatorOpensItsMenuAndOnTheRowTheResetMenu)
{
    for (const char* indicator : {"##key_position", "##key_rotation", "##key_scale", "##key_fill_delay",
                                  "##key_fill_duration", "##key_model_fill_opacity", "##key_opacity"}) {
        SCOPED_TRACE(indicator);
        // A new fixture for each indicator keeps open menus and edits of one round out of the
        // next.
        InspectorFixture t;
        t.f->selectObject(0);
        std::optional<ImVec2> indicatorMin;
        t.adjust = [&](InspectorContext& ctx) {
            // The init capture copies the original callback before the assignment replaces it. The
            // wrapper must still call it, or the indicator and its menu would not be drawn.
            ctx.drawTransformKeyframeIndicator =
                [&, original = ctx.drawTransformKeyframeIndicator](const char* id, const SceneObject& object,
                                                                   AnimatedProperty property) {
                    // Read before the original draws, when the cursor still stands at the
                    // indicator's top left corner.
                    if (std::string_view(id) == indicator) indicatorMin = ImGui::GetCursorScreenPos();
                    return original(id, object, property);
                };
        };
        // As in the program, Escape closes a menu: the next click lands on the row, not on the menu.
        t.gui.io().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        t.gui.frames(2, t.draw);
        ASSERT_TRUE(indicatorMin.has_value());
        const float middle = indicatorMin->y + ImGui::GetFrameHeight() * 0.5f;
        const auto rightClick = [&](float x) {
            t.gui.click(ImVec2(x, middle), ImGuiMouseButton_Right);
            t.gui.frames(3, t.draw);
            // The items have to be collected before Escape closes the menu.
            std::vector<std::string> shown = openPopupItems(t);
            t.gui.keyPress(ImGuiKey_Escape);
            t.gui.frames(2, t.draw);
            EXPECT_TRUE(GImGui->OpenPopupStack.empty());
            return shown;
        };
        // 9 pixels from the left edge is still on the indicator, while 80 is past it on the row's
        // label. Comparing the whole list shows that just one of the two menus opens.
        EXPECT_EQ(rightClick(indicatorMin->x + 9.0f), std::vector<std::string>{"Delete all keyframes"});
        EXPECT_EQ(rightClick(indicatorMin->x + 80.0f), std::vector<std::string>{"Reset To Default"});
    }
}

TEST(InspectorKeyframeIndicator, APressWithoutAKeyAddsOne)
{
    InspectorFixture t;
    t.f->selectObject(0);
    t.f->timeline.sceneTime = 2.0f;
    t.gui.frames(2, t.draw);
    t.activate(nullptr, "##key_opacity");
    const TimelineTrack* track = t.f.project().scenes[0].findObjectTrack(t.object(), AnimatedProperty::Opacity);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->keyframes.size(), 1u);
    // Key times are stored in ticks at 6000 per second, so 2.0 s becomes 12000.
    EXPECT_EQ(track->keyframes[0].timeTick, 12000);
    EXPECT_EQ(logLineText(t.f->document.logLines.back()), "[info] Object keyframe added");
    EXPECT_EQ(t.f->undoHistory.undoStack.size(), 1u);
}

TEST(InspectorAssetSection, ADamagedDepthSequenceIsOpenedAgainOnlyAfterAnotherSequenceWasShown)
{
    InspectorFixture t;
    const std::filesystem::path folder = t.f.folder.path();
    std::filesystem::create_directories(folder / "seq");
    // Not valid JSON, so opening fails with a parse error. Later the file is removed, which gives
    // a different error, and that difference tells a new read from a remembered one.
    std::ofstream(folder / "seq" / "sequence.json") << "{ not json";
    Project& project = t.f.project();
    project.assets = {makeAsset("seq", AssetKind::DepthSequence, "seq/sequence.json"), makeAsset("pot", AssetKind::Obj),
                      makeAsset("other", AssetKind::DepthSequence, "missing/sequence.json")};
    const auto show = [&](int asset) {
        // The object and the layer are cleared so that the panel shows the asset's section and not
        // theirs.
        t.f->selection.selectedObject = -1;
        t.f->selection.selectedVisualLayer = -1;
        t.f->selection.selectedAsset = asset;
        return test::capturedText(t.gui, t.draw);
    };
    // The first call lets the panel open the sequence; the text is checked on the second.
    show(0);
    EXPECT_NE(show(0).find("Invalid sequence: "), std::string::npos);
    // A copy, because the panel's own string is overwritten when it opens another sequence.
    const std::string firstError = t.f->inspectorPanel.depthSequenceError;
    ASSERT_FALSE(firstError.empty());

    // The bundle changes on disk; showing an OBJ asset in between does not make the panel read it again.
    std::filesystem::remove(folder / "seq" / "sequence.json");
    EXPECT_EQ(show(1).find("Invalid sequence: "), std::string::npos);
    show(0);
    // The error is still the parse error although the file is gone, so the panel did not read the
    // disk again.
    EXPECT_EQ(t.f->inspectorPanel.depthSequenceError, firstError);

    // The panel remembers one sequence at a time. Showing "other" replaces the remembered id, so
    // the next show of "seq" has to open it anew.
    show(2);
    EXPECT_EQ(t.f->inspectorPanel.depthSequenceAssetId, "other");
    show(0);
    EXPECT_NE(t.f->inspectorPanel.depthSequenceError, firstError);
    EXPECT_FALSE(t.f->inspectorPanel.depthSequenceError.empty());
}

TEST(InspectorPreviewHeader, ANewPreviewAssetStartsFromTheDefaultViewButKeepsItsRotation)
{
    InspectorFixture t;
    // Lands at index 1, behind "pot", which is the index selected below.
    t.f.project().assets.push_back(makeAsset("cup", AssetKind::Obj));
    t.f->selectObject(0);
    t.gui.frames(2, t.draw);
    EXPECT_EQ(t.f->inspectorPanel.previewAssetId, "pot");
    MeshPreviewPose& pose = t.f->ui.previewPose("pot");
    pose.zoom = 3.0f;
    pose.panX = 40.0f;
    pose.rotationY = 1.25f;
    // The revision must survive the reset, unlike the zoom and pan.
    pose.revision = 7;

    // The view is reset only when the previewed asset changes, so the test goes to "cup" and back.
    // Drawing "pot" again without the detour would keep zoom 3.
    t.f->selection.selectedObject = -1;
    t.f->selection.selectedAsset = 1;
    t.gui.frames(1, t.draw);
    EXPECT_EQ(t.f->inspectorPanel.previewAssetId, "cup");
    t.f->selectObject(0);
    t.gui.frames(1, t.draw);
    const MeshPreviewPose& reset = t.f->ui.previewPose("pot");
    EXPECT_FLOAT_EQ(reset.zoom, 1.0f);
    EXPECT_FLOAT_EQ(reset.panX, 0.0f);
    EXPECT_FLOAT_EQ(reset.rotationY, 1.25f);
    EXPECT_EQ(reset.revision, 7u);
    EXPECT_EQ(reset.key, "pot");
}

} // namespace
} // namespace kavro_engine
