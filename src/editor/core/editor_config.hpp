#pragma once

// The editor's view settings that persist per project in "editor.config.json": window size and
// state, interface scale and theme, Viewport zoom and pan, numeric-field wheel behaviour, Preset
// Browser sizes, preview, screenshot and timeline options and the Asset Library's filters. The
// runtime's interface state carries these fields; the two timeline switches live with the timeline.

#include <cstdint>
#include <string>
#include <unordered_set>

namespace kavro_engine {

struct EditorConfigValues {
    std::string layoutIniPath;  // (project folder) / "editor.layout.ini", set at start-up
    int32_t windowWidth = 1280; // size the window is created with
    int32_t windowHeight = 720;
    int32_t windowedWidth = 1280; // last size while neither maximised nor fullscreen
    int32_t windowedHeight = 720;
    int32_t windowX = 80; // last windowed position, restored when leaving fullscreen
    int32_t windowY = 80;
    bool maximized = false;
    bool fullscreen = false;   // not saved
    bool viewportOnly = false; // not saved
    bool focusMode = false;
    std::string theme = "Default";
    bool smartWheelRequiresCtrl = true;
    bool smartWheelInverted = false;
    bool useSavedLayout = false; // not saved
    float uiScale = 1.0f;
    float viewportZoom = 1.0f;
    float viewportPanX = 0.0f;
    float viewportPanY = 0.0f;
    float presetHoverPreviewWidth = 400.0f;
    float presetBrowserIconSize = 132.0f;
    bool autoRegenerateProceduralPreview = false;
    bool useRightMouseButtonForRotations = false;
    int32_t inspectorPreviewAspect = 0; // index into kInspectorPreviewAspectNames
    int32_t previewBackground = 0;      // index into kPreviewBackgroundNames
    int32_t screenshotResolution = 0;   // index into kScreenshotResolutionNames
    bool useVulkanAssetPreview = true;
    int32_t timelineAudioView = 0; // index into kTimelineAudioViewNames
    std::unordered_set<std::string> assetFilters;
};

// The window as the configuration sees it when it is saved.
struct EditorWindowGeometry {
    bool maximized = false;
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace kavro_engine
