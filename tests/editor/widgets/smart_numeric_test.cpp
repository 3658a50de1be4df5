// The smart numeric fields: wheel steps with modifiers, Ctrl+click reset, clamps and the die.

#include "editor/widgets/smart_numeric.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

using test::GuiHarness;

// One field in a fixed window; the harness input lands on it.
struct FieldFixture {
    GuiHarness gui;
    // The expected results of the wheel tests are counted from this start value.
    float value = 1.0f;
    // Counts frames in which the widget reported a change, which is how a test notices an edit
    // reported twice.
    int changes = 0;
    // Middle of the last item the widget submitted, in screen coordinates. It means nothing until
    // a frame has been drawn, and for a row with a die it points at the die.
    ImVec2 centre;
    // Must be set before the first draw; calling an empty std::function throws.
    std::function<bool()> widget;

    void draw()
    {
        gui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(20, 20));
            ImGui::SetNextWindowSize(ImVec2(400, 200));
            ImGui::Begin("Fields");
            if (widget()) ++changes;
            const ImVec2 min = ImGui::GetItemRectMin();
            const ImVec2 max = ImGui::GetItemRectMax();
            centre = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
            ImGui::End();
        });
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            draw();
    }
    // Two frames to create the window, then the pointer rests on the field.
    void hover()
    {
        frames(2);
        gui.mouseMove(centre);
        frames(2);
    }
};

TEST(SmartNumeric, WheelStepsByModifier)
{
    struct Case {
        const char* name;
        ImGuiKey modifier;
        bool inverted;
        float expected;
    };
    // One notch on the 0.01 step: plain gives 1 + 0.01, Shift a tenth of that, Alt ten times as
    // much, and inversion turns the sign.
    const Case cases[] = {
        {"plain", ImGuiKey_None, false, 1.01f},
        {"shift is finer", ImGuiMod_Shift, false, 1.001f},
        {"alt is coarser", ImGuiMod_Alt, false, 1.1f},
        {"inverted", ImGuiKey_None, true, 0.99f},
    };
    for (const Case& c : cases) {
        FieldFixture field;
        SmartNumericOptions options;
        options.step = 0.01f;
        options.wheelInverted = c.inverted;
        // Captures by reference, so field and options must stay alive for as long as frames are
        // drawn.
        field.widget = [&] { return SmartNumeric::floatField("##value", field.value, options); };
        field.hover();
        // The modifier stays down through the frames that handle the wheel and is released only
        // afterwards.
        if (c.modifier != ImGuiKey_None) field.gui.keyDown(c.modifier);
        field.gui.wheel(1.0f);
        field.frames(2);
        if (c.modifier != ImGuiKey_None) field.gui.keyUp(c.modifier);
        field.frames(1);
        EXPECT_NEAR(field.value, c.expected, 1e-6f) << c.name;
        EXPECT_EQ(field.changes, 1) << c.name;
    }
}

TEST(SmartNumeric, WheelThatRequiresCtrlWaitsForIt)
{
    FieldFixture field;
    SmartNumericOptions options;
    options.step = 0.5f;
    options.wheelRequiresCtrl = true;
    field.widget = [&] { return SmartNumeric::floatField("##value", field.value, options); };
    field.hover();
    // Without Ctrl this notch must leave the value at 1.
    field.gui.wheel(1.0f);
    field.frames(2);
    EXPECT_FLOAT_EQ(field.value, 1.0f);
    field.gui.keyDown(ImGuiMod_Ctrl);
    // With Ctrl held, one notch down takes 0.5 off: 1 becomes 0.5. Had the earlier notch counted,
    // the result would be 1 again.
    field.gui.wheel(-1.0f);
    field.frames(2);
    field.gui.keyUp(ImGuiMod_Ctrl);
    field.frames(1);
    EXPECT_FLOAT_EQ(field.value, 0.5f);
}

TEST(SmartNumeric, WheelClampsToTheRange)
{
    FieldFixture field;
    SmartNumericOptions options;
    // A full step would reach 2, past the maximum, so the value must stop at 1.5.
    options.step = 1.0f;
    options.clampMax = true;
    options.max = 1.5f;
    field.widget = [&] { return SmartNumeric::floatField("##value", field.value, options); };
    field.hover();
    field.gui.wheel(1.0f);
    field.frames(2);
    EXPECT_FLOAT_EQ(field.value, 1.5f);
}

