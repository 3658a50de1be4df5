// The editor's modal dialogs driven through the headless GUI: how each is raised, answered and
// cleared, and what it does to the project and the window's close flag.

#include "editor/core/runtime.hpp"

#include "document/project_normalization.hpp"
#include "editor/core/panel_test_helpers.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "platform/file_name_limit.hpp"
#include "support/long_file_names.hpp"
#include "support/log_lines.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::RuntimeFixture;

// ImGui shows the part before ## and makes the ID from the whole string, so these have to equal
// the dialogs' own popup names letter for letter.
constexpr const char* kClosePopup = "Unsaved Project Changes##close_project_dialog";
constexpr const char* kScenePopup = "Delete Scene##delete_scene_dialog";
constexpr const char* kKeysPopup = "Delete all keyframes##inspector_keyframe_delete";
constexpr const char* kSettingsPopup = "Editor Settings##settings";
constexpr const char* kProceduralPopup = "Delete procedural asset##asset_delete_confirmation";

// Every dialog in drawUi's order inside one host window, as the editor frame draws them.
std::function<void()> drawDialogs(EditorApp::Runtime& runtime)
{
    // The runtime is held by reference and has to outlive the returned function. ImGui derives a
    // popup's ID from the window that opens it, so opening and drawing have to happen under the
    // same host window on every frame.
    return [&runtime] {
        ImGui::Begin("Host");
        runtime.drawEditorSettingsDialog();
        runtime.drawDeleteProceduralAssetDialog();
        runtime.drawDeleteKeyframesDialog();
        runtime.drawCloseProjectDialog();
        runtime.drawDeleteSceneDialog();
        ImGui::End();
    };
}

// One-letter ids let a test read the remaining scenes as a short string. The middle scene has a
// name of its own, which the delete question quotes.
Project threeScenes()
{
    Project project = createProject("Dialogs");
    project.scenes = {test::makeScene("a", 2.0f), test::makeScene("b", 2.0f), test::makeScene("c", 2.0f)};
    project.scenes[1].name = "Forest";
    return project;
}

struct CloseDialog : ::testing::Test {
    RuntimeFixture f{threeScenes()};
    GuiHarness gui;
    // Built from `f`, so it has to be declared after it; members are initialized in the order of
    // their declaration.
    std::function<void()> draw = drawDialogs(*f);

    void SetUp() override
    {
        // The unsaved flag is set before the request, so that closing has something to ask about.
        // The frames that follow let the popup open, and the asserts stop a test whose dialog
        // never came up.
        f->document.hasUnsavedChanges = true;
        f->requestClose();
        gui.frames(3, draw);
        ASSERT_TRUE(test::windowIsOpen(kClosePopup));
        ASSERT_TRUE(f->ui.closeDialogShown);
    }
    // An answer that ends the dialog has to take down all three flags together: the request, the
    // pending opening and the shown state.
    void expectIdle()
    {
        EXPECT_FALSE(f->ui.closeRequested);
        EXPECT_FALSE(f->ui.closeDialogOpenPending);
        EXPECT_FALSE(f->ui.closeDialogShown);
    }
};

TEST_F(CloseDialog, ShowsTheQuestionAndItsThreeAnswers)
{
    // The question itself already holds the word "Save", so finding that word would say nothing
    // about the button; the loop looks for the other two labels.
    const std::string text = test::capturedText(gui, draw);
    EXPECT_NE(text.find("The project has unsaved changes. Save them before closing?"), std::string::npos) << text;
    for (const char* label : {"Cancel", "Don't save"})
        EXPECT_NE(text.find(label), std::string::npos) << label;
}

TEST_F(CloseDialog, EscapeKeepsTheEditorOpenAndClearsTheRequest)
{
    gui.keyPress(ImGuiKey_Escape);
    gui.frames(3, draw);
    expectIdle();
    // `closeFlags` keeps what the window's close flag was set to, the latest last; false means
    // that the window stays.
    EXPECT_FALSE(f.closeFlags.back());
    EXPECT_TRUE(f->document.hasUnsavedChanges);
    EXPECT_FALSE(test::windowIsOpen(kClosePopup));
}

TEST_F(CloseDialog, DontSaveClosesTheWindowWithoutWriting)
{
    test::activateItem(gui, kClosePopup, "Don't save", draw);
    expectIdle();
    EXPECT_TRUE(f.closeFlags.back());
    // The changes are given up, so the flag falls although nothing was saved.
    EXPECT_FALSE(f->document.hasUnsavedChanges);
    // The fixture starts without this file, so finding it here would mean that the answer had
    // written the project.
    EXPECT_FALSE(std::filesystem::exists(f.folder / "project.kavro.json"));
}

