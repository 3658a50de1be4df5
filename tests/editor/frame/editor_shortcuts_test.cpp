// Shortcut rows read from a headless GUI frame with synthetic keys.

#include "editor/frame/editor_shortcuts.hpp"

#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kavro_engine {
namespace {

using test::GuiHarness;

// The shortcut of every frame stepped, with a text field drawn when asked (clicked to take the keyboard).
struct ShortcutFrames {
    // The harness lives as long as the struct, so held keys, focus and window state carry over
    // from one call of `frames` or `press` to the next.
    GuiHarness gui;
    // Handed to the chooser on each frame, so it has to be set before the frame whose answer
    // should follow it; false gives the playback rows.
    bool editorMode = true;
    bool drawTextField = false;
    char text[32] = "abc";
    // Written only by a frame that draws the field. It stays at (0, 0) until `frames` has run with
    // `drawTextField` on, so a click on the field has to come after that.
    ImVec2 fieldCentre{};

    // Steps `count` frames and returns one entry per frame in order, None included, so a caller
    // can count repeats as well as look for a single hit. The keys are read before the field is
    // submitted, so the reading meets the field as the frame before left it.
    std::vector<EditorShortcut> frames(int count)
    {
        std::vector<EditorShortcut> chosen;
        for (int i = 0; i < count; ++i) {
            gui.frame([&] {
                chosen.push_back(chooseEditorShortcut(readShortcutKeys(), editorMode));
                if (!drawTextField) return;
                ImGui::Begin("Fields");
                ImGui::InputText("##name", text, sizeof text);
                const ImVec2 min = ImGui::GetItemRectMin();
                const ImVec2 max = ImGui::GetItemRectMax();
                fieldCentre = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
                ImGui::End();
            });
        }
        return chosen;
    }

