#pragma once

// Fixed texts and numbers of the editor's interface: window names, the default dock layout, menu
// and status texts, log colours, the numeric fields and the Viewport.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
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
inline constexpr const char* kTimelineBodyChild = "timeline_body"; // the part of the Timeline that scrolls
inline constexpr const char* kViewportWindow = "Viewport";
inline constexpr const char* kPresetBrowserWindow = "Preset Browser";

// --- Dock layout: split ratios of the default layout, splitters, the layout file's own section ---

inline constexpr float kDockLeftColumnRatio = 0.21f;
inline constexpr float kDockRightColumnRatio = 0.23f;
inline constexpr float kDockBottomStripRatio = 0.24f;
inline constexpr float kDockLeftBottomRatio = 0.46f;
inline constexpr float kDockRightBottomRatio = 0.46f;
inline constexpr float kDockRightBottomMostRatio = 0.16f;
inline constexpr float kDockGap = 4.0f;                     // pixels between regions, where the splitters are
inline constexpr float kDockDropTargetFrames = 2.5f;        // a drop target's side, in frame heights
inline constexpr float kDockCentreMinimumShare = 0.55f;     // of the work area's height, kept by the Viewport's region
inline constexpr float kDockCentreMinimumWidthShare = 0.4f; // of the work area's width, kept beside a widened Inspector

// --- Asset Library ---

inline constexpr float kRenameButtonWidth = 100.0f;
// --- Inspector Scene Content section ---

inline constexpr const char* kCopyAllContentButton = "Copy All##scene_content_copy_all";
inline constexpr const char* kPasteAllContentButton = "Paste All##scene_content_paste_all";
inline constexpr int kHandBlockId = 1102;
inline constexpr int kCameraBlockId = 1103;
inline constexpr const char* kAutoAimModeCombo = "##hand_pencil_auto_aim_mode";
inline constexpr const char* kPlaceTipButton = "Place tip on current stroke##hand_pencil_model_auto_fit";
inline constexpr const char* kPlaceTipUncalibrated = "Cannot auto-aim 3D pencil: calibrate Tip, Back and Up first";
inline constexpr const char* kPencilToolsTable = "pencil_runtime_tools";
inline constexpr const char* kPencilModeCombo = "##pencil_interaction_mode";
inline constexpr const char* kPencilModeNames[] = {"Follow Drawing", "Calibrate"};

// --- Inspector ---

inline constexpr const char* kPencilCalibrationChanged = "Pencil model calibration changed";
inline constexpr ImVec4 kSequenceWarningColor(1.0f, 0.68f, 0.25f, 1.0f);
inline constexpr ImVec4 kSequenceErrorColor(1.0f, 0.3f, 0.3f, 1.0f);

// Keyframe indicators and override indicators: an 18-pixel square in front of a row.
inline constexpr float kKeyframeIndicatorWidth = 18.0f;
inline constexpr ImVec4 kKeyframeDotAtPlayhead(0.95f, 0.43f, 0.08f, 1.0f);
inline constexpr ImVec4 kKeyframeDotElsewhere(0.95f, 0.95f, 0.95f, 1.0f);

// The object section's colours: label of an overridden / inherited field, and the headings.
inline constexpr ImVec4 kOverrideLabelGreen(0.34f, 0.9f, 0.46f, 1.0f);
inline constexpr ImVec4 kInheritedLabelBlue(0.36f, 0.7f, 1.0f, 1.0f);
inline constexpr ImVec4 kTransformHeadingColor(0.42f, 0.74f, 0.67f, 1.0f);
inline constexpr ImVec4 kProgressiveDrawHeadingColor(0.38f, 0.67f, 0.82f, 1.0f);
inline constexpr ImVec4 kPencilStyleHeadingColor(0.78f, 0.55f, 0.28f, 1.0f);
inline constexpr ImVec4 kEffectsHeadingColor(0.74f, 0.43f, 0.68f, 1.0f);

