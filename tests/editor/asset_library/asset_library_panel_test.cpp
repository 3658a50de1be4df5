// The Asset Library drawn in the headless GUI with test callbacks: the reveal request, chip
// filtering, the context menu's Delete rules, renaming, "Add to scene" and the hover preview; and
// with the runtime's own callbacks: each of its edits one undo step, the selected asset kept by id.

#include "editor/asset_library/asset_library_panel.hpp"
#include "support/log_lines.hpp"

#include "document/project_normalization.hpp"
#include "document/text_utils.hpp"
#include "editor/core/runtime.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/frame/panel_hosts.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::RuntimeFixture;

constexpr const char* kAssetLibraryTestWindow = "Asset Library";

AssetRecord makeAsset(std::string id, AssetKind type, std::string generatorId = {})
{
    AssetRecord asset;
    asset.id = id;
    asset.name = "Asset " + id;
    asset.type = type;
    asset.generatorId = std::move(generatorId);
    asset.source = "assets/" + id;
    return asset;
}

// Assets of several kinds: "mesh" is placed in scene "a", "song" is the soundtrack, "tree" is a
// procedural asset whose generation the tests can set running, "free" is used by nothing.
Project libraryProject()
{
    Project project = createProject("Library");
    project.assets = {makeAsset("mesh", AssetKind::Obj),
                      makeAsset("model", AssetKind::Gltf),
                      makeAsset("sketch", AssetKind::Svg),
                      makeAsset("song", AssetKind::Wav),
                      makeAsset("tree", AssetKind::Procedural, "tree"),
                      makeAsset("free", AssetKind::Obj),
                      makeAsset("odd", AssetKind::Unknown)};
    project.scenes = {test::makeScene("a", 4.0f)};
    project.scenes[0].objects = {test::makeObject("o1", "Pot", "mesh")};
    ProjectAudio audio;
    audio.assetId = "song";
    project.audio = audio;
    return project;
}

// The panel with test callbacks in place of the runtime's removal, placement, preview and sound.
struct LibraryPanel {
    RuntimeFixture f{libraryProject()};
    GuiHarness gui;
    int configSaves = 0;
    int audioStops = 0;
    std::vector<std::string> audioHovers;
    std::vector<std::string> removals;
    std::vector<int> added;
    std::map<std::string, ProceduralGenerationState> generation;
    ImVec2 windowSize{640.0f, 700.0f};

