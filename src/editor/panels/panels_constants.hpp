#pragma once

// Fixed texts and numbers of the editor's interface: window names, the default dock layout, menu
// and status texts, log colours, the numeric fields and the Viewport.

#include <string_view>

namespace kavro_engine {

// --- Window names (the saved layout refers to windows by these) ---

inline constexpr const char* kSceneBrowserWindow = "Scene Browser";
inline constexpr const char* kAssetLibraryWindow = "Asset Library";
inline constexpr const char* kInspectorWindow = "Inspector";
inline constexpr const char* kLogWindow = "Log";
inline constexpr const char* kHintsWindow = "Hints";
inline constexpr const char* kProjectSettingsWindow = "Project Settings";
inline constexpr const char* kTimelineWindow = "Timeline";
inline constexpr const char* kViewportWindow = "Viewport";
inline constexpr const char* kPresetBrowserWindow = "Preset Browser";
inline constexpr const char* kPlaybackViewportWindow = "##PlaybackViewport";
inline constexpr const char* kFullscreenViewportWindow = "##ViewportFullscreen";
inline constexpr const char* kDockSpaceWindow = "KavroEngine DockSpace";
inline constexpr const char* kModalOverlayWindow = "##kavro_engine_modal_overlay";

// --- Dock layout: split ratios of the default layout, splitters, the layout file's own section ---

inline constexpr float kDockLeftColumnRatio = 0.21f;
inline constexpr float kDockRightColumnRatio = 0.23f;
inline constexpr float kDockBottomStripRatio = 0.24f;
inline constexpr float kDockLeftBottomRatio = 0.46f;
inline constexpr float kDockRightBottomRatio = 0.46f;
inline constexpr float kDockRightBottomMostRatio = 0.16f;
inline constexpr float kDockMinimumRatio = 0.05f;
inline constexpr float kDockMaximumRatio = 0.95f;
inline constexpr float kDockGap = 4.0f;            // pixels between regions, where the splitters are
inline constexpr float kDockMovedTolerance = 1.0f; // pixels a placed window may drift before it counts as moved
inline constexpr const char* kDockSettingsType = "KavroDock"; // "[KavroDock][Layout]" in the layout file
inline constexpr const char* kDockSettingsName = "Layout";
inline constexpr std::string_view kDockRatiosKey = "Ratios=";
inline constexpr std::string_view kDockBottomTabKey = "BottomTab=";
inline constexpr std::string_view kDockDetachedKey = "Detached=";

// --- Main menu and status ---

inline constexpr const char* kStatusFormat = "%s   UI %.0f%%";
inline constexpr const char* kStatusUnsaved = "* unsaved changes";
inline constexpr const char* kStatusSaved = "saved";

// --- Log and Hints ---

inline constexpr std::string_view kLogErrorPrefix = "[error]";
inline constexpr std::string_view kLogWarningPrefix = "[warning]";
inline constexpr std::string_view kLogUpdatedPrefix = "[updated]";
inline constexpr float kHintsDefaultWidth = 420.0f;
inline constexpr float kHintsMinimumWrapWidth = 160.0f;
inline constexpr float kHintsMinimumWidth = 160.0f;
inline constexpr float kHintsMaximumWidth = 100000.0f;

// --- Numeric fields ---

inline constexpr float kWheelShiftFactor = 0.1f;
inline constexpr float kWheelAltFactor = 10.0f;
inline constexpr const char* kRandomiseSuffix = "_randomise";
inline constexpr const char* kRandomiseTooltip = "Randomise value";

// --- Viewport (the gizmo's handle length and ring radii are the renderer's, which draws them) ---

inline constexpr float kViewportMinimumImageRegion = 80.0f; // pixels in both directions before an image is shown
inline constexpr float kViewportFitFraction = 0.36f;
inline constexpr float kViewportMinimumZoom = 1.0f;
inline constexpr float kViewportMaximumZoom = 8.0f;
inline constexpr float kViewportWheelZoomBase = 1.15f;
inline constexpr float kViewportViewEpsilon = 1e-4f;
inline constexpr float kGizmoPickDistanceSquared = 484.0f; // 22 pixels
inline constexpr float kGizmoCentreHitDistance = 18.0f;
inline constexpr float kGizmoRingTolerance = 11.0f;
inline constexpr float kGizmoScalePerPixel = 0.005f;
inline constexpr float kGizmoMinimumScale = 0.001f;
inline constexpr int kGizmoTargetPencil = -2;
inline constexpr const char* kViewportHint =
    "Mouse wheel: zoom around cursor. Right mouse: pan. Reset view: restore 100%.";
inline constexpr const char* kViewportObjectChanged = "Viewport object transform changed";
inline constexpr const char* kPencilTransformChanged = "3D pencil transform changed";
inline constexpr const char* kFpsWidthSample = "FPS 000.0";


// --- Timeline window, transport and dopesheet ---

inline constexpr const char* kTimelineHint =
    "Mouse wheel: zoom. Middle mouse: pan. Shift: bypass snap. Double-click: add key. Delete: remove. Curve/audio "
    "areas use the same navigation.";
inline constexpr const char* kTransportStatusFormat = "Project %8.2f s  |  Scene %8.2f s  |  Frame %6d";
inline constexpr float kScrubberGrab[4] = {0.95f, 0.58f, 0.16f, 1.0f};
inline constexpr float kScrubberGrabActive[4] = {1.0f, 0.78f, 0.25f, 1.0f};
inline constexpr const char* kDopesheetNoScene = "Select or create a scene to show tracks.";
inline constexpr float kDopesheetLabelWidth = 190.0f;
inline constexpr float kDopesheetMinimumHeaderHeight = 30.0f;
inline constexpr float kDopesheetHeaderPadding = 10.0f;
inline constexpr float kDopesheetMinimumRowHeight = 28.0f;
inline constexpr float kDopesheetRowPadding = 8.0f;
inline constexpr float kDopesheetBottomMargin = 8.0f;
inline constexpr float kKeyGlyphRadius = 4.5f;
inline constexpr float kKeyGlyphActiveRadius = 6.0f;
inline constexpr float kKeyHitBox = 7.0f;      // strict, both axes
inline constexpr float kClipEdgeGrab = 7.0f;   // inclusive
inline constexpr float kClipBoxInset = 3.0f;   // top and bottom; also the corner rounding
inline constexpr float kLayerBarInset = 5.0f;
inline constexpr float kLayerBarRounding = 3.0f;
inline constexpr float kTimelineDragThreshold = 2.0f;
inline constexpr float kTimelineMinimumZoom = 24.0f; // pixels per second
inline constexpr float kTimelineMaximumZoom = 360.0f;
inline constexpr float kTimelineZoomIn = 1.15f;
inline constexpr float kTimelineZoomOut = 0.87f;
inline constexpr float kTimelineWheelEpsilon = 0.0001f;
inline constexpr double kMinimumClipSpeed = 0.01;
inline constexpr double kMinimumLayerSpanSeconds = 0.001;
inline constexpr double kMinimumTimelineSceneSeconds = 0.1;
inline constexpr const char* kRulerLabelSample = "0000s";
inline constexpr float kRulerLabelPadding = 12.0f;
inline constexpr float kFitAllMinimumWidth = 160.0f;
inline constexpr float kCurveEditorReserve = 290.0f;
inline constexpr float kAudioStripReserve = 160.0f;
inline constexpr float kDopesheetMinimumHeight = 150.0f;
inline constexpr float kClipSpeedSliderWidth = 100.0f;
inline constexpr float kClipSpeedMinimum = 0.1f;
inline constexpr float kClipSpeedMaximum = 4.0f;
inline constexpr float kSceneColorSwatchSize = 19.0f;
inline constexpr const char* kSceneColorPopup = "timeline_scene_color_context";
inline constexpr const char* kTimelineKeyframeAdded = "Timeline keyframe added";
inline constexpr const char* kVisualLayerKeyframeAdded = "Visual layer keyframe added";
inline constexpr const char* kSceneContentKeyframeAdded = "Scene content keyframe added";
inline constexpr const char* kTimelineKeyframesMoved = "Timeline keyframes moved";
inline constexpr const char* kSequenceClipResized = "Sequence clip resized";
inline constexpr const char* kSequenceClipMoved = "Sequence clip moved";
inline constexpr const char* kSceneTimelineColorChanged = "Scene timeline color changed";
inline constexpr const char* kSceneTimelineColorReset = "Scene timeline color reset";
inline constexpr const char* kSequenceClipSpeedChanged = "Sequence clip speed changed";

struct SceneColorPreset {
    const char* name;
    const char* stored;
    float swatch[4];
};
inline constexpr SceneColorPreset kSceneColorPresets[] = {
    {"Blue", "#5269a6", {0.322f, 0.412f, 0.651f, 1.0f}},   {"Teal", "#397d86", {0.224f, 0.490f, 0.525f, 1.0f}},
    {"Green", "#4f855f", {0.310f, 0.522f, 0.373f, 1.0f}},  {"Orange", "#9a6a45", {0.604f, 0.416f, 0.271f, 1.0f}},
    {"Red", "#97545d", {0.592f, 0.329f, 0.365f, 1.0f}},    {"Purple", "#805b8f", {0.502f, 0.357f, 0.561f, 1.0f}},
    {"Gold", "#a9853d", {0.663f, 0.522f, 0.239f, 1.0f}},
};

} // namespace kavro_engine
