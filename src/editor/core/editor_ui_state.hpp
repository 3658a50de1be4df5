#pragma once

// The editor's view settings kept in "editor.config.json" and the transient interface state of the
// runtime: window geometry, scale and theme, viewport view, preview options, close-dialog flags.

#include "editor/core/mesh_preview_pose.hpp"
#include "editor/core/editor_constants.hpp"
#include "window/gui_settings.hpp"
#include "window/window_placement.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kavro_engine {

// The GUI context is created from `gui` (layout file (project folder) / "editor.layout.ini", theme,
// font scale) and keeps a pointer to its layout path; the fullscreen toggle reads and writes
// `placement` (windowed position and size, maximised, fullscreen now).
struct EditorUiState {
    GuiSettings gui;
    int32_t windowWidth = 1280; // size the window is created with
    int32_t windowHeight = 720;
    WindowPlacement placement;
    bool viewportOnly = false;
    bool focusMode = false;
    bool smartWheelRequiresCtrl = true;
    bool smartWheelInverted = false;
    bool useSavedLayout = false;
    float viewportZoom = 1.0f;
    float viewportPanX = 0.0f;
    float viewportPanY = 0.0f;
    float presetHoverPreviewWidth = 400.0f;
    float presetBrowserIconSize = 132.0f;
    bool autoRegenerateProceduralPreview = false;
    bool useRightMouseButtonForRotations = false;
    int32_t inspectorPreviewAspect = 0; // 0 "4:3", 1 "16:10", 2 "16:9"
    int32_t previewBackground = 0;      // 0 "Checkerboard", 1 "Gray", 2 "White", 3 "Cream", 4 "Greenscreen"
    int32_t screenshotResolution = 0;   // 0 "1920x1080", 1 "4K (3840x2160)", 2 "8K (7680x4320)"
    bool useVulkanAssetPreview = true;
    int32_t timelineAudioView = 0; // 0 waveform, 1 spectrogram
    std::unordered_set<std::string> assetFilters;

    // The Viewport: panning, frame rate, gizmo tool and drag (the drag target is an object index,
    // -2 the pencil, -1 none), the pencil interaction mode (0 Follow Drawing, 1 Calibrate).
    bool viewportPanning = false;
    float viewportPanLastMouse[2] = {0.0f, 0.0f};
    float viewportFps = 0.0f;
    int32_t gizmoTool = 0;
    int32_t pencilInteractionMode = 0;
    bool gizmoDragging = false;
    int32_t gizmoDragAxis = -1;
    int32_t gizmoHoveredAxis = -1;
    int32_t gizmoDragTarget = -1;
    float gizmoLastMouse[2] = {0.0f, 0.0f};
    bool showCurrentStrokePoint = false;
    std::string hintText;

    // The editor frame: which of the Hints and Log windows was last brought to front, and the
    // object and scene a Viewport drag started on (a drag never moves anything else).
    bool hintsLogFocusValid = false;
    bool hintsLogFocusOnHints = false;
    std::string gizmoDragObjectId;
    std::string gizmoDragSceneId;

    // The "Editor Settings" dialog: while any flag is set the frame draws only the GUI.
    bool editorSettingsRequested = false;
    bool editorSettingsOpenPending = false;
    bool editorSettingsShown = false;

    // The "Unsaved Project Changes" dialog: a close waits for it.
    bool closeRequested = false;
    bool closeDialogOpenPending = false;
    bool closeDialogShown = false;

    // The Inspector's transient state.
    // --- end of Inspector ---

    // The Asset Library's transient state (hover, rename).
    std::string hoveredAssetId;
    double assetHoverTime = 0.0; // GUI time in seconds when the row was last under the mouse
    // The Rename dialog: the asset it renames (empty while no rename is open) and the name typed for
    // that asset. The dialog names its field after the asset, so the text never passes to another one.
    std::string renameAssetId;
    std::array<char, kRenameAssetBufferBytes> renameAssetBuffer{}; // NUL-terminated
    bool renameAssetRequested = false;
    // --- end of Asset Library ---

    // Asset previews: the mesh preview widget's pose per asset id or preset key.
    std::unordered_map<std::string, MeshPreviewPose> previewPoses;
    // The pose of a key, created as the default pose carrying the key when there is none.
    MeshPreviewPose& previewPose(const std::string& key)
    {
        auto [it, inserted] = previewPoses.try_emplace(key);
        if (inserted) it->second.key = key;
        return it->second;
    }
    // --- end of asset previews ---

    // Curve editors and soundtrack strip.
    // --- end of curve editors and soundtrack strip ---

    // Procedural files and presets, Project Settings.
    // --- end of procedural files and presets ---

    // Procedural authoring panels.
    // --- end of procedural authoring panels ---
};

} // namespace kavro_engine