TEST(SmartNumeric, TypedValueBelowTheMinimumIsRaisedOnlyWhenClamped)
{
    for (const bool clamp : {true, false}) {
        FieldFixture field;
        SmartNumericOptions options;
        // The minimum is set in both runs; this flag alone decides whether it applies, giving 0.5
        // with it and -5 without.
        options.clampMin = clamp;
        options.min = 0.5f;
        field.widget = [&] { return SmartNumeric::floatField("##value", field.value, options); };
        field.frames(2);
        // The click opens the field for typing, and the frames after it let the field take the
        // focus before the text arrives.
        field.gui.click(field.centre);
        field.frames(3);
        field.gui.typeText("-5");
        field.frames(2);
        // Enter commits the text; the value is checked only after that.
        field.gui.keyPress(ImGuiKey_Enter);
        field.frames(3);
        EXPECT_FLOAT_EQ(field.value, clamp ? 0.5f : -5.0f) << clamp;
    }
}

TEST(SmartNumeric, CtrlClickRestoresTheDefaultOnceAndDropsTheEdit)
{
    struct Case {
        const char* name;
        bool withHook;
        // Null means the row passes no default of its own, and the 3 from the options applies.
        const float* rowDefault;
        float expected;
    };
    const float rowDefault = 7.0f;
    const Case cases[] = {
        {"field with hook", true, nullptr, 3.0f},
        {"field without hook", false, nullptr, 3.0f},
        {"row default wins", true, &rowDefault, 7.0f},
    };
    for (const Case& c : cases) {
        FieldFixture field;
        int before = 0;
        SmartNumericOptions options;
        options.defaultValue = 3.0f;
        // Left empty in the second case, so a reset must also work with no hook set.
        if (c.withHook) options.beforeChange = [&] { ++before; };
        field.widget = [&] {
            return SmartNumeric::floatRow("Amount", field.value, options, nullptr, 80.0f, c.rowDefault);
        };
        field.frames(2);
        field.gui.keyDown(ImGuiMod_Ctrl);
        field.gui.click(field.centre);
        field.frames(3);
        field.gui.keyUp(ImGuiMod_Ctrl);
        field.frames(1);
        EXPECT_FLOAT_EQ(field.value, c.expected) << c.name;
        // The hook runs once per reset, although several frames pass with Ctrl held.
        EXPECT_EQ(before, c.withHook ? 1 : 0) << c.name;
        // An active ID of 0 means no widget holds the keyboard or mouse, so the Ctrl+click did not
        // leave a text edit open.
        EXPECT_EQ(ImGui::GetCurrentContext()->ActiveId, 0u) << c.name;
    }
}

TEST(SmartNumeric, DieOfARowCarriesTheRowFieldIdAndRandomisesAfterTheHook)
{
    FieldFixture field;
    std::vector<std::string> calls;
    SmartNumericOptions options;
    // The randomiser returns 42, so a final value of 10 shows that its result is clamped like any
    // other edit.
    options.clampMax = true;
    options.max = 10.0f;
    // Both callbacks write to one list, which records their order as well as how often they ran.
    options.beforeChange = [&] { calls.push_back("before"); };
    options.randomise = [&](float& v) {
        calls.push_back("randomise");
        v = 42.0f;
    };
    ImGuiID dieId = 0;
    ImGuiID expectedId = 0;
    bool hovered = false;
    field.widget = [&] {
        const bool changed = SmartNumeric::floatRow("Seed", field.value, options, &hovered, 60.0f, nullptr);
        dieId = ImGui::GetItemID();
        // Computed inside the same window, right after the row, because GetID hashes the text with
        // the current ID stack. The match also shows that the row leaves no extra ID pushed.
        expectedId = ImGui::GetID("##Seed_randomise");
        return changed;
    };
    field.frames(2);
    EXPECT_EQ(dieId, expectedId);
    field.gui.click(field.centre); // the last item is the die
    field.frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "randomise"}));
    EXPECT_FLOAT_EQ(field.value, 10.0f);
    field.gui.mouseMove(field.centre);
    field.frames(2);
    // The pointer rests on the die here, so hovering the die counts as hovering the row.
    EXPECT_TRUE(hovered);
}

