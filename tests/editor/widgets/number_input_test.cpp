// Number fields held to what their record can store: the rule for floats and integer texts, a drag's
// text entry, and the editor's own fields (a scene's Duration, the background's Position X, a layer's
// hole Seed, the soundtrack's Volume, the clip's Speed, a tree's Length, a draw profile's Fill delay)
// typed into and pasted into, then saved and opened again, each edit one undo step.

#include "editor/widgets/number_input.hpp"

#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_constants.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/frame/panel_hosts.hpp"
#include "editor/inspector/inspector_panel.hpp"
#include "support/gui/gui_harness.hpp"
#include "window/text_field_paste.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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

// ----- The editor's fields, through to the saved files -----

constexpr const char* kTreeAssetId = "tree-asset";
const std::filesystem::path kTreeSource = std::filesystem::path("assets") / "procedural" / "tree.kavro-proc.json";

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
    AssetRecord sound;
    sound.id = "rain";
    sound.name = "Rain";
    sound.type = AssetKind::Wav;
    sound.source = "assets/rain.wav";
    AssetRecord tree;
    tree.id = kTreeAssetId;
    tree.name = "Tree";
    tree.type = AssetKind::Procedural;
    tree.generatorId = kTreeGeneratorId;
    tree.source = kTreeSource;
    project.assets = {sound, tree};
    project.audio = ProjectAudio{"rain", false, 0.5f};
    normalizeProject(project);
    project.settings.progressiveDrawProfiles[0].fillDelay = 1.0f;
    return project;
}

// The inputs typed into every field, and what each field stores from them. A paste takes the same
// path; it is tried with the inputs marked.
struct Input {
    std::string text;
    bool alsoPasted;
};
const Input kInputs[] = {{"12.5", true}, {"1e39", false}, {"-1e39", true},           {"nan", false},
                         {"inf", false}, {"-5", false},   {kThreeHundredNines, true}};

// One field of the running editor: the panel it is drawn in, how to find it, its value as the editor
// holds it and as the saved files hold it, and what it stores from each of kInputs.
struct EditorField {
    const char* name;
    std::function<void(test::RuntimeFixture&)> select;
    std::function<void(test::RuntimeFixture&)> drawPanel;
    std::function<ImGuiID(test::RuntimeFixture&)> fieldId;
    std::function<double(test::RuntimeFixture&)> stored;
    std::function<double(test::RuntimeFixture&)> saved;
    std::function<void(test::RuntimeFixture&)> reset;
    const char* format; // how the field shows the stored value
    std::vector<double> expected;
};

ImGuiWindow* windowNamed(std::string_view prefix)
{
    for (ImGuiWindow* window : GImGui->Windows)
        if (std::string_view(window->Name).starts_with(prefix)) return window;
    return nullptr;
}

// The id of `label` below the id scopes `scopes`, from the window whose name starts with `window`.
std::function<ImGuiID(test::RuntimeFixture&)> idUnder(const char* window, std::vector<std::string> scopes,
                                                      const char* label)
{
    return [window, scopes, label](test::RuntimeFixture&) {
        const ImGuiWindow* found = windowNamed(window);
        if (!found) return ImGuiID{0};
        ImGuiID seed = found->ID;
        for (const std::string& scope : scopes)
            seed = ImHashStr(scope.c_str(), 0, seed);
        return ImHashStr(label, 0, seed);
    };
}

// A field whose value lies in the project file: held in the open project, read back from the saved one.
std::function<double(test::RuntimeFixture&)> inProject(std::function<double(const Project&)> value)
{
    return [value](test::RuntimeFixture& f) { return value(f.project()); };
}

std::function<double(test::RuntimeFixture&)> inSavedProject(std::function<double(const Project&)> value)
{
    return [value](test::RuntimeFixture& f) { return value(loadProject(f->document.projectPath)); };
}

double treeLength(const ProceduralAssetDefinition& definition)
{
    return definition.parameters.value("length", -1.0);
}

const AssetRecord& treeAsset(test::RuntimeFixture& f)
{
    return f.project().assets[1];
}

