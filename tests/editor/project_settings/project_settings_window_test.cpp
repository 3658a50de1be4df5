// The Project Settings window, drawn by the runtime in the headless GUI harness.

#include "editor/core/panel_test_helpers.hpp"
#include "editor/core/runtime.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "support/log_lines.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::RuntimeFixture;

// Drives the Project Settings window without real input: each test changes the runtime's project,
// draws the window for a few frames, activates widgets by computed ImGui id and then reads back
// the project, the log, the disk or the undo stack. SettingsCase holds the runtime and the GUI
// harness, and its helpers rebuild the same id hashes the window makes from its name, tables and
// pushed scopes. A combo takes two calls in order, one that opens the popup and one that picks an
// item in it. A helper that cannot find its window skips the activation without failing, so a
// wrong id shows up in the expectations that follow.
constexpr const char* kProjectSettingsTestWindow = "Project Settings";
constexpr const char* kComboPopup = "##Combo_00"; // the popup of a combo in a window that is no popup

AssetRecord audioAsset(std::string id, std::string name, AssetKind kind)
{
    AssetRecord asset;
    asset.id = std::move(id);
    asset.name = std::move(name);
    asset.type = kind;
    asset.source = "assets/" + asset.id;
    return asset;
}

// Each instance has its own runtime, project folder and GUI, so a test or a loop case that makes a
// new one starts with no log lines, undo entries or files left by another.
struct SettingsCase : RuntimeFixture {
    // Tall enough that no row is clipped: clipped items take no activation.
    GuiHarness gui{test::GuiHarnessOptions{ImVec2(1280.0f, 4000.0f)}};
    std::function<void()> draw = [this] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1200.0f, 3900.0f));
        runtime->drawProjectSettings();
    };

    // ImGui creates a window the first time it is submitted, so the window must have been drawn
    // before FindWindowByName can return it to the helpers below.
    SettingsCase() { gui.frames(2, draw); }

    // Items of the window's tables are identified below the table's id.
    void activateInTable(const char* table, const char* label)
    {
        // ActivateItemByID only queues the request, and ImGui acts on it when the item is
        // submitted in the next frame. The two frames drawn afterwards are therefore needed: the
        // first performs the press, the second draws its result.
        gui.frame([&] {
            if (ImGuiWindow* window = ImGui::FindWindowByName(kProjectSettingsTestWindow))
                ImGui::ActivateItemByID(ImHashStr(label, 0, window->GetID(table)));
            draw();
        });
        gui.frames(2, draw);
    }

    // An item of the open combo; pushedIndex is the id an item pushed before its label, if any.
    void chooseInCombo(const char* label, std::optional<int> pushedIndex = std::nullopt)
    {
        gui.frame([&] {
            if (ImGuiWindow* popup = ImGui::FindWindowByName(kComboPopup)) {
                ImGuiID seed = popup->ID;
                // Hashes the bytes of the int, as PushID(int) does, so the label is then hashed
                // below that index. Without an index, the label hangs directly below the popup's
                // own id.
                if (pushedIndex) seed = ImHashData(&*pushedIndex, sizeof(int), seed);
                ImGui::ActivateItemByID(ImHashStr(label, 0, seed));
            }
            draw();
        });
        gui.frames(2, draw);
    }

    // Activates the item `label` below the window's id scopes `scopes` (profile ids, list ids).
    void activateUnder(std::initializer_list<std::string> scopes, const std::string& label, bool preferInput = false)
    {
        gui.frame([&] {
            if (ImGuiWindow* window = ImGui::FindWindowByName(kProjectSettingsTestWindow)) {
                ImGuiID seed = window->ID;
                for (const std::string& scope : scopes)
                    seed = ImHashStr(scope.c_str(), 0, seed);
                ImGui::ActivateItemByID(ImHashStr(label.c_str(), 0, seed));
                if (preferInput) GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
            }
            draw();
        });
        gui.frames(2, draw);
    }

    // Replaces the text of the field that is already active: Ctrl+A selects the old text, the
    // first character overwrites it, and Enter commits. Each character gets a frame of its own, so
    // "Slow models" arrives over eleven frames, and an undo entry per key would show up in the
    // undo test.
    void typeText(const char* text)
    {
        gui.keyPress(ImGuiKey_A, ImGuiMod_Ctrl);
        gui.frames(1, draw);
        for (const char* c = text; *c; ++c) {
            const char key[2] = {*c, '\0'};
            gui.typeText(key);
            gui.frames(1, draw);
        }
        gui.keyPress(ImGuiKey_Enter);
        gui.frames(2, draw);
    }

    // Compares whole lines, so the argument needs the level prefix, as in "[info] Global
    // soundtrack selected".
    bool logged(const std::string& line) const
    {
        const std::vector<std::string> lines = shownLines(runtime->document.logLines);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Returns the newest lines, oldest first. With five lines and a count of 2 it gives the fourth
    // and fifth. The count is capped at the number of lines, so a short log is returned whole
    // instead of the iterator moving before its beginning.
    std::vector<std::string> lastLogLines(std::size_t count) const
    {
        const std::vector<std::string> lines = shownLines(runtime->document.logLines);
        return {lines.end() - static_cast<std::ptrdiff_t>(std::min(count, lines.size())), lines.end()};
    }
};

