#pragma once

// The editor's keyboard shortcuts as a choice over one frame's keys: which action, if any, the keys
// pressed this frame (repeats included) ask for. At most one action runs per frame; the rows are
// tried in a fixed order and the first that fires wins.

namespace kavro_engine {

// Keys pressed this frame (with key repeat) and the modifiers held.
struct ShortcutKeys {
    bool enter = false;
    bool escape = false;
    bool z = false;
    bool y = false;
    bool pageUp = false;
    bool pageDown = false;
    bool f = false;
    bool c = false;
    bool v = false;
    bool deleteKey = false;
    bool space = false;
    bool leftArrow = false;
    bool rightArrow = false;
    bool scaleUp = false;   // Equal or Keypad Add
    bool scaleDown = false; // Minus or Keypad Subtract
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    bool wantTextInput = false; // a text field has the keyboard
};

enum class EditorShortcut {
    None,
    ToggleFullscreen,
    RequestClose,      // Escape in playback
    LeaveViewportOnly, // Escape in the editor: leave viewport-only, then fullscreen
    Undo,
    Redo,
    PreviousScene,
    NextScene,
    ToggleViewportOnly,
    CopyKeyframes,
    PasteKeyframes,
    DeleteKeyframes,
    TogglePlaying,
    StepBackward,
    StepForward,
    ScaleUp,
    ScaleDown,
};

EditorShortcut chooseEditorShortcut(const ShortcutKeys& keys, bool editorMode);

// The keys of the GUI frame being built, read from the current Dear ImGui context. A key held since
// a shortcut took it (below) is read through the shortcuts' ownership, so it keeps repeating.
ShortcutKeys readShortcutKeys();

// Keyboard navigation reads Space (activate), Enter (input), the arrows (move) and Page Up/Down
// (page move) inside ImGui::NewFrame, before the shortcuts run. For a shortcut that fired on one of
// them: undoes what navigation made of the key this frame and owns the key until it is released,
// so no focused widget is pressed, entered or left, and a held key reaches only the shortcut.
// Alt+Enter also keeps Alt's release from moving the focus to the menu layer.
void takeShortcutKeysFromNavigation(EditorShortcut shortcut);

} // namespace kavro_engine
