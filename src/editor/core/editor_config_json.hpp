#pragma once

// Reading and writing "editor.config.json": one table of its 25 keys drives the reader (defaults,
// clamps, choice names, the two key pairs of the window size) and the writer (long forms, sorted
// filters). The file goes through a temporary file beside it so a failed write leaves the old file in place.

#include "editor/core/editor_ui_state.hpp"
#include "document/project_folder.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kavro_engine {

// The window as the configuration sees it when it is saved.
struct EditorWindowGeometry {
    bool maximized = false;
    int32_t width = 0;
    int32_t height = 0;
};

// Where a read configuration goes: the view settings and the timeline's two switches.
struct EditorConfigTarget {
    EditorUiState& values;
    bool& timelineSync;
    bool& timelineFollow;
};

// Reads the keys in table order, storing each at once; an absent key takes its default ("windowWidth"
// and "windowHeight" default to the current window size). Throws on a document that is not an object
// or a key of the wrong type; values stored before that stay.
void readEditorConfig(const nlohmann::json& document, const EditorConfigTarget& target);
// All 25 keys; "assetFilters" sorted ascending.
nlohmann::json editorConfigJson(const EditorUiState& values, bool timelineSync, bool timelineFollow);

// Both return a warning for the log, empty on success. The file is read through the door of
// `project`, the folder it lies in. A missing file is not a failure. A
// failed load leaves the values read so far and sets the interface scale back to 1. The save's tidy
// of leftover temporary files leaves every file of `keep` (what the project lists).
std::string loadEditorConfigFile(const std::filesystem::path& file, const ProjectFolder& project,
                                 const EditorConfigTarget& target);
std::string saveEditorConfigFile(const std::filesystem::path& file, const EditorUiState& values, bool timelineSync,
                                 bool timelineFollow, const std::vector<std::filesystem::path>& keep = {});

// Writes through a temporary file beside it, created new and renamed over the file (a link under either name is
// replaced, not followed); the old file stays whole until then, and the tidy after it leaves the files of
// `keep`. Throws "config file cannot be opened", "config file cannot be written" or the error of the rename.
void writeEditorConfigText(const std::filesystem::path& file, const std::string& text,
                           const std::vector<std::filesystem::path>& keep = {});

// Brings the saved window size up to date before a save. Fullscreen saves the windowed size as both
// pairs; a maximised window keeps its last windowed size; otherwise the window's size is the windowed one.
void captureWindowState(EditorUiState& values, const std::optional<EditorWindowGeometry>& window);

// The scale after a step of the shortcuts, clamped to its limits.
float steppedUiScale(float scale, float delta);
// "UI font scale: 110%" for 1.1 (an info line for the log).
std::string uiScaleLogLine(float scale);

} // namespace kavro_engine