std::vector<EditorField> editorFields()
{
    const auto inspector = [](test::RuntimeFixture& f) {
        f->beginInspectorUndoScope();
        InspectorContext ctx = inspectorPanelContext(*f);
        f->inspectorPanel.draw(ctx);
        f->endInspectorUndoScope();
    };
    const auto duration = [](const Project& p) { return p.scenes[0].duration; };
    const auto position = [](const Project& p) { return p.scenes[0].content.background.transform.position.x; };
    const auto seed = [](const Project& p) { return static_cast<double>(p.scenes[0].visualLayers[0].hole.seed); };
    const auto volume = [](const Project& p) { return p.audio->volume; };
    const auto speed = [](const Project& p) { return p.sequence[0].speed; };
    const auto fillDelay = [](const Project& p) { return p.settings.progressiveDrawProfiles[0].fillDelay; };
    const double u32Max = std::numeric_limits<uint32_t>::max();
    // Ranges: Duration 0.1 .. 1e6, Position X none, Seed the unsigned 32 bits (reading the whole
    // number at the start of the text), Volume 0 .. 1 and Speed 0.1 .. 4 (their sliders hold a typed
    // value to their ends). The tree's Length and Fill delay drag within 0.1 .. 10 and 0 .. 30 but
    // keep a typed finite value as it is (the text entry reads its first 30-odd digits, and a profile's
    // normalisation raises a negative delay to 0); what a float cannot hold is refused. A float field reads "inf" as an
    // infinity.
    return {
        {"scene duration",
         [](test::RuntimeFixture& f) { f->selectScene(0); },
         [](test::RuntimeFixture& f) { f->drawSceneBrowser(); },
         idUnder("Scene Browser", {}, "Duration"),
         inProject(duration),
         inSavedProject(duration),
         [](test::RuntimeFixture& f) {
             f.project().scenes[0].duration = 3.0f;
             f.project().sequence[0].durationTick = 18000;
         },
         "%.2f s",
         {12.5, 1.0e6, 0.1f, 3.0, 1.0e6, 0.1f, 1.0e6}},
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
         [](test::RuntimeFixture&) {
             ImGuiWindow* window = ImGui::FindWindowByName("Inspector");
             if (!window) return ImGuiID{0};
             const int block = 1101; // the Background block
             const ImGuiID node = ImHashStr("Background", 0, ImHashData(&block, sizeof(block), window->ID));
             return ImHashStr("##Background Position_X", 0, node);
         },
         inProject(position),
         inSavedProject(position),
         [](test::RuntimeFixture& f) { f.project().scenes[0].content.background.transform.position.x = 2.5f; },
         "%.3f",
         {12.5, 2.5, 2.5, 2.5, 2.5, -5.0, 2.5}},
        {"hole seed",
         [](test::RuntimeFixture& f) {
             f->selectScene(0);
             f->selectVisualLayer(0);
         },
         inspector,
         idUnder("Inspector/inspector_content", {"hole_seed"}, "##value"),
         inProject(seed),
         inSavedProject(seed),
         [](test::RuntimeFixture& f) { f.project().scenes[0].visualLayers[0].hole.seed = 7; },
         "%u",
         {12, 1, 0, 7, 7, 0, u32Max}},
        {"soundtrack volume",
         [](test::RuntimeFixture&) {},
         [](test::RuntimeFixture& f) { f->drawProjectSettings(); },
         idUnder("Project Settings", {"project_settings_audio_options"}, "##ProjectSettingsVolume"),
         inProject(volume),
         inSavedProject(volume),
         [](test::RuntimeFixture& f) { f.project().audio->volume = 0.5f; },
         "%.2f",
         {1.0, 1.0, 0.0, 0.5, 1.0, 0.0, 1.0}},
        {"clip speed",
         [](test::RuntimeFixture& f) { f->selectScene(0); },
         [](test::RuntimeFixture& f) { f->drawTimeline(); },
         [](test::RuntimeFixture&) {
             const ImGuiWindow* body =
                 ImGui::FindWindowByName(test::childWindowName("Timeline", "timeline_body").c_str());
             const int entry = 0;
             return body ? ImHashStr("##clip_speed", 0, ImHashData(&entry, sizeof(entry), body->ID)) : ImGuiID{0};
         },
         inProject(speed),
         inSavedProject(speed),
         [](test::RuntimeFixture& f) { f.project().sequence[0].speed = 1.0f; },
         "%.2fx",
         {4.0, 4.0, 0.1f, 1.0, 4.0, 0.1f, 4.0}},
        {"tree length",
         [](test::RuntimeFixture& f) {
             ProceduralAssetDefinition definition;
             definition.generatorId = kTreeGeneratorId;
             definition.parameters = {{"length", 2.0}};
             ProceduralAssetSerializer::save(definition, f.folder.path() / kTreeSource);
             f->ui.autoRegenerateProceduralPreview = false;
             f->ui.useVulkanAssetPreview = false;
             f->selectAssetById(kTreeAssetId);
         },
         inspector,
         idUnder("Inspector/inspector_content", {"asset_parameters", "values"}, "##length"),
         [](test::RuntimeFixture& f) { return treeLength(f->proceduralDefinition(treeAsset(f))); },
         [](test::RuntimeFixture& f) {
             return treeLength(ProceduralAssetSerializer::load(f.folder.path() / treeAsset(f).source,
                                                               ProjectFolder(f.folder.path())));
         },
         [](test::RuntimeFixture& f) {
             ProceduralAssetDefinition definition = f->proceduralDefinition(treeAsset(f));
             definition.parameters["length"] = 2.0;
             f->setProceduralDefinition(kTreeAssetId, definition);
         },
         "%.3f",
         {12.5, 2.0, 2.0, 2.0, 2.0, -5.0, 1.0e31}},
        {"default profile fill delay",
         [](test::RuntimeFixture&) {},
         [](test::RuntimeFixture& f) { f->drawProjectSettings(); },
         [](test::RuntimeFixture& f) {
             const std::string profile = f.project().settings.progressiveDrawProfiles[0].id;
             return idUnder("Project Settings", {profile, "Fill delay", "##row"}, "##fill_delay")(f);
         },
         inProject(fillDelay),
         inSavedProject(fillDelay),
         [](test::RuntimeFixture& f) { f.project().settings.progressiveDrawProfiles[0].fillDelay = 1.0f; },
         "%.2f s",
         {12.5, 1.0, 1.0, 1.0, 1.0, 0.0, 1.0e31}},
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

class EditorNumberField : public ::testing::TestWithParam<std::size_t> {};

// Each value typed with Ctrl+click or pasted is stored as the field's rule gives, shown as stored,
// saved and opened so, and is one undo step of its own.
TEST_P(EditorNumberField, ShowsWhatItStoresSavesAndOpens)
{
    const EditorField field = editorFields()[GetParam()];
    ASSERT_EQ(field.expected.size(), std::size(kInputs));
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
        for (std::size_t i = 0; i < std::size(kInputs); ++i) {
            const std::string& input = kInputs[i].text;
            if (pasted && !kInputs[i].alsoPasted) continue;
            SCOPED_TRACE(std::string(pasted ? "pasted " : "typed ") + input.substr(0, 8));
            field.reset(f);
            f->noteDocumentChanged();
            gui.frames(2, draw);
            const double before = field.stored(f);
            const std::size_t undoSteps = f->undoHistory.undoStack.size();
            const ImGuiID id = field.fieldId(f);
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
                clipboard = input;
                gui.keyPress(ImGuiKey_V, ImGuiMod_Ctrl);
            } else {
                gui.typeText(input.c_str());
            }
            gui.frames(2, draw);
            gui.keyPress(ImGuiKey_Enter);
            gui.frames(3, draw);
            ASSERT_EQ(GImGui->ActiveId, 0u);

            const double stored = field.stored(f);
            EXPECT_FLOAT_EQ(static_cast<float>(stored), static_cast<float>(field.expected[i]));
            // The field shows the stored value, not "inf", "nan" or a value beyond its range.
            const std::string shown = test::capturedText(gui, draw);
            EXPECT_NE(shown.find("{ " + shownText(field.format, stored) + " }"), std::string::npos) << shown;

            f->document.hasUnsavedChanges = true;
            ASSERT_TRUE(f->saveProject());
            EXPECT_EQ(field.saved(f), stored);

            // The edit is one undo step, and undoing it brings back the value before it.
            if (stored == before) continue;
            EXPECT_EQ(f->undoHistory.undoStack.size(), undoSteps + 1);
            f->undo();
            gui.frames(2, draw);
            EXPECT_EQ(field.stored(f), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NumberInput, EditorNumberField, ::testing::Range<std::size_t>(0, editorFields().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = editorFields()[info.param].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
} // namespace kavro_engine
