// Number fields held to what their record can store: the rule for floats and integer texts, a drag's
// text entry, and the editor's own fields (a scene's Duration, the background's Position X, a layer's
// hole Seed) typed into and pasted into, then saved and opened again.

#include "editor/widgets/number_input.hpp"

#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/frame/panel_hosts.hpp"
#include "editor/inspector/inspector_panel.hpp"
#include "support/gui/gui_harness.hpp"
#include "window/text_field_paste.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace kavro_engine {
namespace {

using test::GuiHarness;

const std::string kThreeHundredNines(300, '9');

TEST(NumberInput, FloatsAndIntegerTextsFollowTheFieldsRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const NumberInput::FloatRange open;
    const NumberInput::FloatRange duration = NumberInput::boundedRange(0.1f, 100.0f);
    struct FloatCase {
        float edited;
        const NumberInput::FloatRange* range;
        std::optional<float> expected;
    };
    const FloatCase floats[] = {
        {2.5f, &open, 2.5f},
        {FLT_MAX, &open, FLT_MAX},
        {inf, &open, std::nullopt},
        {-inf, &open, std::nullopt},
        {std::nanf(""), &open, std::nullopt},
        {inf, &duration, 100.0f},
        {-inf, &duration, 0.1f},
        {500.0f, &duration, 100.0f},
        {-3.0f, &duration, 0.1f},
        {std::nanf(""), &duration, std::nullopt},
    };
    for (const FloatCase& c : floats)
        EXPECT_EQ(NumberInput::acceptFloat(c.edited, *c.range), c.expected) << c.edited;

    constexpr uint64_t kU32Max = std::numeric_limits<uint32_t>::max();
    struct TextCase {
        std::string text;
        std::optional<uint64_t> asSeed;   // an unsigned 32-bit field
        std::optional<int64_t> asCluster; // an int field of 0 .. 1000
    };
    const TextCase texts[] = {
        {"42", 42u, 42},
        {"  17.9", 17u, 17},
        {"1e39", 1u, 1},
        {"-1e39", 0u, 0},
        {"-0", 0u, 0},
        {kThreeHundredNines, kU32Max, 1000},
        {"-" + kThreeHundredNines, 0u, 0},
        {"nan", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const TextCase& c : texts) {
        EXPECT_EQ(NumberInput::unsignedFromText(c.text, 0, kU32Max), c.asSeed) << c.text;
        EXPECT_EQ(NumberInput::integerFromText(c.text, 0, 1000), c.asCluster) << c.text;
    }
    // The ends of the signed range are reached, not passed.
    const int64_t lowest = std::numeric_limits<int64_t>::lowest();
    const int64_t highest = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(NumberInput::integerFromText("-9223372036854775808", lowest, highest), lowest);
    EXPECT_EQ(NumberInput::integerFromText("-" + kThreeHundredNines, lowest, highest), lowest);
    EXPECT_EQ(NumberInput::integerFromText(kThreeHundredNines, lowest, highest), highest);
    EXPECT_EQ(NumberInput::integerFromText("-12", -100, 100), -12);
}

// The text a drag opens on Ctrl+click takes any letters; what its record cannot hold is refused or
// brought to the drag's range.
TEST(NumberInput, ADragsTextEntryKeepsTheRecordsRange)
{
    struct Case {
        const char* text;
        float expectedFloat; // a float drag held to 0 .. 10, starting at 4
        float expectedOpen;  // an unbounded float drag, starting at 4
        int expectedInt;     // an int drag held to 0 .. 1000, starting at 4
    };
    const Case cases[] = {
        {"nan", 4.0f, 4.0f, 4},   {"inf", 10.0f, 4.0f, 4},  {"-inf", 0.0f, 4.0f, 4},
        {"1e39", 10.0f, 4.0f, 1}, {"-1e39", 0.0f, 4.0f, 0}, {"999999999999999999999999999999", 10.0f, 1e30f, 1000},
        {"7.5", 7.5f, 7.5f, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GuiHarness gui;
        float bounded = 4.0f;
        float open = 4.0f;
        int integer = 4;
        const auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 200));
            ImGui::Begin("Drags");
            NumberInput::dragFloat("Bounded", bounded, 0.1f, 0.0f, 10.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp);
            NumberInput::dragFloat("Open", open, 0.1f, 0.0f, 0.0f, "%.3f");
            NumberInput::dragInt("Integer", integer, 1.0f, 0, 1000, "%d", ImGuiSliderFlags_AlwaysClamp);
            ImGui::End();
        };
        gui.frames(2, draw);
        for (const char* label : {"Bounded", "Open", "Integer"}) {
            test::activateItem(gui, "Drags", label, draw, true);
            gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
            gui.frames(2, draw);
            gui.typeText(c.text);
            gui.frames(2, draw);
            gui.keyPress(ImGuiKey_Enter);
            gui.frames(3, draw);
        }
        EXPECT_EQ(bounded, c.expectedFloat);
        EXPECT_EQ(open, c.expectedOpen);
        EXPECT_EQ(integer, c.expectedInt);
    }
}