    std::function<void()> draw = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(windowSize);
        AssetLibraryContext ctx = assetLibraryPanelContext(*f);
        ctx.saveEditorConfig = [this] { ++configSaves; };
        ctx.stopAudioPreview = [this] { ++audioStops; };
        ctx.hoverAudioPreview = [this](const AssetRecord& asset) { audioHovers.push_back(asset.id); };
        ctx.assetPreviewInfo = [](const AssetRecord& asset) {
            AssetPreviewInfo info;
            info.audio = asset.type == AssetKind::Wav || asset.type == AssetKind::Mp3;
            return info;
        };
        ctx.assetThumbnail = [](const AssetRecord&) { return uint64_t{0}; };
        ctx.requestAssetRemoval = [this](const std::string& assetId) { removals.push_back(assetId); };
        ctx.addAssetToScene = [this](int index) { added.push_back(index); };
        ctx.generationState = [this](const std::string& assetId) -> std::optional<ProceduralGenerationState> {
            const auto found = generation.find(assetId);
            if (found == generation.end()) return std::nullopt;
            return found->second;
        };
        drawAssetLibraryPanel(ctx);
    };

    Project& project() { return f.project(); }
    EditorUiState& ui() { return f->ui; }
    std::string text() { return test::capturedText(gui, draw); }

    // Runs `inRow` inside the row scope of an asset, as the panel's own code would.
    void inRow(const std::string& assetId, const std::function<void()>& action)
    {
        gui.frame([&] {
            draw();
            ImGui::Begin(kAssetLibraryTestWindow);
            ImGui::BeginChild("asset_library_scroll_content");
            ImGui::PushID(assetId.c_str());
            action();
            ImGui::PopID();
            ImGui::EndChild();
            ImGui::End();
        });
    }
    void openContextMenu(const std::string& assetId)
    {
        inRow(assetId, [] { ImGui::OpenPopup("asset_context"); });
        gui.frames(2, draw);
    }
    // Presses an item of the topmost open popup.
    void pressInPopup(const char* label)
    {
        ASSERT_FALSE(GImGui->OpenPopupStack.empty());
        const ImGuiID id = GImGui->OpenPopupStack.back().Window->GetID(label);
        gui.frame([&] {
            ImGui::ActivateItemByID(id);
            draw();
        });
        gui.frames(2, draw);
    }
    // Activates the rename dialog's name field, which shows asset `assetId`.
    void pressNameField(const char* assetId)
    {
        ASSERT_FALSE(GImGui->OpenPopupStack.empty());
        const ImGuiID id = ImHashStr("Name", 0, ImHashStr(assetId, 0, GImGui->OpenPopupStack.back().Window->ID));
        gui.frame([&] {
            ImGui::ActivateItemByID(id);
            draw();
        });
        gui.frames(2, draw);
    }
    // Clicks the item `id` with the mouse, found by moving along the line from `from` in `step`s;
    // false when the line never crosses it. Unlike activation by id, a click skips disabled items.
    bool clickItem(ImGuiID id, ImVec2 from, ImVec2 step, int steps = 200)
    {
        ImVec2 point = from;
        for (int i = 0; i < steps; ++i, point = ImVec2(point.x + step.x, point.y + step.y)) {
            gui.mouseMove(point);
            gui.frame(draw);
            if (GImGui->HoveredId != id) continue;
            gui.click(point);
            gui.frames(3, draw);
            return true;
        }
        return false;
    }
    void closePopups()
    {
        gui.click(ImVec2(1200.0f, 700.0f)); // outside every window
        gui.frames(2, draw);
    }
    // Replaces the text of the active field.
    void typeName(const char* name)
    {
        gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
        gui.frames(2, draw);
        gui.typeText(name);
        gui.frames(2, draw);
    }
    // A point on the asset's caption line, found by moving the mouse down the list.
    ImVec2 rowPoint(const std::string& assetId)
    {
        for (float y = 0.0f; y < 700.0f; y += 4.0f) {
            gui.mouseMove(ImVec2(48.0f, y));
            gui.frame(draw);
            if (ui().hoveredAssetId == assetId) return ImVec2(48.0f, y + 8.0f);
        }
        ADD_FAILURE() << "no row for " << assetId;
        return ImVec2(0.0f, 0.0f);
    }
};

struct AssetLibrary : LibraryPanel, ::testing::Test {};

TEST_F(AssetLibrary, RevealRequestClearsFiltersSavesOnceAndClearsTheFlag)
{
    ui().assetFilters = {"type:svg"};
    gui.frames(2, draw);
    EXPECT_EQ(text().find("Asset free [obj]"), std::string::npos); // filtered out

    f->selection.selectedAsset = 5;
    f->selection.assetInspector = true;
    configSaves = 0;
    gui.frames(3, draw);
    EXPECT_TRUE(ui().assetFilters.empty());
    EXPECT_EQ(configSaves, 1);
    EXPECT_FALSE(f->selection.assetInspector);
    EXPECT_NE(text().find("Asset free [obj]"), std::string::npos);
}

TEST_F(AssetLibrary, ActiveChipsAreOredAndUnknownKeysHideEverything)
{
    project().assets.push_back(makeAsset("oak", AssetKind::Procedural, "oak"));
    ui().assetFilters = {"type:obj", "type:gltf"};
    gui.frames(2, draw);
    std::string shown = text();
    EXPECT_NE(shown.find("Asset mesh [obj]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Asset model [gltf]"), std::string::npos);
    EXPECT_EQ(shown.find("Asset sketch"), std::string::npos);
    EXPECT_NE(shown.find("OBJ (2)"), std::string::npos); // counts cover every asset
    EXPECT_NE(shown.find("OAK (1)"), std::string::npos); // a generator chip without a registered generator

    ui().assetFilters = {"type:other"};
    shown = text();
    EXPECT_NE(shown.find("Asset odd [unknown]"), std::string::npos);
    EXPECT_EQ(shown.find("Asset mesh"), std::string::npos);

    ui().assetFilters = {"generator:gone"};
    shown = text();
    EXPECT_EQ(shown.find("assets/"), std::string::npos) << shown; // no row shows its source
    EXPECT_NE(shown.find("SVG (1)"), std::string::npos);
}

