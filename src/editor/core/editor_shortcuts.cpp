// The order in which the shortcut rows are tried.

#include "editor/core/editor_shortcuts.hpp"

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

} // namespace kavro_engine
