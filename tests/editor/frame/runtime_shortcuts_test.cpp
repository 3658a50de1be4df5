// The runtime's answer to shortcut keys, with synthetic keys in the headless GUI harness.

#include "editor/core/runtime.hpp"

#include "document/project_normalization.hpp"
#include "editor/core/runtime_fixture.hpp"
#include "editor/core/timeline_math.hpp"
#include "support/gui/gui_harness.hpp"
#include "support/gui/item_recorder.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::RuntimeFixture;

// Frames here run the shortcut handler alone and draw no interface, so what a test sees comes from
// the handler. Members are built in declaration order: the GUI context exists before the runtime
// and outlives it.
struct ShortcutFixture {
    GuiHarness gui;
    RuntimeFixture f;

    explicit ShortcutFixture(ApplicationMode mode = ApplicationMode::Editor) : f(Project{}, mode) { step(1); }

    void step(int frames)
    {
        gui.frames(frames, [&] { f->handleEditorShortcuts(); });
    }
    // Dear ImGui can hold queued key events back to later frames, so three frames run before a
    // test looks at the result.
    void press(ImGuiKey key, ImGuiKeyChord mods = ImGuiMod_None)
    {
        gui.keyPress(key, mods);
        step(3);
    }
};

TEST(RuntimeShortcuts, UnsavedChangesDialogBlocksEveryKey)
{
    ShortcutFixture s;
    // The snapshot has to come before the rename: it gives Ctrl+Z the old name to go back to.
    s.f->pushUndoSnapshot();
    s.f.project().name = "Edited";
    s.f->ui.viewportOnly = true;
    s.f->ui.closeRequested = true;
    s.press(ImGuiKey_Z, ImGuiMod_Ctrl);
    s.press(ImGuiKey_Escape);
    s.press(ImGuiKey_Equal, ImGuiMod_Ctrl);
    EXPECT_EQ(s.f.project().name, "Edited");
    EXPECT_TRUE(s.f->ui.viewportOnly);
    EXPECT_EQ(s.f->ui.gui.uiScale, 1.0f);

    s.f->ui.closeRequested = false;
    // The same key now undoes the rename, which shows that the open dialog held it back earlier
    // and not an empty undo history.
    s.press(ImGuiKey_Z, ImGuiMod_Ctrl);
    EXPECT_NE(s.f.project().name, "Edited");
}

TEST(RuntimeShortcuts, ViewportOnlyTogglesWithFAndLeavesWithEscape)
{
    ShortcutFixture s;
    s.press(ImGuiKey_F, ImGuiMod_Shift);
    EXPECT_TRUE(s.f->ui.viewportOnly);
    // The view is already on, so a toggle by Alt+F would show here as off.
    s.press(ImGuiKey_F, ImGuiMod_Alt);
    EXPECT_TRUE(s.f->ui.viewportOnly);
    s.press(ImGuiKey_Escape);
    EXPECT_FALSE(s.f->ui.viewportOnly);
    s.press(ImGuiKey_Escape); // a normal window: nothing to leave
    EXPECT_FALSE(s.f->ui.viewportOnly);
    EXPECT_FALSE(s.f->ui.placement.fullscreen);
}

TEST(RuntimeShortcuts, PlaybackClosesOnEscapeAndScalesWithoutWritingTheConfig)
{
    ShortcutFixture s(ApplicationMode::Playback);
    s.press(ImGuiKey_Space);
    EXPECT_FALSE(s.f->timeline.playing);
    s.press(ImGuiKey_Equal, ImGuiMod_Ctrl);
    // One step up from 1.0 gives 1.1, and the same factor must reach Dear ImGui's global font
    // scale.
    EXPECT_FLOAT_EQ(s.f->ui.gui.uiScale, 1.1f);
    EXPECT_FLOAT_EQ(s.gui.io().FontGlobalScale, 1.1f);
    EXPECT_FALSE(std::filesystem::exists(s.f->editorConfigPath()));
    s.press(ImGuiKey_Escape);
    // Calling back() on an empty vector is undefined, so the test has to stop here if no close was
    // asked for.
    ASSERT_FALSE(s.f.closeFlags.empty());
    EXPECT_TRUE(s.f.closeFlags.back());
}

// The editor's whole frame (shortcuts, then the interface) with keyboard navigation on, as the GUI
// context sets it: two scenes of four seconds in the sequence, the first selected.
struct NavigationFixture {
    // Declared before the harness, so the runtime is built first and destroyed last.
    RuntimeFixture f{navigationProject()};
    GuiHarness gui;

    static Project navigationProject()
    {
        Project project = createProject("Keys");
        project.scenes = {test::makeScene("a", 4.0f), test::makeScene("b", 4.0f)};
        // Scene b starts where a ends: four seconds at 6000 ticks a second are 24000 ticks.
        project.sequence = {test::makeEntry("a", 0), test::makeEntry("b", 24000)};
        return project;
    }

