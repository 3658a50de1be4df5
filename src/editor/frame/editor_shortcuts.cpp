// The order in which the shortcut rows are tried.

#include "editor/frame/editor_shortcuts.hpp"

#include <imgui.h>

namespace kavro_engine {

namespace {

// Rows 7 to 13: editing keys of the editor, off while a text field has the keyboard.
EditorShortcut chooseEditingShortcut(const ShortcutKeys& keys)
{
    if (keys.ctrl) {
        if (keys.c) return EditorShortcut::CopyKeyframes;
        if (keys.v) return EditorShortcut::PasteKeyframes;
    } else if (!keys.alt && !keys.super && keys.f) {
        return EditorShortcut::ToggleViewportOnly;
    }
    if (keys.deleteKey) return EditorShortcut::DeleteKeyframes;
    if (keys.space) return EditorShortcut::TogglePlaying;
    if (keys.leftArrow) return EditorShortcut::StepBackward;
    if (keys.rightArrow) return EditorShortcut::StepForward;
    return EditorShortcut::None;
}

} // namespace

EditorShortcut chooseEditorShortcut(const ShortcutKeys& keys, bool editorMode)
{
    if (keys.alt && keys.enter) return EditorShortcut::ToggleFullscreen;
    if (keys.escape) return editorMode ? EditorShortcut::LeaveViewportOnly : EditorShortcut::RequestClose;
    if (editorMode && keys.ctrl) {
        // Undo and redo also while a text field has the keyboard.
        if (keys.z) return EditorShortcut::Undo;
        if (keys.y) return EditorShortcut::Redo;
    }
    if (!keys.wantTextInput) {
        if (keys.pageUp) return EditorShortcut::PreviousScene;
        if (keys.pageDown) return EditorShortcut::NextScene;
        if (editorMode) {
            const EditorShortcut editing = chooseEditingShortcut(keys);
            if (editing != EditorShortcut::None) return editing;
        }
    }
    if (keys.ctrl) {
        if (keys.scaleUp) return EditorShortcut::ScaleUp;
        if (keys.scaleDown) return EditorShortcut::ScaleDown;
    }
    return EditorShortcut::None;
}

ShortcutKeys readShortcutKeys()
{
    // Pressed with repeat: a held key fires again at the GUI's repeat rate.
    const auto pressed = [](ImGuiKey key) { return ImGui::IsKeyPressed(key, true); };
    const ImGuiIO& io = ImGui::GetIO();
    ShortcutKeys keys;
    keys.enter = pressed(ImGuiKey_Enter);
    keys.escape = pressed(ImGuiKey_Escape);
    keys.z = pressed(ImGuiKey_Z);
    keys.y = pressed(ImGuiKey_Y);
    keys.pageUp = pressed(ImGuiKey_PageUp);
    keys.pageDown = pressed(ImGuiKey_PageDown);
    keys.f = pressed(ImGuiKey_F);
    keys.c = pressed(ImGuiKey_C);
    keys.v = pressed(ImGuiKey_V);
    keys.deleteKey = pressed(ImGuiKey_Delete);
    keys.space = pressed(ImGuiKey_Space);
    keys.leftArrow = pressed(ImGuiKey_LeftArrow);
    keys.rightArrow = pressed(ImGuiKey_RightArrow);
    keys.scaleUp = pressed(ImGuiKey_Equal) || pressed(ImGuiKey_KeypadAdd);
    keys.scaleDown = pressed(ImGuiKey_Minus) || pressed(ImGuiKey_KeypadSubtract);
    keys.ctrl = io.KeyCtrl;
    keys.shift = io.KeyShift;
    keys.alt = io.KeyAlt;
    keys.super = io.KeySuper;
    keys.wantTextInput = io.WantTextInput;
    return keys;
}

} // namespace kavro_engine
