// The keyboard shortcuts of the editor and of playback.

#include "editor/core/runtime.hpp"

#include "editor/core/editor_constants.hpp"
#include "editor/frame/editor_shortcuts.hpp"

#include <imgui.h>

namespace kavro_engine {

void EditorApp::Runtime::handleEditorShortcuts()
{
    // Every modal dialog holds the keyboard, not only the "Unsaved Project Changes" one: an undo
    // under a pending confirmation would change the scenes its deferred action was made for.
    if (ui.closeRequested || isModalDialogOpen() || !ImGui::GetCurrentContext()) return;
    const EditorShortcut shortcut = chooseEditorShortcut(readShortcutKeys(), isEditorMode());
    takeShortcutKeysFromNavigation(shortcut);
    runEditorShortcut(shortcut);
}

void EditorApp::Runtime::runEditorShortcut(EditorShortcut shortcut)
{
    switch (shortcut) {
    case EditorShortcut::None: return;
    case EditorShortcut::ToggleFullscreen: toggleFullscreen(); return;
    case EditorShortcut::RequestClose: requestClose(); return;
    case EditorShortcut::LeaveViewportOnly:
        ui.viewportOnly = false;
        if (ui.placement.fullscreen) toggleFullscreen();
        return;
    case EditorShortcut::Undo: undo(); return;
    case EditorShortcut::Redo: redo(); return;
    case EditorShortcut::PreviousScene: jumpToAdjacentScene(-1, false); return;
    case EditorShortcut::NextScene: jumpToAdjacentScene(1, false); return;
    case EditorShortcut::ToggleViewportOnly: ui.viewportOnly = !ui.viewportOnly; return;
    case EditorShortcut::CopyKeyframes: copySelectedKeyframes(); return;
    case EditorShortcut::PasteKeyframes: pasteKeyframes(); return;
    case EditorShortcut::DeleteKeyframes: deleteSelectedKeyframes(); return;
    case EditorShortcut::TogglePlaying: timeline.playing = !timeline.playing; return;
    case EditorShortcut::StepBackward: stepFrames(-1); return;
    case EditorShortcut::StepForward: stepFrames(1); return;
    case EditorShortcut::ScaleUp: adjustUiScale(kUiScaleStep); return;
    case EditorShortcut::ScaleDown: adjustUiScale(-kUiScaleStep); return;
    }
}

} // namespace kavro_engine