TEST(ProjectSettingsWindow, ChoosingTheCurrentMsaaItemStillSwitches)
{
    SettingsCase f;
    // The project already has the value chosen below, so a handler that reacts only to a different
    // value would leave the pending mode, the log and the unsaved flag untouched.
    f.project().settings.msaa = MsaaMode::X4;
    f.activateInTable("project_settings_rendering", "##ProjectSettingsMSAA");
    // Checked first because chooseInCombo does nothing when the popup is not open, and the later
    // failures would then point at the wrong step.
    ASSERT_TRUE(test::windowIsOpen(kComboPopup));
    f.chooseInCombo("4x");
    EXPECT_EQ(f->pendingMsaaMode, MsaaMode::X4);
    EXPECT_EQ(f.project().settings.msaa, MsaaMode::X4);
    EXPECT_EQ(f.lastLogLines(2),
              (std::vector<std::string>{"[info] MSAA setting changed",
                                        "[info] MSAA mode will be changed after the current frame"}));
    EXPECT_TRUE(f->document.hasUnsavedChanges);
}

TEST(ProjectSettingsWindow, ASoundtrackSwitchKeepsItsVolume)
{
    SettingsCase f;
    // The picture between the two sounds separates an asset's index in the project from its
    // position among the audio items: "Song" is the second sound but is pushed with index 2.
    f.project().assets = {audioAsset("a", "Rain", AssetKind::Wav), audioAsset("pic", "Picture", AssetKind::Raster),
                          audioAsset("b", "Song", AssetKind::Mp3)};
    // The first choice, with no soundtrack before, plays at full volume.
    f.activateInTable("project_settings_audio", "##ProjectSettingsSoundtrack");
    f.chooseInCombo("Rain [wav]", 0);
    ASSERT_TRUE(f.project().audio.has_value());
    EXPECT_EQ(f.project().audio->assetId, "a");
    EXPECT_EQ(f.project().audio->volume, 1.0f);
    EXPECT_TRUE(f.logged("[info] Global soundtrack selected"));

    f.project().audio->volume = 0.25f;
    // Set to false so that the switch can be seen to treat the two fields differently: the volume
    // is carried over, while enabled goes back to true.
    f.project().audio->enabled = false;
    f.activateInTable("project_settings_audio", "##ProjectSettingsSoundtrack");
    f.chooseInCombo("Song [mp3]", 2);
    EXPECT_EQ(f.project().audio->assetId, "b");
    EXPECT_EQ(f.project().audio->volume, 0.25f);
    EXPECT_TRUE(f.project().audio->enabled);

    f.activateInTable("project_settings_audio", "##ProjectSettingsSoundtrack");
    // This item is identified by its label alone, with no asset index pushed before it.
    f.chooseInCombo("No soundtrack");
    EXPECT_FALSE(f.project().audio.has_value());
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Global soundtrack cleared");
}

