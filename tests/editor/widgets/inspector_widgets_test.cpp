// The Inspector's shared colours and row metrics.

#include "editor/widgets/inspector_widgets.hpp"

#include "editor/core/runtime.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "support/gui/gui_harness.hpp"
#include "editor/widgets/smart_numeric.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

namespace kavro_engine {
namespace {

// Checks the inspector's colours, row metrics, reset menu, scale control and numeric hints.
// Colours are compared channel by channel through expectColour, while the menu and scale tests
// draw an ImGui window in a GuiHarness and send it clicks and keys between batches of frames.
// Their drawing sits in a lambda passed to each batch, and it writes results such as the row's
// position or a changed flag into locals that the test reads afterwards. The hint and option tests
// draw nothing: they set fields of the runtime's ui state and look at what its methods produce.
void expectColour(ImVec4 actual, ImVec4 expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
    EXPECT_FLOAT_EQ(actual.w, expected.w) << what;
}

TEST(InspectorColours, SceneColourTakesAValidHexTextElseItsPaletteEntry)
{
    // Palette entries 0, 1 and 2. Index 7 leaves 2 when divided by five, which is why it expects
    // the third.
    const ImVec4 first(0.25f, 0.48f, 0.78f, 1.0f);
    const ImVec4 second(0.22f, 0.62f, 0.58f, 1.0f);
    const ImVec4 third(0.58f, 0.40f, 0.72f, 1.0f);
    struct Case {
        int index;
        const char* text;
        ImVec4 expected;
    };
    // A text counts only as "#" and exactly six hex digits in either case, each pair being one
    // channel over 255: "#ff8000" is 255, 128 and 0, so 1.0, about 0.502 and 0.0 with alpha 1. Any
    // other text gives the palette entry as a whole, never a partly read colour.
    const Case cases[] = {
        {0, "#ff8000", ImVec4(1.0f, 128.0f / 255.0f, 0.0f, 1.0f)},
        {3, "#A0b0C0", ImVec4(160.0f / 255.0f, 176.0f / 255.0f, 192.0f / 255.0f, 1.0f)},
        {0, "ff8000", first},    // no "#"
        {1, "#ff800", second},   // five digits
        {1, "#ff80000", second}, // seven digits
        {2, "#ff80g0", third},   // not a hex digit
        {2, "", third},
        {-3, "hand", first}, // negative indices use entry 0
        {7, "", third},      // indices wrap around the five entries
    };
    for (const Case& c : cases)
        expectColour(sceneColor(c.index, c.text), c.expected, std::string(c.text) + " @" + std::to_string(c.index));
}

TEST(InspectorColours, AccentAndHeaderColours)
{
    expectColour(accentColor(0), ImVec4(0.24f, 0.65f, 0.58f, 1.0f), "accent 0");
    expectColour(accentColor(5), ImVec4(0.35f, 0.55f, 0.78f, 1.0f), "accent 5");
    // A negative index gives the colour of entry 0, as sceneColor does for -3.
    expectColour(accentColor(-1), ImVec4(0.24f, 0.65f, 0.58f, 1.0f), "accent -1");
    expectColour(sceneContentHeaderColor(false), ImVec4(0.76f, 0.48f, 0.20f, 0.62f), "hand");
    expectColour(sceneContentHeaderColor(true), ImVec4(0.48f, 0.36f, 0.72f, 0.62f), "camera");
}

TEST(InspectorRows, FieldsStartAfterTheWidestLabelAndAGap)
{
    test::GuiHarness gui;
    // The measuring happens inside a frame because CalcTextSize needs ImGui's current font. A
    // label 105 pixels wide would put the fields at 123.
    gui.frame([] {
        EXPECT_FLOAT_EQ(inspectorLabelWidth(), ImGui::CalcTextSize("Effect duration").x);
        EXPECT_FLOAT_EQ(inspectorFieldOffset(), inspectorLabelWidth() + 18.0f);
    });
}

TEST(InspectorRows, RightClickOnTheRowOpensResetToDefault)
{
    test::GuiHarness gui;
    // Filled in by the drawing, so frames have to run before the first click is aimed with it.
    ImVec2 rowMin;
    bool chosen = false;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
        ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
        ImGui::Begin("Rows");
        // Taken before the text is submitted, while the cursor is still at the row's top left
        // corner.
        rowMin = ImGui::GetCursorScreenPos();
        ImGui::TextUnformatted("Opacity");
        // The flag is set and never cleared here, so a choice reported in one frame survives the
        // frames that follow it.
        if (drawResetToDefaultMenu("##reset_opacity", rowMin)) chosen = true;
        ImGui::End();
    };
    gui.frames(2, draw);
    // Below the row nothing opens.
    gui.click(ImVec2(rowMin.x + 200.0f, rowMin.y + 60.0f), ImGuiMouseButton_Right);
    gui.frames(3, draw);
    EXPECT_TRUE(GImGui->OpenPopupStack.empty());
    // This far right the click is past the word "Opacity" but still inside the window, so the row
    // answers beyond its label.
    gui.click(ImVec2(rowMin.x + 200.0f, rowMin.y + 4.0f), ImGuiMouseButton_Right);
    gui.frames(3, draw);
    // Stops the test before back() is called on an empty stack.
    ASSERT_EQ(GImGui->OpenPopupStack.size(), 1);
    const ImGuiWindow* popup = GImGui->OpenPopupStack.back().Window;
    ASSERT_NE(popup, nullptr);
    // The menu's one item is the popup's first line.
    gui.click(ImVec2(popup->Pos.x + 20.0f, popup->Pos.y + ImGui::GetStyle().WindowPadding.y + 4.0f));
    gui.frames(3, draw);
    EXPECT_TRUE(chosen);
}

// A right click where the row lies but does not show opens nothing: the row scrolled out of its
// list, or another window on top of it. The same click on the row in view opens the menu.
TEST(InspectorRows, OnlyARowInViewOpensResetToDefault)
{
    struct Case {
        const char* name;
        float above;  // the height of the list's rows before this one
        bool covered; // another window lies over the row
        bool opens;
    };
    const Case cases[] = {
        {"in view", 0.0f, false, true},
        {"scrolled out of the list", 120.0f, false, false},
        {"under another window", 0.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh GUI, so a popup opened by one cannot be counted in the next.
        test::GuiHarness gui;
        ImVec2 rowMin;
        const auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
            ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
            ImGui::Begin("Rows");
            ImGui::BeginChild("list", ImVec2(0.0f, 60.0f));
            // Pushes the row down inside a list only 60 pixels high. With 120 above it the row is
            // laid out below the visible part, and the list is not scrolled to it.
            ImGui::Dummy(ImVec2(10.0f, c.above));
            rowMin = ImGui::GetCursorScreenPos();
            ImGui::TextUnformatted("Opacity");
            drawResetToDefaultMenu("##reset_opacity", rowMin);
            ImGui::Dummy(ImVec2(10.0f, 600.0f));
            ImGui::EndChild();
            ImGui::End();
            if (!c.covered) return;
            // The cover spans x 150 to 350 and y 0 to 80, so the click at x 200 lands on it
            // instead of on the row beneath.
            ImGui::SetNextWindowPos(ImVec2(150.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(200.0f, 80.0f));
            ImGui::Begin("Cover");
            ImGui::End();
        };
        gui.frames(3, draw);
        // Where the row is laid out: below the list's view, yet inside the window holding the list.
        ASSERT_LT(rowMin.y + 4.0f, 200.0f);
        gui.click(ImVec2(200.0f, rowMin.y + 4.0f), ImGuiMouseButton_Right);
        gui.frames(3, draw);
        EXPECT_EQ(GImGui->OpenPopupStack.size(), c.opens ? 1 : 0);
    }
}

TEST(InspectorScale, ZeroStoresTheMinimumAndUniformScaleCopiesTheEditedAxis)
{
    test::RuntimeFixture f;
    test::GuiHarness gui;
    SceneObject object = test::makeObject("o1", "Pot");
    // Uniform scale starts with three unequal values to tell copying from scaling in proportion.
    // Typing 2.5 into Y must give 2.5 on all axes, where keeping the ratios would give 1.25, 2.5
    // and 3.75.
    object.uniformScale = true;
    object.transform.scale = Vec3{1.0f, 2.0f, 3.0f};
    // Starts as true so that the check below proves the control writes false when the mouse is
    // elsewhere.
    bool hovered = true;
    bool changed = false;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(600.0f, 200.0f));
        ImGui::Begin("Rows");
        // Gathers the result over all frames of a batch. The |= still calls the control each time,
        // while a short-circuiting || would stop drawing it after the first change.
        changed |= f->drawScaleControl(object, &hovered);
        ImGui::End();
    };
    gui.frames(2, draw);
    EXPECT_FALSE(hovered);
    EXPECT_FALSE(changed);