// ----- The editor's fields, through to the saved file -----

Project numbersProject()
{
    Project project = createProject("Numbers");
    Scene scene = test::makeScene("scene-drawing", 3.0f);
    scene.name = "Drawing";
    scene.content.background.transform.position.x = 2.5f;
    SceneVisualLayer layer;
    layer.id = "layer";
    layer.name = "Holes";
    layer.hole.seed = 7;
    scene.visualLayers = {layer};
    project.scenes = {scene};
    project.sequence = {test::makeEntry("scene-drawing", 0)};
    normalizeProject(project);
    return project;
}

// One field of the running editor: the panel it is drawn in, how to find it, and its record value.
struct EditorField {
    const char* name;
    std::function<void(test::RuntimeFixture&)> select;
    std::function<void(test::RuntimeFixture&)> drawPanel;
    std::function<ImGuiID()> fieldId;
    std::function<double(const Project&)> stored;
    std::function<void(Project&)> reset;
    const char* format; // how the field shows the stored value
};

ImGuiWindow* windowNamed(std::string_view prefix)
{
    for (ImGuiWindow* window : GImGui->Windows)
        if (std::string_view(window->Name).starts_with(prefix)) return window;
    return nullptr;
}

std::vector<EditorField> editorFields()
{
    const auto inWindow = [](const char* window, const char* label) -> std::function<ImGuiID()> {
        return [window, label] {
            ImGuiWindow* found = windowNamed(window);
            return found ? found->GetID(label) : ImGuiID{0};
        };
    };
    return {
        {"scene duration", [](test::RuntimeFixture& f) { f->selectScene(0); },
         [](test::RuntimeFixture& f) { f->drawSceneBrowser(); }, inWindow("Scene Browser", "Duration"),
         [](const Project& p) { return p.scenes[0].duration; },
         [](Project& p) {
             p.scenes[0].duration = 3.0f;
             p.sequence[0].durationTick = 18000;
         },
         "%.2f s"},
        {"background position x",
         [](test::RuntimeFixture& f) {
             f->selectScene(0);
             f->selectSceneContent();
         },
         [](test::RuntimeFixture& f) {
             f->beginInspectorUndoScope();
             ImGui::Begin("Inspector");
             f->drawSceneContentInspector(f.project().scenes[0]);
             ImGui::End();
             f->endInspectorUndoScope();
         },
         [] {
             ImGuiWindow* window = ImGui::FindWindowByName("Inspector");
             if (!window) return ImGuiID{0};
             const int block = 1101; // the Background block
             const ImGuiID node = ImHashStr("Background", 0, ImHashData(&block, sizeof(block), window->ID));
             return ImHashStr("##Background Position_X", 0, node);
         },
         [](const Project& p) { return p.scenes[0].content.background.transform.position.x; },
         [](Project& p) { p.scenes[0].content.background.transform.position.x = 2.5f; }, "%.3f"},
        {"hole seed",
         [](test::RuntimeFixture& f) {
             f->selectScene(0);
             f->selectVisualLayer(0);
         },
         [](test::RuntimeFixture& f) {
             f->beginInspectorUndoScope();
             InspectorContext ctx = inspectorPanelContext(*f);
             f->inspectorPanel.draw(ctx);
             f->endInspectorUndoScope();
         },
         [] {
             ImGuiWindow* window = windowNamed("Inspector/inspector_content");
             return window ? ImHashStr("##value", 0, window->GetID("hole_seed")) : ImGuiID{0};
         },
         [](const Project& p) { return static_cast<double>(p.scenes[0].visualLayers[0].hole.seed); },
         [](Project& p) { p.scenes[0].visualLayers[0].hole.seed = 7; }, "%u"},
    };
}

