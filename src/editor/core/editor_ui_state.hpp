#pragma once

// The editor's view settings kept in "editor.config.json" and the transient interface state of the
// runtime: window geometry, scale and theme, viewport view, preview options, close-dialog flags.

#include <cstdint>
#include <string>
#include <unordered_set>

namespace kavro_engine {

struct EditorUiState {
    std::string layoutIniPath; // (project folder) / "editor.layout.ini"
    int32_t windowWidth = 1280;
    int32_t windowHeight = 720;
    int32_t windowedWidth = 1280;
    int32_t windowedHeight = 720;
    int32_t windowX = 80;
    int32_t windowY = 80;
    bool maximized = false;
    bool fullscreen = false;
    bool viewportOnly = false;
    bool focusMode = false;
    std::string theme = "Default";
    bool smartWheelRequiresCtrl = true;
    bool smartWheelInverted = false;
    bool useSavedLayout = false;
    float uiScale = 1.0f;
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

    // The "Unsaved Project Changes" dialog: a close waits for it.
    bool closeRequested = false;
    bool closeDialogOpenPending = false;
    bool closeDialogShown = false;
};

} // namespace kavro_engine