    test::activateItem(gui, "Rows", "##Scale_Y", draw, true);
    gui.typeText("2.5");
    gui.keyPress(ImGuiKey_Enter);
    gui.frames(3, draw);
    EXPECT_TRUE(changed);
    EXPECT_FLOAT_EQ(object.transform.scale.x, 2.5f);
    EXPECT_FLOAT_EQ(object.transform.scale.y, 2.5f);
    EXPECT_FLOAT_EQ(object.transform.scale.z, 2.5f);

    // With the lock off, an edit of Z must leave the other axes at 2.5.
    object.uniformScale = false;
    test::activateItem(gui, "Rows", "##Scale_Z", draw, true);
    gui.typeText("0");
    gui.keyPress(ImGuiKey_Enter);
    gui.frames(3, draw);
    // A typed 0 is raised to the smallest scale, 0.001, so the axis does not collapse to nothing.
    EXPECT_FLOAT_EQ(object.transform.scale.z, 0.001f);
    EXPECT_FLOAT_EQ(object.transform.scale.x, 2.5f);

    // The lock toggles uniform scale and reports it without a log line.
    const std::size_t lines = f->document.logLines.size();
    test::activateItem(gui, "Rows", "##scale_lock", draw);
    EXPECT_TRUE(object.uniformScale);
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    EXPECT_EQ(f->document.logLines.size(), lines);
}

