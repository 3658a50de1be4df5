// The runtime's answer to shortcut keys, with synthetic keys in the headless GUI harness.

#include "editor/core/runtime.hpp"

#include "editor/core/runtime_fixture.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::RuntimeFixture;

struct ShortcutFixture {
    GuiHarness gui;
    RuntimeFixture f;

    explicit ShortcutFixture(ApplicationMode mode = ApplicationMode::Editor) : f(Project{}, mode) { step(1); }

    void step(int frames)
    {
        gui.frames(frames, [&] { f->handleEditorShortcuts(); });
    }
    void press(ImGuiKey key, ImGuiKeyChord mods = ImGuiMod_None)
    {
        gui.keyPress(key, mods);
        step(3);
    }
};

TEST(RuntimeShortcuts, UnsavedChangesDialogBlocksEveryKey)
{
    ShortcutFixture s;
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
    s.press(ImGuiKey_Z, ImGuiMod_Ctrl);
    EXPECT_NE(s.f.project().name, "Edited");
}

TEST(RuntimeShortcuts, ViewportOnlyTogglesWithFAndLeavesWithEscape)
{
    ShortcutFixture s;
    s.press(ImGuiKey_F, ImGuiMod_Shift);
    EXPECT_TRUE(s.f->ui.viewportOnly);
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
    EXPECT_FLOAT_EQ(s.f->ui.gui.uiScale, 1.1f);
    EXPECT_FLOAT_EQ(s.gui.io().FontGlobalScale, 1.1f);
    EXPECT_FALSE(std::filesystem::exists(s.f->editorConfigPath()));
    s.press(ImGuiKey_Escape);
    ASSERT_FALSE(s.f.closeFlags.empty());
    EXPECT_TRUE(s.f.closeFlags.back());
}

} // namespace
} // namespace kavro_engine