TEST(ProjectSettingsWindow, TheEdgesBoxClearsThePngPreviews)
{
    SettingsCase f;
    // Empty files are enough, since the window's counts and the checks below depend on the files
    // being there and not on their content.
    test::writeFileText(f.folder / "cache" / "previews" / "pot" / "thumbnail.png", "");
    // The mesh cache is the counterpart that must survive: the edge setting drops the PNG previews
    // but leaves procedural meshes in place.
    test::writeFileText(f.folder / "cache" / "procedural" / "oak" / "latest.kavro-mesh", "");
    const bool before = f.project().settings.previewEdges;
    EXPECT_NE(test::capturedText(f.gui, f.draw).find("PNG preview files: 1"), std::string::npos);

    f.activateInTable("project_settings_preview_options", "##ProjectSettingsPreviewEdges");
    EXPECT_EQ(f.project().settings.previewEdges, !before);
    EXPECT_FALSE(std::filesystem::exists(f.folder / "cache" / "previews"));
    EXPECT_TRUE(std::filesystem::exists(f.folder / "cache" / "procedural" / "oak" / "latest.kavro-mesh"));
    // The order matters here: the line about the cleared cache comes before the one about the
    // setting.
    EXPECT_EQ(f.lastLogLines(2),
              (std::vector<std::string>{"[info] PNG preview caches cleared", "[info] Preview edge setting changed"}));
    const std::string shown = test::capturedText(f.gui, f.draw);
    EXPECT_NE(shown.find("PNG preview files: 0"), std::string::npos);
    EXPECT_NE(shown.find("Procedural mesh files: 1"), std::string::npos);
}