    NavigationFixture()
    {
        // Without this flag Space and the arrows would not act on the focused item, and the focus
        // checks below would prove nothing.
        gui.io().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        f->selectScene(0);
        step(3);
    }
    void step(int frames)
    {
        // The handler runs ahead of the interface in the same frame, so it meets a key before any
        // widget does.
        gui.frames(frames, [&] {
            f->handleEditorShortcuts();
            f->drawUi();
        });
    }
    void press(ImGuiKey key, ImGuiKeyChord mods = ImGuiMod_None)
    {
        gui.keyPress(key, mods);
        step(3);
    }
    // Clicks the first item of the interface with this label.
    void click(const std::string& label)
    {
        ImRect rect;
        {
            // Items are recorded as they are drawn, so a frame must run while the recorder is
            // alive.
            test::ItemRecorder recorder;
            step(1);
            for (const test::RecordedItem& item : recorder.items) {
                if (item.label != label) continue;
                rect = item.rect;
                break;
            }
        }
        // An unknown label leaves the rectangle at its default zero size and fails here. The
        // failed assertion returns from this helper only, not from the calling test.
        ASSERT_GT(rect.GetWidth(), 0.0f) << label;
        gui.click(rect.GetCenter());
        step(3);
    }
    std::vector<std::string> sceneIds()
    {
        std::vector<std::string> ids;
        for (const Scene& scene : f.project().scenes)
            ids.push_back(scene.id);
        return ids;
    }
};

TEST(RuntimeShortcuts, SpaceAndArrowsNeverReachTheFocusedButton)
{
    NavigationFixture s;
    s.click("Duplicate");
    const std::vector<std::string> scenes = s.sceneIds();
    // The click itself duplicated a scene, two becoming three, and left the keyboard focus on the
    // button.
    ASSERT_EQ(scenes.size(), 3u);
    const ImGuiID focused = GImGui->NavId;
    ASSERT_NE(focused, 0u);
    const int64_t frameTicks = projectFrameTicks(s.f.project().settings.fps);

    s.press(ImGuiKey_Space);
    EXPECT_TRUE(s.f->timeline.playing);
    s.press(ImGuiKey_Space);
    EXPECT_FALSE(s.f->timeline.playing);
    const int64_t start = s.f->timeline.globalTick;
    s.press(ImGuiKey_RightArrow);
    EXPECT_EQ(s.f->timeline.globalTick, start + frameTicks);
    s.press(ImGuiKey_Space);
    EXPECT_TRUE(s.f->timeline.playing);
    s.press(ImGuiKey_LeftArrow);
    // One frame forward and one back end at the start tick even with playback switched on, as
    // these frames do not advance the clock.
    EXPECT_EQ(s.f->timeline.globalTick, start);
    s.press(ImGuiKey_Space, ImGuiMod_Ctrl);

    EXPECT_EQ(s.sceneIds(), scenes); // no button was pressed: nothing duplicated or moved
    EXPECT_EQ(GImGui->NavId, focused);
    EXPECT_EQ(GImGui->ActiveId, 0u);
}

TEST(RuntimeShortcuts, NoShortcutKeyPressesOrLeavesTheFocusedButton)
{
    // Space and Enter could press the focused button; the arrows and page keys could move the
    // focus off it.
    struct Case {
        const char* name;
        ImGuiKey key;
        ImGuiKeyChord mods;
    };
    const Case cases[] = {
        {"Space", ImGuiKey_Space, ImGuiMod_None},         {"Shift+Space", ImGuiKey_Space, ImGuiMod_Shift},
        {"Alt+Enter", ImGuiKey_Enter, ImGuiMod_Alt},      {"Right", ImGuiKey_RightArrow, ImGuiMod_None},
        {"Ctrl+Left", ImGuiKey_LeftArrow, ImGuiMod_Ctrl}, {"Page Up", ImGuiKey_PageUp, ImGuiMod_None},
        {"Page Down", ImGuiKey_PageDown, ImGuiMod_None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps one key's effect on scenes or focus out of the next.
        NavigationFixture s;
        s.click("Duplicate");
        const std::vector<std::string> scenes = s.sceneIds();
        const ImGuiID focused = GImGui->NavId;
        s.press(c.key, c.mods);
        EXPECT_EQ(s.sceneIds(), scenes);
        EXPECT_EQ(GImGui->NavId, focused);
    }
}

TEST(RuntimeShortcuts, AHeldArrowRepeatsTheStepAndNeverMovesTheFocus)
{
    NavigationFixture s;
    s.click("Duplicate");
    const ImGuiID focused = GImGui->NavId;
    const int64_t start = s.f->timeline.globalTick;
    s.gui.keyDown(ImGuiKey_RightArrow);
    s.step(60); // one second: past the repeat delay
    s.gui.keyUp(ImGuiKey_RightArrow);
    s.step(2);
    // A single press moves one frame, so passing two frames takes key repeats.
    EXPECT_GT(s.f->timeline.globalTick, start + 2 * projectFrameTicks(s.f.project().settings.fps));
    EXPECT_EQ(GImGui->NavId, focused);
    s.press(ImGuiKey_Space); // the focus was not moved onto another button either
    EXPECT_EQ(s.f.project().scenes.size(), 3u);
    EXPECT_TRUE(s.f->timeline.playing);
}

TEST(RuntimeShortcuts, PageDownJumpsTheSceneWithoutMovingTheFocus)
{
    NavigationFixture s;
    s.click("Snap");
    // Read after the click, which may itself have switched the setting; Space on the focused item
    // would switch it again.
    const bool snap = s.f->timeline.snap;
    const ImGuiID focused = GImGui->NavId;
    s.press(ImGuiKey_PageDown);
    EXPECT_EQ(s.f->selection.selectedScene, 1);
    EXPECT_EQ(GImGui->NavId, focused);
    s.press(ImGuiKey_Space);
    EXPECT_EQ(s.f->timeline.snap, snap);
    EXPECT_TRUE(s.f->timeline.playing);
}

} // namespace
} // namespace kavro_engine