struct FaceFillChoice {
    const char* label;
    const char* mode;
};

inline constexpr ImVec2 kTextFillPickerSize(280.0f, 330.0f);

// --- Timeline window, transport and dopesheet ---

inline constexpr float kDopesheetLabelWidth = 190.0f;
inline constexpr float kDopesheetMinimumHeaderHeight = 30.0f;
inline constexpr float kDopesheetHeaderPadding = 10.0f;
inline constexpr float kDopesheetMinimumRowHeight = 28.0f;
inline constexpr float kDopesheetRowPadding = 8.0f;
inline constexpr float kTimelineDragThreshold = 2.0f;
inline constexpr float kTimelineMinimumZoom = 24.0f; // pixels per second
inline constexpr float kTimelineMaximumZoom = 360.0f;
inline constexpr float kTimelineWheelEpsilon = 0.0001f;
inline constexpr double kMinimumTimelineSceneSeconds = 0.1;
inline constexpr const char* kRulerLabelSample = "0000s";
inline constexpr float kRulerLabelPadding = 12.0f;

struct SceneColorPreset {
    const char* name;
    const char* stored;
    float swatch[4];
};

// --- Curve editors and soundtrack strip ---
inline constexpr float kCurveSurfaceMinimumWidth = 160.0f;
inline constexpr float kCurveSurfaceMinimumHeight = 120.0f;
inline constexpr float kCurveHitBox = 8.0f; // strict, both axes
inline constexpr float kCurveKeyRadius = 4.5f;
inline constexpr float kCurveKeyActiveRadius = 6.0f;
inline constexpr float kCurveLineThickness = 2.0f;
inline constexpr const char* kCurveEditorTitle = "Curve Editor";

// ----- Procedural authoring panels: generator parameters, the Inspector's procedural sections -----
// The label column of the procedural rows: the widest label's width plus this gap, in pixels.
inline constexpr const char* kParameterLabelColumnText = "Rotation variation";
inline constexpr float kParameterLabelColumnGap = 18.0f;

inline constexpr ImVec4 kProceduralErrorColor(1.0f, 0.35f, 0.35f, 1.0f);
inline constexpr ImVec4 kProceduralWarningColor(1.0f, 0.65f, 0.2f, 1.0f);
inline constexpr ImVec4 kProceduralAssetHeaderColor(0.78f, 0.38f, 0.24f, 0.52f);
inline constexpr ImVec4 kSourcePresetHeaderColor(0.7f, 0.42f, 0.22f, 0.48f);
inline constexpr ImVec4 kNewProceduralHeaderColor(0.42f, 0.62f, 0.28f, 0.58f);
inline constexpr ImVec4 kPresetEditorHeaderColor(0.70f, 0.42f, 0.22f, 0.58f);
inline constexpr ImVec4 kRegeneratePendingColor(0.88f, 0.42f, 0.16f, 0.88f);
inline constexpr ImVec4 kRegenerateIdleColor(0.25f, 0.25f, 0.25f, 1.0f);
inline constexpr ImVec4 kResetPreviewOutdatedColor(0.88f, 0.4f, 0.14f, 0.95f);
inline constexpr ImVec4 kResetPreviewOutdatedHoveredColor(1.0f, 0.52f, 0.2f, 1.0f);
inline constexpr ImVec4 kResetPreviewColor(0.25f, 0.27f, 0.31f, 1.0f);
inline constexpr ImVec4 kResetPreviewHoveredColor(0.34f, 0.37f, 0.43f, 1.0f);
inline constexpr ImVec4 kOutdatedCrossColor(1.0f, 0.3f, 0.18f, 0.92f);

inline constexpr const char* kProceduralParametersChanged = "Procedural parameters changed";
inline constexpr const char* kProceduralPresetChanged = "Procedural preset changed";
inline constexpr const char* kGeneratingPreviewOverlay = "Generating preview...";

} // namespace kavro_engine