TEST(InspectorHints, TheNumericHintIsFixedAndOnlySetWhileHovered)
{
    test::RuntimeFixture f;
    // A marker text: the call with hovered false must leave it standing, not clear it.
    f->ui.hintText = "kept";
    f->showNumericFieldHint(false, "Opacity", true);
    EXPECT_EQ(f->ui.hintText, "kept");
    f->showNumericFieldHint(true, "Opacity", false);
    EXPECT_EQ(f->ui.hintText, "Ctrl + mouse wheel: normal step. Shift: fine adjustment. Alt: coarse adjustment. "
                              "Click the field to enter a value manually.");
    // The wording does not follow this setting. The second expected text differs from the first
    // only by the sentence about the indicator, which the last argument adds.
    f->ui.smartWheelRequiresCtrl = false;
    f->showNumericFieldHint(true, "Opacity", true);
    EXPECT_EQ(f->ui.hintText, "Ctrl + mouse wheel: normal step. Shift: fine adjustment. Alt: coarse adjustment. "
                              "Click the field to enter a value manually. The indicator on the left shows the "
                              "keyframe at the current time.");
}

TEST(InspectorHints, NumericOptionsCarryTheWheelSettings)
{
    test::RuntimeFixture f;
    // The wheel settings come from the ui state, while the range, step and default come from the
    // argument. The results can be compared exactly because the values pass through without
    // arithmetic.
    f->ui.smartWheelRequiresCtrl = false;
    f->ui.smartWheelInverted = true;
    const SmartNumericOptions options = f->makeSmartNumericOptions({.step = 0.5f,
                                                                    .min = -1.0f,
                                                                    .max = 4.0f,
                                                                    .clampMin = true,
                                                                    .clampMax = true,
                                                                    .format = "%.1f",
                                                                    .defaultValue = 2.0f});
    EXPECT_FALSE(options.wheelRequiresCtrl);
    EXPECT_TRUE(options.wheelInverted);
    EXPECT_EQ(options.step, 0.5f);
    EXPECT_EQ(options.min, -1.0f);
    EXPECT_EQ(options.max, 4.0f);
    EXPECT_TRUE(options.clampMin && options.clampMax);
    EXPECT_EQ(options.defaultValue, 2.0f);
    // No callback was passed in, so beforeChange must be empty and test as false.
    EXPECT_FALSE(options.beforeChange);
}

} // namespace
} // namespace kavro_engine
