#pragma once

// What the runtime takes from the outside world at run time. Each empty member means the real
// source (the GLFW clock, the GUI frame's delta, the window's close flag, the system's audio device);
// tests hand in their own, so that the runtime's editor state runs without a window.

#include "assets/audio_player.hpp"
#include "editor/core/editor_config_json.hpp"
#include "editor/core/undo_history.hpp"

#include <filesystem>
#include <functional>
#include <vector>

namespace kavro_engine {

struct RuntimeServices {
    std::function<double()> clock;                                       // seconds on a steady clock
    std::function<float()> frameDelta;                                   // seconds of the GUI frame being built
    std::function<void(bool)> setWindowShouldClose;                      // the window's close flag
    std::function<InspectorGestureInput()> inspectorGesture;             // any item active, mouse clicked
    std::function<std::optional<EditorWindowGeometry>()> windowGeometry; // maximised state and size
    // Opens one folder in the file manager; false when the launch failed. Empty: the platform's.
    std::function<bool(const std::filesystem::path&)> openFolder;
    // Shows one file selected in its folder in the file manager; false when that failed. Empty: the
    // platform's.
    std::function<bool(const std::filesystem::path&)> showFile;
    // The files chosen for import; empty: the platform's dialog.
    std::function<std::vector<std::filesystem::path>()> importAssetsDialog;
    AudioBackend audioBackend = AudioBackend::SystemDefault;
};

} // namespace kavro_engine