TEST(SmartNumeric, Vec3RowEditsEachAxisWithItsOwnDefault)
{
    FieldFixture field;
    float values[3] = {1.0f, 2.0f, 3.0f};
    // All three differ from the start values and from each other, so a reset that hit the wrong
    // axis or used the wrong default would show.
    const float defaults[3] = {10.0f, 20.0f, 30.0f};
    SmartNumericOptions options;
    field.widget = [&] { return SmartNumeric::vec3Row("Position", values, options, nullptr, 70.0f, defaults); };
    // The last item is the Z field.
    field.frames(2);
    field.gui.keyDown(ImGuiMod_Ctrl);
    field.gui.click(field.centre);
    field.frames(3);
    field.gui.keyUp(ImGuiMod_Ctrl);
    field.frames(1);
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[1], 2.0f);
    EXPECT_FLOAT_EQ(values[2], 30.0f);
}

TEST(SmartNumeric, UniformRandomiserStaysInTheHalfOpenRange)
{
    struct Case {
        unsigned int word;
        float expected;
    };
    // The upper bound comes first in the call, so the range is 1 up to but not including 5. Word
    // 0x80000000 is half the span: 1 + 0.5 x 4 = 3. Word 0x100 gives one 2^24th of the span, the
    // smallest step when the low eight bits are dropped.
    const Case cases[] = {{0u, 1.0f}, {0x80000000u, 3.0f}, {0x00000100u, 1.0f + 4.0f / 16777216.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SmartNumeric::uniformFromWord(5.0f, 1.0f, c.word), c.expected) << c.word;
    // The largest fraction rounds onto 5 in float arithmetic; it still stays below.
    EXPECT_LT(SmartNumeric::uniformFromWord(5.0f, 1.0f, 0xFFFFFFFFu), 5.0f);

    const auto randomise = SmartNumeric::makeUniformRandomiser(5.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) {
        // Starts outside the range, so a randomiser that left the value alone would fail.
        float value = -1.0f;
        randomise(value);
        ASSERT_GE(value, 1.0f);
        ASSERT_LT(value, 5.0f);
    }
}

TEST(SmartNumeric, RowsKeepTheirLabelsAndNumbersWholeInTheInspectorsColumn)
{
    // The Inspector's content column at 1280 x 720 is about 200 pixels wide; at 500 the rows fit beside.
    const float minimumField = [] {
        GuiHarness measure;
        float width = 0.0f;
        // Text size and padding can only be read inside a frame. The width is that of a signed
        // number with three digits on each side of the point, plus padding left and right.
        measure.frame([&] { width = ImGui::CalcTextSize("-000.000").x + 2.0f * ImGui::GetStyle().FramePadding.x; });
        return width;
    }();
    for (const float column : {200.0f, 500.0f}) {
        GuiHarness gui;
        float labelRight = 0.0f, labelTop = 0.0f;
        ImRect vectorField, scalarField;
        float workRight = 0.0f;
        // The rectangles are overwritten in each frame, so the checks below see the second one,
        // when the window's layout has settled.
        gui.frames(2, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(column, 300));
            ImGui::Begin("Column");
            // Read before the row is submitted, while the cursor still marks where its label will
            // start.
            labelTop = ImGui::GetCursorScreenPos().y;
            labelRight = ImGui::GetCursorScreenPos().x + ImGui::CalcTextSize("Background Position").x;
            float values[3] = {1.5f, -20.25f, 300.0f};
            SmartNumeric::vec3Row("Background Position", values, SmartNumericOptions{}, nullptr, 60.0f, nullptr);
            vectorField = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()); // the Z field
            float value = 12.0f;
            SmartNumeric::floatRow("Follow strength with delay", value, SmartNumericOptions{}, nullptr, 60.0f, nullptr);
            scalarField = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            // The right edge of the content area, inside the padding, which is the limit for both
            // rows.
            workRight = ImGui::GetCurrentWindow()->WorkRect.Max.x;
            ImGui::End();
        });
        SCOPED_TRACE(column);
        // Each field ends inside the column; the single field always has room for a whole number.
        EXPECT_GE(scalarField.GetWidth(), minimumField - 0.5f);
        EXPECT_LE(vectorField.Max.x, workRight + 0.5f);
        EXPECT_LE(scalarField.Max.x, workRight + 0.5f);
        // Narrow, the fields go below their labels; wide, beside them, right of the label's text.
        const bool stacked = column < 300.0f;
        // Fields beside the label start at about its height; fields below it start more than a
        // pixel lower. The same comparison thus covers both columns.
        EXPECT_EQ(vectorField.Min.y > labelTop + 1.0f, stacked);
        if (!stacked) {
            EXPECT_GT(vectorField.Min.x, labelRight);
            // The minimum width of a vector field is required only in the wide column.
            EXPECT_GE(vectorField.GetWidth(), minimumField - 0.5f);
        }
    }
}

} // namespace
} // namespace kavro_engine