    // The shortcut that a key chord fires, EditorShortcut::None when it fires nothing.
    EditorShortcut press(ImGuiKey key, ImGuiKeyChord mods = ImGuiMod_None)
    {
        // Dear ImGui may spread queued key events over several frames, so three are stepped and
        // the first shortcut found is the answer. All three have run before the search begins,
        // which keeps the tail of one chord out of the next call.
        gui.keyPress(key, mods);
        for (EditorShortcut shortcut : frames(3)) {
            if (shortcut != EditorShortcut::None) return shortcut;
        }
        return EditorShortcut::None;
    }
};

struct Case {
    ImGuiKey key;
    ImGuiKeyChord mods;
    EditorShortcut expected;
};

void expectCases(ShortcutFrames& frames, const std::vector<Case>& cases, const char* label)
{
    // The rows share one GUI and run in order, so a focused text field stays focused from row to
    // row. EXPECT lets the remaining rows run after a failure, and the label with the key name
    // tells which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(frames.press(c.key, c.mods), c.expected)
            << label << ": " << ImGui::GetKeyName(c.key) << " mods " << c.mods;
}

TEST(EditorShortcuts, EditorRowsFireByKeyAndModifiers)
{
    ShortcutFrames f;
    f.frames(1);
    // The None rows mark the edges of the matching: F fires plain or with Shift but not with Alt
    // or Ctrl, and Enter, C and Equal do nothing without their modifier.
    expectCases(f,
                {
                    {ImGuiKey_Enter, ImGuiMod_Alt, EditorShortcut::ToggleFullscreen},
                    {ImGuiKey_Enter, ImGuiMod_None, EditorShortcut::None},
                    {ImGuiKey_Escape, ImGuiMod_Shift, EditorShortcut::LeaveViewportOnly},
                    {ImGuiKey_Z, ImGuiMod_Ctrl, EditorShortcut::Undo},
                    {ImGuiKey_Y, ImGuiMod_Ctrl, EditorShortcut::Redo},
                    {ImGuiKey_PageUp, ImGuiMod_None, EditorShortcut::PreviousScene},
                    {ImGuiKey_PageDown, ImGuiMod_Shift, EditorShortcut::NextScene},
                    {ImGuiKey_F, ImGuiMod_None, EditorShortcut::ToggleViewportOnly},
                    {ImGuiKey_F, ImGuiMod_Shift, EditorShortcut::ToggleViewportOnly},
                    {ImGuiKey_F, ImGuiMod_Alt, EditorShortcut::None},
                    {ImGuiKey_F, ImGuiMod_Ctrl, EditorShortcut::None},
                    {ImGuiKey_C, ImGuiMod_Ctrl, EditorShortcut::CopyKeyframes},
                    {ImGuiKey_V, ImGuiMod_Ctrl, EditorShortcut::PasteKeyframes},
                    {ImGuiKey_C, ImGuiMod_None, EditorShortcut::None},
                    {ImGuiKey_Delete, ImGuiMod_Ctrl, EditorShortcut::DeleteKeyframes},
                    {ImGuiKey_Space, ImGuiMod_None, EditorShortcut::TogglePlaying},
                    {ImGuiKey_LeftArrow, ImGuiMod_None, EditorShortcut::StepBackward},
                    {ImGuiKey_RightArrow, ImGuiMod_None, EditorShortcut::StepForward},
                    {ImGuiKey_Equal, ImGuiMod_Ctrl, EditorShortcut::ScaleUp},
                    {ImGuiKey_KeypadAdd, ImGuiMod_Ctrl, EditorShortcut::ScaleUp},
                    {ImGuiKey_Minus, ImGuiMod_Ctrl, EditorShortcut::ScaleDown},
                    {ImGuiKey_KeypadSubtract, ImGuiMod_Ctrl, EditorShortcut::ScaleDown},
                    {ImGuiKey_Equal, ImGuiMod_None, EditorShortcut::None},
                },
                "editor");
}

TEST(EditorShortcuts, PlaybackAnswersOnlyItsRows)
{
    ShortcutFrames f;
    // Set before the first frame, so no frame is judged by the editor's rows.
    f.editorMode = false;
    f.frames(1);
    // Escape alone asks to close here, while Space, the right arrow, undo and F, which fire in the
    // editor, must give None.
    expectCases(f,
                {
                    {ImGuiKey_Escape, ImGuiMod_None, EditorShortcut::RequestClose},
                    {ImGuiKey_PageDown, ImGuiMod_None, EditorShortcut::NextScene},
                    {ImGuiKey_Enter, ImGuiMod_Alt, EditorShortcut::ToggleFullscreen},
                    {ImGuiKey_Equal, ImGuiMod_Ctrl, EditorShortcut::ScaleUp},
                    {ImGuiKey_Space, ImGuiMod_None, EditorShortcut::None},
                    {ImGuiKey_RightArrow, ImGuiMod_None, EditorShortcut::None},
                    {ImGuiKey_Z, ImGuiMod_Ctrl, EditorShortcut::None},
                    {ImGuiKey_F, ImGuiMod_None, EditorShortcut::None},
                },
                "playback");
}

TEST(EditorShortcuts, TextFieldKeepsEditingKeysButNotUndoOrScale)
{
    ShortcutFrames f;
    f.drawTextField = true;
    // The field's centre is known only once it has been drawn; the second frame measures it again
    // after the new window has taken its size.
    f.frames(2);
    f.gui.click(f.fieldCentre);
    f.frames(3);
    // The rows below mean something only while the field holds the keyboard, so the test stops
    // here if the click did not give it focus.
    ASSERT_TRUE(f.gui.io().WantTextInput);
    expectCases(f,
                {
                    {ImGuiKey_Delete, ImGuiMod_None, EditorShortcut::None},
                    {ImGuiKey_Space, ImGuiMod_None, EditorShortcut::None},
                    {ImGuiKey_LeftArrow, ImGuiMod_None, EditorShortcut::None},
                    {ImGuiKey_RightArrow, ImGuiMod_None, EditorShortcut::None},
                    {ImGuiKey_PageDown, ImGuiMod_None, EditorShortcut::None},
                    {ImGuiKey_F, ImGuiMod_Shift, EditorShortcut::None},
                    {ImGuiKey_Z, ImGuiMod_Ctrl, EditorShortcut::Undo},
                    {ImGuiKey_Equal, ImGuiMod_Ctrl, EditorShortcut::ScaleUp},
                },
                "text field");
    // Still editing after the last row, so the None answers came from a focused field and not from
    // one that had lost the keyboard on the way.
    EXPECT_TRUE(f.gui.io().WantTextInput);
}

TEST(EditorShortcuts, HeldRightArrowRepeats)
{
    ShortcutFrames f;
    f.frames(1);
    // Held down across all the frames below; the key goes up only after the count is taken.
    f.gui.keyDown(ImGuiKey_RightArrow);
    int steps = 0;
    for (EditorShortcut shortcut : f.frames(60)) // one second at 60 frames per second
        steps += shortcut == EditorShortcut::StepForward ? 1 : 0;
    f.gui.keyUp(ImGuiKey_RightArrow);
    const ImGuiIO& io = f.gui.io();
    // The first press, then one repeat per repeat interval after the repeat delay.
    const int expected = 1 + static_cast<int>((1.0f - io.KeyRepeatDelay) / io.KeyRepeatRate);
    // With Dear ImGui's default delay of 0.275 s and rate of 0.05 s, 0.725 / 0.05 is 14.5, cut to
    // 14, so 15 steps are expected. One step either way is allowed because repeats fall on frame
    // edges.
    EXPECT_GE(steps, expected - 1);
    EXPECT_LE(steps, expected + 1);
    // A press without repeats would count 1, so this holds the repeat to account whatever the two
    // settings give above.
    EXPECT_GT(steps, 5);
}

} // namespace
} // namespace kavro_engine
