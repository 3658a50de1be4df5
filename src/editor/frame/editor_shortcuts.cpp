// The order in which the shortcut rows are tried.

#include "editor/frame/editor_shortcuts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <initializer_list>

namespace kavro_engine {

namespace {

// The owner the shortcuts take keys under; any id no widget uses.
ImGuiID shortcutKeyOwner()
{
    static const ImGuiID owner = ImHashStr("##editor_shortcuts");
    return owner;
}

// Navigation's activation of the focused item this frame (Space presses, Enter enters a field).
void cancelNavigationActivation()
{
    ImGuiContext& g = *GImGui;
    g.NavActivateId = g.NavActivateDownId = g.NavActivatePressedId = 0;
    g.NavActivateFlags = ImGuiActivateFlags_None;
}

// Navigation's move of this frame: the request, the direction that tree nodes and menus read while
// they are drawn, and the first-item focus a move without a focused item asks for.
void cancelNavigationMove()
{
    ImGuiContext& g = *GImGui;
    if (g.NavMoveSubmitted) ImGui::NavMoveRequestCancel();
    g.NavMoveDir = g.NavMoveClipDir = ImGuiDir_None;
    if (g.NavInitRequestFromMove) g.NavInitRequest = g.NavInitRequestFromMove = false;
}

// Page Up/Down in a window without focusable items scrolls it straight away, by a page.
void cancelNavigationPageScroll()
{
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = g.NavWindow;
    if (window && window->DC.NavLayersActiveMask == 0 && window->DC.NavWindowHasScrollY)
        window->ScrollTarget.y = FLT_MAX;
}

void holdUntilReleased(std::initializer_list<ImGuiKey> keys)
{
    for (const ImGuiKey key : keys)
        ImGui::SetKeyOwner(key, shortcutKeyOwner(), ImGuiInputFlags_LockUntilRelease);
}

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
    // Pressed with repeat: a held key fires again at the GUI's repeat rate. A key the shortcuts
    // hold is locked against every other reader, this one included unless it names the owner.
    const auto pressed = [](ImGuiKey key) {
        const ImGuiID owner = ImGui::GetKeyOwner(key) == shortcutKeyOwner() ? shortcutKeyOwner() : ImGuiKeyOwner_Any;
        return ImGui::IsKeyPressed(key, owner, ImGuiInputFlags_Repeat);
    };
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

void takeShortcutKeysFromNavigation(EditorShortcut shortcut)
{
    switch (shortcut) {
    case EditorShortcut::ToggleFullscreen:
        cancelNavigationActivation();
        holdUntilReleased({ImGuiKey_Enter});
        // Owned without a lock: Alt stays a modifier, but its release no longer toggles the layer.
        ImGui::SetKeyOwner(ImGuiMod_Alt, shortcutKeyOwner());
        return;
    case EditorShortcut::TogglePlaying:
        cancelNavigationActivation();
        holdUntilReleased({ImGuiKey_Space});
        return;
    case EditorShortcut::StepBackward:
    case EditorShortcut::StepForward:
        cancelNavigationMove();
        holdUntilReleased({shortcut == EditorShortcut::StepBackward ? ImGuiKey_LeftArrow : ImGuiKey_RightArrow});
        return;
    case EditorShortcut::PreviousScene:
    case EditorShortcut::NextScene:
        cancelNavigationMove();
        cancelNavigationPageScroll();
        holdUntilReleased({shortcut == EditorShortcut::PreviousScene ? ImGuiKey_PageUp : ImGuiKey_PageDown});
        return;
    default: return;
    }
}

} // namespace kavro_engine