std::string shownText(const char* format, double value)
{
    char text[128];
    if (std::string_view(format) == "%u") {
        ImFormatString(text, sizeof(text), format, static_cast<uint32_t>(value));
    } else {
        ImFormatString(text, sizeof(text), format, value);
    }
    return text;
}

TEST(NumberInput, WhatAnEditorFieldShowsIsWhatItStoresSavesAndOpens)
{
    struct Case {
        std::string input;
        double duration; // seconds, from 3
        double position; // from 2.5
        double seed;     // from 7
    };
    const double kU32Max = std::numeric_limits<uint32_t>::max();
    // A seed field reads the whole number at the start of the text; a float field reads "inf" as an
    // infinity.
    const Case cases[] = {
        {"12.5", 12.5, 12.5, 12}, {"1e39", 1.0e6, 2.5, 1}, {"-1e39", 0.1f, 2.5, 0},
        {"nan", 3.0, 2.5, 7},     {"inf", 1.0e6, 2.5, 7},  {kThreeHundredNines, 1.0e6, 2.5, kU32Max},
    };
    for (const EditorField& field : editorFields()) {
        test::RuntimeFixture f(numbersProject());
        GuiHarness gui(test::GuiHarnessOptions{ImVec2(900.0f, 4000.0f), 1.0f / 60.0f});
        std::string clipboard;
        gui.io().ClipboardUserData = &clipboard;
        gui.io().GetClipboardTextFn = [](void* data) {
            return fitClipboardToActiveTextField(static_cast<const std::string*>(data)->c_str());
        };
        field.select(f);
        const auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(560.0f, 3990.0f));
            field.drawPanel(f);
        };
        gui.frames(3, draw);
        for (const bool pasted : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(field.name) + (pasted ? " pasted " : " typed ") + c.input.substr(0, 8));
                field.reset(f.project());
                f->noteDocumentChanged();
                gui.frames(2, draw);
                const ImGuiID id = field.fieldId();
                ASSERT_NE(id, 0u);
                gui.frame([&] {
                    ImGui::ActivateItemByID(id);
                    GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
                    draw();
                });
                gui.frames(2, draw);
                ASSERT_EQ(GImGui->ActiveId, id);
                gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
                gui.frames(2, draw);
                if (pasted) {
                    clipboard = c.input;
                    gui.keyPress(ImGuiKey_V, ImGuiMod_Ctrl);
                } else {
                    gui.typeText(c.input.c_str());
                }
                gui.frames(2, draw);
                gui.keyPress(ImGuiKey_Enter);
                gui.frames(3, draw);
                ASSERT_EQ(GImGui->ActiveId, 0u);

                const double expected = std::string_view(field.name) == "scene duration"
                                            ? c.duration
                                            : (std::string_view(field.name) == "hole seed" ? c.seed : c.position);
                const double stored = field.stored(f.project());
                EXPECT_FLOAT_EQ(static_cast<float>(stored), static_cast<float>(expected));
                // The field shows the stored value, not "inf" or "nan".
                const std::string shown = test::capturedText(gui, draw);
                EXPECT_NE(shown.find("{ " + shownText(field.format, stored) + " }"), std::string::npos) << shown;

                f->document.hasUnsavedChanges = true;
                ASSERT_TRUE(f->saveProject());
                const Project opened = loadProject(f->document.projectPath);
                EXPECT_EQ(field.stored(opened), stored);
            }
        }
    }
}

} // namespace
} // namespace kavro_engine