TEST(ProjectSettingsWindow, AMissingSoundtrackAssetShowsNoSoundtrack)
{
    SettingsCase f;
    f.project().assets = {audioAsset("a", "Rain", AssetKind::Wav)};
    // The id "removed" matches none of the assets, so the window falls back to the empty state and
    // hides the volume and enabled controls, although the project still holds the audio entry.
    f.project().audio = ProjectAudio{"removed", true, 0.5f};
    const std::string shown = test::capturedText(f.gui, f.draw);
    EXPECT_NE(shown.find("No soundtrack selected"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Import a WAV or MP3 in Asset Library, then select it here."), std::string::npos);
    EXPECT_EQ(shown.find("Volume"), std::string::npos);
    EXPECT_EQ(shown.find("Enabled"), std::string::npos);
    EXPECT_TRUE(f.project().audio.has_value()); // kept until another choice is made

    // Pointing the same entry at an existing asset is enough to bring the controls back, because
    // the window looks the asset up again when it draws.
    f.project().audio->assetId = "a";
    const std::string current = test::capturedText(f.gui, f.draw);
    EXPECT_NE(current.find("Rain [wav]"), std::string::npos) << current;
    EXPECT_NE(current.find("Source: assets/a"), std::string::npos);
    EXPECT_NE(current.find("Volume"), std::string::npos);
}

TEST(ProjectSettingsWindow, WheelSettingsAreTheEditorsNotTheProjects)
{
    SettingsCase f;
    // Given a known start, so that one activation of the box must turn it to false, whatever the
    // default is.
    f->ui.smartWheelRequiresCtrl = true;
    f.activateInTable("project_settings_numeric_options", "##ProjectSettingsWheelCtrl");
    EXPECT_FALSE(f->ui.smartWheelRequiresCtrl);
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Smart wheel safety: always active on hover");
    f.activateInTable("project_settings_numeric_options", "##ProjectSettingsWheelInvert");
    EXPECT_EQ(logLineText(f->document.logLines.back()), "[info] Smart wheel direction: inverted");
    // Both choices went to the editor's configuration file, so the project must not ask to be
    // saved because of them.
    EXPECT_FALSE(f->document.hasUnsavedChanges);
    EXPECT_TRUE(std::filesystem::exists(f->editorConfigPath()));
}

// Every edit of the window is one undo step of its own, typed names included (one step for all the
// keys); redo brings it back.
TEST(ProjectSettingsWindow, EachEditIsOneUndoStep)
{
    const auto profile = [](const char* id, const char* name) {
        ProgressiveDrawProfile made;
        made.id = id;
        made.name = name;
        made.assetKinds = {"svg"};
        return made;
    };
    struct Case {
        const char* name;
        std::function<void(SettingsCase&)> edit;
    };
    const Case cases[] = {
        {"profile added", [](SettingsCase& f) { f.activateUnder({"progressive_profiles"}, "+ Add profile"); }},
        {"profile moved", [](SettingsCase& f) { f.activateUnder({"second"}, "^"); }},
        {"profile removed", [](SettingsCase& f) { f.activateUnder({"first"}, "x"); }},
        {"profile renamed",
         [](SettingsCase& f) {
             // The name field is submitted only while the header is open, so it could not be
             // activated otherwise. Hashing restarts at "###", which makes the header's id
             // independent of any visible text before it.
             f.activateUnder({"first"}, "###profile-first"); // opens the header
             // The name field scopes its id by the profile and by the count of restores of its name.
             const ImGuiWindow* window = ImGui::FindWindowByName(kProjectSettingsTestWindow);
             // A failed ASSERT leaves only this lambda. The loop goes on to the check that the
             // project changed, which then ends the test.
             ASSERT_NE(window, nullptr);
             const ImGuiID field = test::nameFieldId(ImHashStr("first", 0, window->ID), "first", "##profile_name",
                                                     f->document.profileNameBuffer.restoreCount);
             f.gui.frame([&] {
                 ImGui::ActivateItemByID(field);
                 f.draw();
             });
             f.gui.frames(2, f.draw);
             f.typeText("Slow models");
             // Index 1, because the default profile stands before "first" in the list set up by
             // the loop.
             EXPECT_EQ(f.project().settings.progressiveDrawProfiles[1].name, "Slow models");
         }},
        {"preview edges",
         [](SettingsCase& f) {
             f.activateInTable("project_settings_preview_options", "##ProjectSettingsPreviewEdges");
         }},
        {"msaa",
         [](SettingsCase& f) {
             f.activateInTable("project_settings_rendering", "##ProjectSettingsMSAA");
             f.chooseInCombo("8x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsCase f;
        f.project().settings.progressiveDrawProfiles = {ProgressiveDrawProfile{}, profile("first", "First"),
                                                        profile("second", "Second")};
        f->noteDocumentChanged(); // set behind the runtime's back
        f.gui.frames(2, f.draw);
        // Taken after drawing, so that anything the frames themselves settle in the project
        // belongs to the starting state and is not put down to the edit.
        const nlohmann::json before = f.project();
        const std::size_t entries = f->undoHistory.undoStack.size();

        c.edit(f);
        const nlohmann::json after = f.project();
        // Without a real change, the comparison after undo would say nothing about the edit, so
        // the case stops here.
        ASSERT_NE(after, before);
        // Exactly one more entry: none would make the edit impossible to undo, and several would
        // leave part of it in place after a single undo.
        EXPECT_EQ(f->undoHistory.undoStack.size(), entries + 1);

        f->undo();
        f.gui.frames(1, f.draw);
        EXPECT_EQ(nlohmann::json(f.project()), before);
        f->redo();
        f.gui.frames(1, f.draw);
        EXPECT_EQ(nlohmann::json(f.project()), after);
    }
}

} // namespace
} // namespace kavro_engine