TEST_F(CloseDialog, CancelKeepsTheWindowAndTheChanges)
{
    test::activateItem(gui, kClosePopup, "Cancel", draw);
    expectIdle();
    EXPECT_FALSE(f.closeFlags.back());
    EXPECT_TRUE(f->document.hasUnsavedChanges);
}

TEST_F(CloseDialog, SaveClosesOnlyWhenTheSaveSucceeds)
{
    // The project file cannot be written: its name is one past the longest the folder takes.
    const std::filesystem::path projectPath = f->document.projectPath;
    f->document.projectPath = f.folder / test::fileNameOfLength(fileNameLimit(f.folder.path()) + 1, ".kavro.json");
    const std::size_t flagsBefore = f.closeFlags.size();
    test::activateItem(gui, kClosePopup, "Save", draw);
    // After a failed save the question stays up with its request, so the user can try again or
    // choose another answer.
    EXPECT_TRUE(f->ui.closeRequested);
    EXPECT_TRUE(f->ui.closeDialogShown);
    // The number of flags is compared because the last value alone could not show that no new one
    // was set.
    EXPECT_EQ(f.closeFlags.size(), flagsBefore);
    EXPECT_TRUE(test::windowIsOpen(kClosePopup));
    EXPECT_EQ(logLineText(f->document.logLines.back()).rfind("[error] Save failed: ", 0), 0u);

    // With the good path back, the same dialog is answered once more without being raised again.
    f->document.projectPath = projectPath;
    test::activateItem(gui, kClosePopup, "Save", draw);
    expectIdle();
    EXPECT_TRUE(f.closeFlags.back());
    EXPECT_FALSE(f->document.hasUnsavedChanges);
    EXPECT_TRUE(std::filesystem::exists(f.folder / "project.kavro.json"));
}

struct DeleteSceneDialog : ::testing::Test {
    RuntimeFixture f{threeScenes()};
    GuiHarness gui;
    std::function<void()> draw = drawDialogs(*f);

    void SetUp() override
    {
        // The request is made for scene b, then the selection moves to c. The dialog has to
        // remember its scene by id, or the tests below would see the wrong one deleted.
        f->selectScene(1);
        f->requestDeleteSelectedScene();
        // The selection moves on while the dialog is up.
        f->selectScene(2);
        f->selectObject(-1);
        gui.frames(3, draw);
        ASSERT_TRUE(f->deleteSceneShown);
    }
    // Besides the three flags the remembered id has to be empty, so that no later request starts
    // with an old scene.
    void expectIdle()
    {
        EXPECT_FALSE(f->deleteSceneRequested);
        EXPECT_FALSE(f->deleteSceneOpenPending);
        EXPECT_FALSE(f->deleteSceneShown);
        EXPECT_TRUE(f->pendingDeleteSceneId.empty());
    }
    // Joins the ids in project order, so one comparison shows both which scenes are left and how
    // they are ordered: "abc" turns into "ac" once b is gone.
    std::string sceneIds()
    {
        std::string ids;
        for (const Scene& scene : f.runtime->document.project.scenes)
            ids += scene.id;
        return ids;
    }
};

TEST_F(DeleteSceneDialog, DeleteSelectsTheRequestedSceneThenDeletesIt)
{
    // The text names Forest, the scene of the request, although another scene is selected by now.
    EXPECT_NE(test::capturedText(gui, draw).find(
                  "Delete scene \"Forest\"? Its objects, content and animation will also be removed."),
              std::string::npos);
    test::activateItem(gui, kScenePopup, "Delete", draw);
    // Deleting by the current selection would have left "ab".
    EXPECT_EQ(sceneIds(), "ac");
    expectIdle();
    EXPECT_TRUE(f->document.hasUnsavedChanges);
}

TEST_F(DeleteSceneDialog, AVanishedSceneLeavesOnlyCancel)
{
    // Takes scene b away under the open dialog, so the remembered id no longer finds anything,
    // while index 1 now holds scene c.
    f.project().scenes.erase(f.project().scenes.begin() + 1);
    const std::string text = test::capturedText(gui, draw);
    EXPECT_NE(text.find("The selected scene is no longer available."), std::string::npos) << text;
    // Trying Delete has no effect: the dialog stays up and c, which moved into b's place, is kept.
    test::activateItem(gui, kScenePopup, "Delete", draw);
    EXPECT_TRUE(f->deleteSceneShown);
    EXPECT_EQ(sceneIds(), "ac");
    test::activateItem(gui, kScenePopup, "Cancel", draw);
    expectIdle();
    EXPECT_EQ(sceneIds(), "ac");
}