TEST_F(AssetLibrary, ChipClickTogglesItsKeyAndSavesTheConfiguration)
{
    gui.frames(2, draw);
    gui.frame([&] {
        ImGuiID chip = 0;
        draw();
        ImGui::Begin(kAssetLibraryTestWindow);
        ImGui::BeginChild("asset_library_scroll_content");
        ImGui::PushID("type:svg");
        chip = ImGui::GetID("SVG (1)");
        ImGui::PopID();
        ImGui::EndChild();
        ImGui::End();
        ImGui::ActivateItemByID(chip);
    });
    gui.frames(2, draw);
    EXPECT_TRUE(ui().assetFilters.contains("type:svg"));
    EXPECT_EQ(configSaves, 1);
}

TEST_F(AssetLibrary, DeleteIsDisabledWhileUsedOrGeneratingWithTheReason)
{
    generation["tree"].running = true;
    project().assets.push_back(makeAsset("layered", AssetKind::DepthSequence));
    SceneVisualLayer layer;
    layer.id = "layer";
    layer.assetId = "layered";
    project().scenes[0].visualLayers.push_back(layer);
    struct Case {
        const char* assetId;
        const char* reason; // null: Delete works
    };
    const Case cases[] = {{"mesh", "Asset is used by the project"},
                          {"layered", "Asset is used by the project"},
                          {"song", "Asset is used by the project"},
                          {"tree", "Asset is generating"},
                          {"free", nullptr}};
    gui.frames(2, draw);
    for (const Case& c : cases) {
        removals.clear();
        openContextMenu(c.assetId);
        const std::string shown = text();
        if (c.reason) {
            EXPECT_NE(shown.find(c.reason), std::string::npos) << c.assetId << "\n" << shown;
        } else {
            EXPECT_EQ(shown.find("Asset is"), std::string::npos) << c.assetId;
        }
        ASSERT_FALSE(GImGui->OpenPopupStack.empty());
        ImGuiWindow* menu = GImGui->OpenPopupStack.back().Window;
        const ImGuiID deleteItem = menu->GetID("Delete");
        EXPECT_TRUE(clickItem(deleteItem, ImVec2(menu->Pos.x + 12.0f, menu->Pos.y), ImVec2(0.0f, 2.0f))) << c.assetId;
        EXPECT_EQ(removals, c.reason ? std::vector<std::string>{} : std::vector<std::string>{c.assetId}) << c.assetId;
        closePopups();
    }
}

TEST_F(AssetLibrary, RightClickOnTheCaptionOpensTheMenuAndStopsThePreview)
{
    gui.frames(2, draw);
    const ImVec2 point = rowPoint("sketch");
    audioStops = 0;
    gui.click(point, ImGuiMouseButton_Right);
    gui.frames(3, draw);
    EXPECT_FALSE(GImGui->OpenPopupStack.empty());
    EXPECT_NE(text().find("Rename..."), std::string::npos);
    EXPECT_GT(audioStops, 0);

    // The pointer stays on the row: the hover tooltip does not come back over the open menu.
    gui.frames(20, draw);
    ASSERT_FALSE(GImGui->OpenPopupStack.empty());
    EXPECT_TRUE(ui().hoveredAssetId.empty());
    for (const ImGuiWindow* window : GImGui->Windows) {
        const bool shown = window->Active && window->WasActive && !window->Hidden;
        EXPECT_FALSE(shown && (window->Flags & ImGuiWindowFlags_Tooltip)) << window->Name;
    }
}

TEST_F(AssetLibrary, RenameTrimsTheNameAndRefusesBlankOnes)
{
    gui.frames(2, draw);
    openContextMenu("free");
    pressInPopup("Rename...");
    EXPECT_EQ(ui().renameAssetId, "free");
    EXPECT_STREQ(ui().renameAssetBuffer.data(), "Asset free");

    typeName("   ");
    gui.keyPress(ImGuiKey_Enter);
    gui.frames(2, draw);
    pressInPopup("Rename");
    EXPECT_EQ(project().assets[5].name, "Asset free");
    EXPECT_EQ(ui().renameAssetId, "free"); // still open

    const std::size_t lines = f->document.logLines.size();
    pressNameField("free");
    typeName("  Tree  ");
    gui.keyPress(ImGuiKey_Enter);
    gui.frames(3, draw);
    EXPECT_EQ(project().assets[5].name, "Tree");
    EXPECT_TRUE(ui().renameAssetId.empty());
    ASSERT_EQ(f->document.logLines.size(), lines + 1);
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Asset renamed");
}