TEST_F(DeleteSceneDialog, EscapeAndCancelKeepTheScene)
{
    test::activateItem(gui, kScenePopup, "Cancel", draw);
    expectIdle();
    // The cancelled request is gone and the selection had moved on, so b is selected and asked for
    // again before Escape is tried.
    f->selectScene(1);
    f->requestDeleteSelectedScene();
    gui.frames(3, draw);
    gui.keyPress(ImGuiKey_Escape);
    gui.frames(2, draw);
    expectIdle();
    EXPECT_EQ(sceneIds(), "abc");
}

TEST(DeleteKeyframesDialog, ShowsTheCountAndCancelRunsNothing)
{
    RuntimeFixture f(threeScenes());
    GuiHarness gui;
    const auto draw = drawDialogs(*f);
    int runs = 0;
    // The request carries the count for the question and the action to run on Delete; nothing runs
    // at this point.
    f->requestDeleteAllKeyframes(3, [&runs] { ++runs; });
    gui.frames(2, draw);
    EXPECT_NE(test::capturedText(gui, draw).find("Delete all 3 keyframes for this parameter?"), std::string::npos);
    test::activateItem(gui, kKeysPopup, "Cancel", draw);
    EXPECT_EQ(runs, 0);
    // Cancel drops the stored action together with its count, so a later frame has nothing left to
    // run or show.
    EXPECT_FALSE(f->pendingDeleteKeyframes);
    EXPECT_EQ(f->pendingDeleteKeyframeCount, 0u);
    EXPECT_FALSE(f->deleteKeyframesShown);
}

TEST(DeleteKeyframesDialog, DeleteRunsTheActionAfterClearingSoItMayAskAgain)
{
    RuntimeFixture f(threeScenes());
    GuiHarness gui;
    const auto draw = drawDialogs(*f);
    int runs = 0;
    EditorApp::Runtime& runtime = *f;
    // The action makes a new request while it runs. Were the dialog to clear its state after the
    // call, that second request would be wiped out with the first.
    f->requestDeleteAllKeyframes(5, [&] {
        ++runs;
        runtime.requestDeleteAllKeyframes(2, [&runs] { runs += 10; });
    });
    gui.frames(2, draw);
    test::activateItem(gui, kKeysPopup, "Delete", draw);
    // 1 and not 11: the second action waits for an answer of its own.
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(f->pendingDeleteKeyframes);
    EXPECT_EQ(f->pendingDeleteKeyframeCount, 2u);
    // The dialog comes up again for the new request and shows its count, 2 in place of 5.
    gui.frames(2, draw);
    EXPECT_NE(test::capturedText(gui, draw).find("Delete all 2 keyframes"), std::string::npos);
}

TEST(DeleteProceduralDialog, CancelKeepsTheAssetAndDeleteRemovesIt)
{
    Project project = threeScenes();
    AssetRecord asset;
    asset.id = "asset-tree";
    asset.name = "Oak";
    // For a procedural asset the removal request only stores the id and asks; the record goes when
    // Delete is chosen.
    asset.type = AssetKind::Procedural;
    asset.generatorId = "tree";
    asset.source = "assets/procedural/oak.kavro-proc.json";
    project.assets = {asset};
    RuntimeFixture f(project);
    GuiHarness gui;
    const auto draw = drawDialogs(*f);

    f->requestAssetRemoval("asset-tree");
    gui.frames(2, draw);
    EXPECT_NE(test::capturedText(gui, draw).find("Delete procedural asset 'Oak'?"), std::string::npos);
    test::activateItem(gui, kProceduralPopup, "Cancel", draw);
    EXPECT_TRUE(f->pendingProceduralDeleteId.empty());
    EXPECT_EQ(f.project().assets.size(), 1u);

    // The same asset is asked for again, which works only if Cancel left no trace of the first
    // request.
    f->requestAssetRemoval("asset-tree");
    gui.frames(2, draw);
    test::activateItem(gui, kProceduralPopup, "Delete", draw);
    EXPECT_TRUE(f->pendingProceduralDeleteId.empty());
    EXPECT_FALSE(f->proceduralDeleteShown);
    EXPECT_TRUE(f.project().assets.empty());
}