TEST_F(AssetLibrary, RenameOfADeletedAssetChangesNothingAndCloses)
{
    gui.frames(2, draw);
    openContextMenu("free");
    pressInPopup("Rename...");
    project().assets.erase(project().assets.begin() + 5);
    const Project before = project();
    gui.keyPress(ImGuiKey_Enter);
    gui.frames(3, draw);
    EXPECT_EQ(project(), before);
    EXPECT_TRUE(ui().renameAssetId.empty());
}

TEST_F(AssetLibrary, RenameBufferCutsALongNameAtAWholeCharacter)
{
    std::string name;
    for (int i = 0; i < 150; ++i)
        name += "\xC3\xA4"; // 300 bytes
    project().assets[5].name = name;
    gui.frames(2, draw);
    openContextMenu("free");
    pressInPopup("Rename...");
    EXPECT_EQ(std::strlen(ui().renameAssetBuffer.data()), 254u);
    EXPECT_TRUE(isValidUtf8(ui().renameAssetBuffer.data()));
}

TEST_F(AssetLibrary, AddToSceneNeedsASelectedScene)
{
    f->selection.selectedScene = -1;
    gui.frames(2, draw);
    ImGuiID button = 0;
    inRow("sketch", [&] { button = ImGui::GetID("Add to scene##asset_add_to_scene"); });
    const ImVec2 row = rowPoint("sketch");
    EXPECT_TRUE(clickItem(button, ImVec2(0.0f, row.y), ImVec2(4.0f, 0.0f)));
    EXPECT_TRUE(added.empty());
    f->selection.selectedScene = 0;
    EXPECT_TRUE(clickItem(button, ImVec2(0.0f, row.y), ImVec2(4.0f, 0.0f)));
    EXPECT_EQ(added, std::vector<int>{2});
}

TEST_F(AssetLibrary, HoverOutlivesTheRowsBrieflyThenTheSoundStops)
{
    gui.frames(2, draw);
    rowPoint("song");
    gui.frames(2, draw);
    EXPECT_EQ(ui().hoveredAssetId, "song");
    ASSERT_FALSE(audioHovers.empty());

    gui.mouseMove(ImVec2(620.0f, 690.0f)); // inside the window, below every row
    audioHovers.clear();
    gui.frames(5, draw); // 5/60 s
    EXPECT_EQ(ui().hoveredAssetId, "song");
    EXPECT_EQ(audioHovers.size(), 5u);
    audioStops = 0;
    gui.frames(6, draw); // past 0.15 s
    EXPECT_TRUE(ui().hoveredAssetId.empty());
    EXPECT_GT(audioStops, 0);
}

// A short library of twenty sounds above a window with an "Add scene" button: rows scrolled out of the
// list, above it under the import button or below it under the other window, answer no hover (no
// tooltip, no sound); a row in view still does.
TEST_F(AssetLibrary, RowsScrolledOutOfViewDoNotAnswerTheMouse)
{
    for (int i = 0; i < 20; ++i)
        project().assets.push_back(makeAsset("sound" + std::to_string(i), AssetKind::Wav));
    bool addScenePressed = false;
    const std::function<void()> library = draw;
    draw = [&] {
        library();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 300.0f));
        ImGui::SetNextWindowSize(ImVec2(640.0f, 400.0f));
        ImGui::Begin("Scene Browser");
        addScenePressed |= ImGui::Button("Add scene");
        ImGui::End();
    };
    windowSize = ImVec2(640.0f, 300.0f);
    gui.frames(2, draw);

    // The first item of a window found by moving the mouse down the line x = 24.
    const auto hoverItem = [&](ImGuiID id) {
        for (float y = 0.0f; y < 700.0f; y += 2.0f) {
            gui.mouseMove(ImVec2(24.0f, y));
            gui.frame(draw);
            if (GImGui->HoveredId == id) return true;
        }
        return false;
    };
    const auto itemId = [](const char* window, const char* label) {
        return ImHashStr(label, 0, ImGui::FindWindowByName(window)->ID);
    };
    const auto listWindow = [] {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::string_view(window->Name).starts_with("Asset Library/asset_library_scroll_content")) return window;
        }
        return static_cast<ImGuiWindow*>(nullptr);
    };
    const auto expectNoRowAnswers = [&](const char* where) {
        SCOPED_TRACE(where);
        audioHovers.clear();
        gui.frames(12, draw); // past the hover's grace time
        EXPECT_TRUE(ui().hoveredAssetId.empty()) << ui().hoveredAssetId;
        EXPECT_TRUE(audioHovers.empty());
    };

    // Unscrolled: the rows below the list lie under the other window.
    ASSERT_TRUE(hoverItem(itemId("Scene Browser", "Add scene")));
    expectNoRowAnswers("Add scene");
    EXPECT_FALSE(addScenePressed);

    // Scrolled to the end: the rows above the list lie under the header.
    gui.mouseMove(ImVec2(300.0f, 200.0f));
    for (int i = 0; i < 40; ++i) {
        gui.wheel(-5.0f);
        gui.frame(draw);
    }
    const ImGuiWindow* list = listWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->Scroll.y, 200.0f);
    ASSERT_TRUE(hoverItem(itemId("Asset Library", "##asset_import")));
    expectNoRowAnswers("the import button");

    // A row in view answers: the last one, at the bottom of the list.
    for (float y = list->InnerClipRect.Max.y - 2.0f; y > list->InnerClipRect.Max.y - 80.0f; y -= 4.0f) {
        gui.mouseMove(ImVec2(300.0f, y));
        gui.frames(2, draw);
        if (!ui().hoveredAssetId.empty()) break;
    }
    EXPECT_EQ(ui().hoveredAssetId, "sound19");
    EXPECT_FALSE(audioHovers.empty());
}

// The panel with the runtime's own callbacks beside the Scene Browser, in a frame that answers
// shortcuts and takes the import dialog's answer as the editor's frame does.
struct LibraryUndo : LibraryPanel {
    test::TempDir outside; // files to import

    LibraryUndo()
    {
        draw = [this] {
            f->handleEditorShortcuts();
            f->pollImportAssetsDialog();
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(640.0f, 700.0f));
            AssetLibraryContext ctx = assetLibraryPanelContext(*f);
            ctx.saveEditorConfig = [] {};
            ctx.assetPreviewInfo = nullptr; // no hover tooltip, no thumbnail jobs
            drawAssetLibraryPanel(ctx);
            ImGui::SetNextWindowPos(ImVec2(660.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(400.0f, 700.0f));
            f->drawSceneBrowser();
        };
        f->selectScene(0);
        gui.frames(2, draw);
    }

    void activate(ImGuiID id)
    {
        gui.frame([&] {
            ImGui::ActivateItemByID(id);
            draw();
        });
        gui.frames(2, draw);
    }
    void pressInRow(const std::string& assetId, const char* label)
    {
        ImGuiID id = 0;
        inRow(assetId, [&] { id = ImGui::GetID(label); });
        activate(id);
    }
    // The Scene Browser's Duration "+": 4 s to 5 s.
    void lengthenScene()
    {
        const ImGuiWindow* browser = ImGui::FindWindowByName("Scene Browser");
        ASSERT_NE(browser, nullptr);
        activate(ImHashStr("+", 0, ImHashStr("Duration", 0, browser->ID)));
        ASSERT_EQ(scene().duration, 5.0f);
    }
    void press(ImGuiKey key)
    {
        gui.keyPress(key, ImGuiMod_Ctrl);
        gui.frames(3, draw);
    }
    void import(const char* name)
    {
        const std::filesystem::path file = outside / name;
        test::writeFileText(file, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
        f->services.importAssetsDialog = [file] { return std::vector<std::filesystem::path>{file}; };
        activate(ImGui::FindWindowByName(kAssetLibraryTestWindow)->GetID("##asset_import"));
        for (int i = 0; i < 200 && f->importDialog.valid(); ++i)
            gui.frame(draw);
    }
    std::filesystem::path writePreset()
    {
        ProceduralPresetDefinition preset;
        preset.id = "text:title";
        preset.generatorId = "text";
        preset.displayName = "Title";
        const std::filesystem::path file = outside / "title.kavro-preset.json";
        ProceduralAssetSerializer::savePreset(preset, file);
        return file;
    }
    Scene& scene() { return project().scenes[0]; }
    const AssetRecord* asset(const std::string& id)
    {
        for (const AssetRecord& record : project().assets) {
            if (record.id == id) return &record;
        }
        return nullptr;
    }
};

TEST(AssetLibraryUndo, EachEditIsOneUndoStepOfItsOwn)
{
    struct Case {
        const char* name;
        std::function<void(LibraryUndo&)> apply;
        std::function<bool(LibraryUndo&)> applied;
    };
    const Case cases[] = {
        {"enabled box", [](LibraryUndo& t) { t.pressInRow("free", "##enabled"); },
         [](LibraryUndo& t) { return !t.asset("free")->enabled; }},
        {"rename",
         [](LibraryUndo& t) {
             t.openContextMenu("free");
             t.pressInPopup("Rename...");
             t.typeName("Sunny");
             t.gui.keyPress(ImGuiKey_Enter);
             t.gui.frames(3, t.draw);
         },
         [](LibraryUndo& t) { return t.asset("free")->name == "Sunny"; }},
        {"delete",
         [](LibraryUndo& t) {
             t.openContextMenu("free");
             t.pressInPopup("Delete");
         },
         [](LibraryUndo& t) { return t.asset("free") == nullptr; }},
        {"add to scene", [](LibraryUndo& t) { t.pressInRow("sketch", "Add to scene##asset_add_to_scene"); },
         [](LibraryUndo& t) { return t.scene().objects.size() == 2; }},
        {"import", [](LibraryUndo& t) { t.import("drawing.svg"); },
         [](LibraryUndo& t) { return t.project().assets.size() == 8; }},
        {"new procedural asset", [](LibraryUndo& t) { assetLibraryPanelContext(*t.f).createProceduralAsset("text"); },
         [](LibraryUndo& t) { return t.project().assets.size() == 8; }},
        {"draft from a preset",
         [](LibraryUndo& t) { assetLibraryPanelContext(*t.f).beginDraftFromPreset(t.writePreset()); },
         [](LibraryUndo& t) { return t.f->draftDefinition.has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryUndo t;
        t.lengthenScene();
        c.apply(t);
        ASSERT_TRUE(c.applied(t));

        t.press(ImGuiKey_Z);
        EXPECT_FALSE(c.applied(t));
        EXPECT_EQ(t.scene().duration, 5.0f); // the edit before stays
        t.press(ImGuiKey_Y);
        EXPECT_TRUE(c.applied(t));
        EXPECT_EQ(t.scene().duration, 5.0f);
    }
}

TEST(AssetLibraryUndo, TheSelectedAssetIsFoundAgainByIdAfterUndoAndRedo)
{
    LibraryUndo t;
    t.f->selectAssetById("odd");
    t.openContextMenu("sketch");
    t.pressInPopup("Delete"); // an asset before the selected one
    ASSERT_EQ(t.f->selection.selectedAsset, 5);

    t.press(ImGuiKey_Z);
    EXPECT_EQ(t.f->selection.selectedAsset, 6);
    EXPECT_EQ(selectedAssetId(t.f->selection, t.project().assets), "odd");
    t.press(ImGuiKey_Y);
    EXPECT_EQ(t.f->selection.selectedAsset, 5);
    EXPECT_EQ(selectedAssetId(t.f->selection, t.project().assets), "odd");

    // An undo that takes the selected asset away leaves no asset selected, nor shown.
    t.import("drawing.svg");
    ASSERT_EQ(t.f->selection.selectedAsset, 6);
    t.press(ImGuiKey_Z);
    EXPECT_EQ(t.f->selection.selectedAsset, -1);
    EXPECT_FALSE(t.f->selection.assetInspector);
}

// Deleting a procedural asset deletes its files, which no undo brings back: it is no undo step. An
// undo of the step before it brings the saved record back without its definition: the row shows the
// record's name and, once the files are scanned, "[missing]".
TEST(AssetLibraryUndo, AProceduralAssetsRemovalIsNoStepAndItsRecordComesBackWithoutFiles)
{
    LibraryUndo t;
    assetLibraryPanelContext(*t.f).createProceduralAsset("text");
    ASSERT_TRUE(t.f->saveProject()); // the definition is on disk only, not in the cache
    const AssetRecord created = t.project().assets.back();
    const std::filesystem::path definition = t.f.folder.path() / created.source;
    ASSERT_TRUE(std::filesystem::exists(definition));
    t.lengthenScene();
    t.f->deleteAsset(created.id); // what the confirmation dialog's Delete does
    ASSERT_EQ(t.asset(created.id), nullptr);
    EXPECT_FALSE(std::filesystem::exists(definition));

    t.press(ImGuiKey_Z);
    EXPECT_EQ(t.scene().duration, 4.0f);
    ASSERT_NE(t.asset(created.id), nullptr);
    EXPECT_FALSE(std::filesystem::exists(definition));
    t.f->rescanAssets();
    EXPECT_NE(t.text().find(created.name + " [missing]"), std::string::npos) << t.text();
}

} // namespace
} // namespace kavro_engine