TEST(EditorSettingsDialog, AnUnshownPopupIsOpenedAgainWhileRequested)
{
    RuntimeFixture f;
    GuiHarness gui;
    const auto draw = drawDialogs(*f);
    // Requested, but its opening was lost: the popup is not up.
    f->ui.editorSettingsRequested = true;
    // The first frame finds a request without a popup and only marks the opening as pending; the
    // popup itself comes up in the frames after it.
    gui.frame(draw);
    EXPECT_TRUE(f->ui.editorSettingsOpenPending);
    EXPECT_FALSE(f->ui.editorSettingsShown);
    gui.frames(2, draw);
    EXPECT_FALSE(f->ui.editorSettingsOpenPending);
    EXPECT_TRUE(f->ui.editorSettingsShown);
    EXPECT_TRUE(test::windowIsOpen(kSettingsPopup));

    test::activateItem(gui, kSettingsPopup, "Close", draw);
    // Closing has to take the request down too, since a request without a popup would open the
    // dialog again as above.
    EXPECT_FALSE(f->ui.editorSettingsRequested);
    EXPECT_FALSE(f->ui.editorSettingsShown);
    EXPECT_FALSE(test::windowIsOpen(kSettingsPopup));
}

TEST(EditorSettingsDialog, ATypedWidthIsClampedAndSaved)
{
    RuntimeFixture f;
    GuiHarness gui;
    const auto draw = drawDialogs(*f);
    // Request and pending opening are set together, so the popup does not need the extra frame
    // that finds it missing.
    f->ui.editorSettingsRequested = true;
    f->ui.editorSettingsOpenPending = true;
    gui.frames(3, draw);
    test::activateItem(gui, kSettingsPopup, "Preset hover preview width", draw, true);
    gui.typeText("1000");
    gui.keyPress(ImGuiKey_Enter);
    gui.frames(3, draw);
    // The typed 1000 lies above the upper limit and is cut to 900.
    EXPECT_EQ(f->ui.presetHoverPreviewWidth, 900.0f);
    // The file is read back from disk, so the limited value is known to be saved and not just held
    // in memory.
    std::ifstream config(f->editorConfigPath());
    ASSERT_TRUE(config.good());
    const std::string saved((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("900"), std::string::npos) << saved;
}

TEST(EditorSettingsDialog, AnIndexOutOfRangeShowsItemZero)
{
    RuntimeFixture f;
    GuiHarness gui;
    const auto draw = drawDialogs(*f);
    f->ui.previewBackground = 9;
    f->ui.editorSettingsRequested = true;
    f->ui.editorSettingsOpenPending = true;
    gui.frames(3, draw);
    EXPECT_NE(test::capturedText(gui, draw).find("Checkerboard"), std::string::npos);
    EXPECT_EQ(f->ui.previewBackground, 9); // shown as item 0, never rewritten by drawing
}

TEST(ModalDialogs, ShortcutsWaitWhileAnyDialogIsPending)
{
    RuntimeFixture f(threeScenes());
    GuiHarness gui;
    // Only the shortcut handler runs and no dialog is drawn, so the pending state alone has to
    // hold the shortcuts back.
    const auto step = [&] { gui.frames(3, [&] { f->handleEditorShortcuts(); }); };
    // The snapshot is taken before the rename, so an undo that gets through shows at once as
    // "Scene a".
    f->pushUndoSnapshot();
    f.project().scenes[0].name = "Renamed";
    // Raised the way each dialog is raised; undo must not change the scenes under any of them.
    const std::function<void()> raise[] = {
        [&] { f->requestDeleteAllKeyframes(2, [] {}); },
        [&] { f->pendingProceduralDeleteId = "asset"; },
        [&] { f->ui.editorSettingsRequested = true; },
        [&] {
            f->selectScene(1);
            f->requestDeleteSelectedScene();
        },
    };
    // No dialog is drawn that could be answered, so the state is cleared by hand. Each round has
    // to start clean, or a request left from the round before would do the blocking.
    const auto lower = [&] {
        f->pendingDeleteKeyframes = nullptr;
        f->pendingProceduralDeleteId.clear();
        f->ui.editorSettingsRequested = false;
        f->deleteSceneRequested = false;
        f->deleteSceneOpenPending = false;
    };
    for (const auto& request : raise) {
        request();
        gui.keyPress(ImGuiKey_Z, ImGuiMod_Ctrl);
        step();
        EXPECT_EQ(f.project().scenes[0].name, "Renamed");
        lower();
    }
    // The same chord with nothing pending does undo. This shows that the rounds above were held
    // back by the dialogs, not by a chord that never arrived or an empty undo history.
    gui.keyPress(ImGuiKey_Z, ImGuiMod_Ctrl);
    step();
    EXPECT_EQ(f.project().scenes[0].name, "Scene a");
}

} // namespace
} // namespace kavro_engine
