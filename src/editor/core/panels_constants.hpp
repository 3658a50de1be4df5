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
inline constexpr float kDockDropTargetFrames = 2.5f;     // a drop target's side, in frame heights
inline constexpr float kDockCentreMinimumHeight = 160.0f; // the Viewport's region keeps this much, at UI scale 1
inline constexpr const char* kDockSettingsType = "KavroDock"; // "[KavroDock][Layout]" in the layout file
inline constexpr const char* kDockSettingsName = "Layout";
inline constexpr std::string_view kDockRatiosKey = "Ratios=";
inline constexpr std::string_view kDockBottomTabKey = "BottomTab="; // read only: the bottom strip's front tab
inline constexpr std::string_view kDockWindowKey = "Dock=";         // "Dock=<region>,<window>", in tab order
inline constexpr std::string_view kDockFrontKey = "Front=";         // "Front=<region>,<window>"
inline constexpr std::string_view kDockDetachedKey = "Detached=";

// --- Main menu and status ---

inline constexpr const char* kStatusFormat = "%s   UI %.0f%%";
inline constexpr const char* kStatusUnsaved = "* unsaved changes";
inline constexpr const char* kStatusSaved = "saved";

// --- Log and Hints ---

inline constexpr float kHintsDefaultWidth = 420.0f;
inline constexpr float kHintsMinimumWrapWidth = 160.0f;
inline constexpr float kHintsMinimumWidth = 160.0f;
inline constexpr float kHintsMinimumLines = 5.0f; // wrapped lines the docked Hints window (and the Log above) show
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

// --- Draw-profile settings ---

inline constexpr const char* kProgressiveProfilesSeparator = "Global progressive draw settings";
inline constexpr const char* kProfileOrderNote = "Profiles are applied top to bottom; the last matching profile wins.";
inline constexpr const char* kPencilProfilesSeparator = "Global pencil style settings";
inline constexpr const char* kProgressiveProfileListId = "progressive_profiles";
inline constexpr const char* kPencilProfileListId = "pencil_profiles";
inline constexpr const char* kProfileHeaderSuffix = "##profile";
inline constexpr const char* kAddProfileButton = "+ Add profile";
inline constexpr const char* kDefaultProfileCaption = "Default";
inline constexpr const char* kProtectedFallbackNote = "(protected fallback)";
inline constexpr const char* kProtectedAssetKinds = "All (protected)";
inline constexpr const char* kAssetTypesRow = "Asset types";
inline constexpr float kProfileLabelColumnWeight = 0.9f;
inline constexpr float kProfileValueColumnWeight = 1.1f;

// --- Asset Library ---

inline constexpr const char* kAssetLibraryScrollChild = "asset_library_scroll_content";
inline constexpr const char* kAssetCountFormat = "Assets: %zu";
inline constexpr const char* kImportAssetsButton = "##asset_import";
inline constexpr const char* kRescanAssetsButton = "##asset_rescan";
inline constexpr const char* kImportAssetsTooltip = "Import assets";
inline constexpr const char* kRescanAssetsTooltip = "Rescan files";
inline constexpr const char* kCreateProceduralButton = "Create Procedural";
inline constexpr const char* kCreateProceduralPopup = "create_procedural_popup";
inline constexpr const char* kNoSharedPresets = "No shared presets found";
inline constexpr const char* kAssetLibraryEmpty = "Asset library is empty.";
inline constexpr const char* kAssetContextPopup = "asset_context";
inline constexpr const char* kAssetRenameItem = "Rename...";
inline constexpr const char* kAssetLocateItem = "Locate in Explorer";
inline constexpr const char* kAssetDeleteItem = "Delete";
inline constexpr const char* kAssetGeneratingReason = "Asset is generating";
inline constexpr const char* kAssetUsedReason = "Asset is used by the project";
inline constexpr const char* kAddToSceneButton = "Add to scene##asset_add_to_scene";
inline constexpr const char* kCancelGenerationButton = "Cancel##procedural";
inline constexpr const char* kRenameAssetPopup = "Rename Asset##asset_library";
inline constexpr const char* kAssetVisibilityChanged = "Asset visibility changed";
inline constexpr const char* kAssetRenamed = "Asset renamed";
inline constexpr float kAssetToolbarButtonScale = 1.35f; // of the frame height
inline constexpr float kChipDimming = 0.35f;             // inactive chips: colour times this
inline constexpr float kChipHoverLift = 0.12f;
inline constexpr double kAssetHoverGraceSeconds = 0.15;
inline constexpr float kRenameButtonWidth = 100.0f;
// --- Inspector Scene Content section ---

inline constexpr const char* kSceneContentHeader = "Scene Content";
inline constexpr const char* kCopyAllContentButton = "Copy All##scene_content_copy_all";
inline constexpr const char* kPasteAllContentButton = "Paste All##scene_content_paste_all";
inline constexpr float kContentCopyPasteOffset = 125.0f; // from the content region's right edge
inline constexpr int kBackgroundBlockId = 1101;
inline constexpr int kHandBlockId = 1102;
inline constexpr int kCameraBlockId = 1103;
inline constexpr const char* kBackgroundContentCopied = "Background content copied";
inline constexpr const char* kBackgroundContentPasted = "Background content pasted";
inline constexpr const char* kHandAlphaMaskTooltip = "Optional grayscale mask: white is opaque, black is transparent.";
inline constexpr const char* kPencilLockId = "##pencil_preview_lock";
inline constexpr const char* kUnlockPencilTooltip = "Unlock pencil from Inspector";
inline constexpr const char* kLockPencilTooltip = "Lock pencil to Inspector preview";
inline constexpr const char* kPencilModelNote = "3D model replaces the raster hand/pencil images.";
inline constexpr const char* kCalibrationSuppliesAxis = "Model-space calibration supplies axis and tip.";
inline constexpr const char* kAutoAimModeLabel = "Auto aim mode";
inline constexpr const char* kAutoAimModeCombo = "##hand_pencil_auto_aim_mode";
inline constexpr const char* kAutoAimModeNames[] = {"Off", "From camera corner", "From viewer"};
inline constexpr const char* kAutoAimNeedsCalibration = "Calibrate Tip, Back and Up to enable automatic aiming.";
inline constexpr const char* kPlaceTipButton = "Place tip on current stroke##hand_pencil_model_auto_fit";
inline constexpr const char* kPlaceTipTooltip =
    "Uses the calibrated Tip/Back/Up basis and selects\nFrom camera corner for the active unfinished stroke.";
inline constexpr const char* kPlaceTipNote =
    "Tip placement: use this button to align the selected Tip side with the current stroke.";
inline constexpr const char* kPlaceTipDone = "3D pencil auto-fit to current stroke";
inline constexpr const char* kPlaceTipNoStroke = "Cannot auto-fit 3D pencil: no current unfinished stroke";
inline constexpr const char* kPlaceTipUncalibrated =
    "Cannot auto-aim 3D pencil: calibrate Tip, Back and Up first";
inline constexpr float kUnfinishedStrokeProgress = 0.999f;
inline constexpr const char* kPencilToolsTable = "pencil_runtime_tools";
inline constexpr float kPencilToolsMarkerWeight = 0.62f;
inline constexpr float kPencilToolsModeWeight = 0.38f;
inline constexpr const char* kShowStrokePointLabel = "Show current stroke point";
inline constexpr const char* kShowStrokePointTooltip = "Show the active stroke point and tangent in the Viewport.";
inline constexpr const char* kPencilModeCombo = "##pencil_interaction_mode";
inline constexpr const char* kPencilModeNames[] = {"Follow Drawing", "Calibrate"};
inline constexpr const char* kPencilModeTooltip = "Calibrate freezes the pencil for Viewport gizmos.\nFollow Drawing "
                                                  "resumes smooth stroke following from the current pose.";
inline constexpr const char* kHandTransformChanged = "Hand transform changed";
inline constexpr const char* kCameraTransformChanged = "Camera transform changed";
inline constexpr const char* kClampBoundsLabel = "Clamp to kavro bounds";

// --- Inspector ---

inline constexpr const char* kInspectorContentChild = "inspector_content";
inline constexpr const char* kInspectorPreviewHeaderChild = "inspector_asset_preview_header";
inline constexpr const char* kInspectorNothingSelected = "Nothing selected";
inline constexpr const char* kInspectorSceneHint = "Select an object or add one from Asset Library.";
inline constexpr float kPreviewAspect4x3 = 4.0f / 3.0f;
inline constexpr float kPreviewAspect16x10 = 1.6f;
inline constexpr float kPreviewAspect16x9 = 16.0f / 9.0f;
inline constexpr float kInspectorPreviewMinHeight = 120.0f; // pixels
inline constexpr float kInspectorPreviewHeaderPadding = 8.0f; // pixels below the preview
inline constexpr const char* kPencilCalibrationChanged = "Pencil model calibration changed";
inline constexpr ImVec4 kSequenceWarningColor(1.0f, 0.68f, 0.25f, 1.0f);
inline constexpr ImVec4 kSequenceErrorColor(1.0f, 0.3f, 0.3f, 1.0f);

// Keyframe indicators and override indicators: an 18-pixel square in front of a row.
inline constexpr float kKeyframeIndicatorWidth = 18.0f;
inline constexpr float kKeyframeIndicatorDotRadius = 4.0f;
inline constexpr ImVec4 kKeyframeDotAtPlayhead(0.95f, 0.43f, 0.08f, 1.0f);
inline constexpr ImVec4 kKeyframeDotElsewhere(0.95f, 0.95f, 0.95f, 1.0f);
inline constexpr const char* kKeyframeIndicatorKeyTooltip =
    "Keyframe exists. Left click: add/update. Right click: keyframe menu.";
inline constexpr const char* kKeyframeIndicatorAddTooltip =
    "Add keyframe at the current time. Right click: keyframe menu.";
inline constexpr const char* kKeyframeIndicatorPopupSuffix = "_context";
inline constexpr const char* kDeleteAllKeyframesItem = "Delete all keyframes";
inline constexpr float kOverrideArrowRadius = 5.0f;
inline constexpr float kOverrideArrowStart = 0.35f; // radians
inline constexpr float kOverrideArrowEnd = 5.15f;   // radians
inline constexpr int kOverrideArrowSegments = 14;
inline constexpr float kOverrideArrowThickness = 1.5f;
inline constexpr const char* kRemoveOverrideTooltip = "Remove instance override and use the global value";
inline constexpr const char* kInheritedDefaultProfile = "Default";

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
// In menu order; the first is what an unknown mode shows.
inline constexpr FaceFillChoice kFaceFillChoices[] = {
    {"Stroke only", "stroke"}, {"Fill after stroke", "after_edges"}, {"Fill & remove stroke", "after_edges_remove"}};

inline constexpr ImVec2 kTextFillPickerSize(280.0f, 330.0f);
// The effect whose rows add a target cluster and a direction. (The animation constants name it too,
// but their header clashes with the renderer's in one translation unit.)
inline constexpr std::string_view kFlyAwayEffectType = "fly_away";
inline constexpr int kMaxTargetCluster = 4096;
inline constexpr int kRandomTargetClusters = 65; // the die gives 0 .. 64
inline constexpr const char* kTextFillColorHint =
    "Choose the face-fill color for this text instance. Pencil strokes keep their graphite color.";

// Change texts of the object and visual-layer sections.
inline constexpr const char* kObjectRenamed = "Object renamed";
inline constexpr const char* kObjectVisibilityChanged = "Object visibility changed";
inline constexpr const char* kObjectScaleChanged = "Object scale changed";
inline constexpr const char* kObjectScaleReset = "Object scale reset";
inline constexpr const char* kTransformKeyframeAdded = "Transform keyframe added";
inline constexpr const char* kFaceFillModeChanged = "Face fill mode changed";
inline constexpr const char* kOutlineMaterialsChanged = "Outline materials changed";
inline constexpr const char* kTextFillColorChanged = "Text fill color changed";
inline constexpr const char* kObjectDrawSpeedReset = "Object draw speed reset";
inline constexpr const char* kEffectAdded = "Effect added";
inline constexpr const char* kEffectRemoved = "Effect removed";
inline constexpr const char* kEffectVisibilityChanged = "Effect visibility changed";
inline constexpr const char* kEffectTypeChanged = "Effect type changed";
inline constexpr const char* kEffectTargetChanged = "Effect target changed";
inline constexpr const char* kEffectDirectionChanged = "Effect direction changed";
inline constexpr const char* kEffectDirectionReset = "Effect direction reset";
inline constexpr const char* kVisualLayerTimingChanged = "Visual layer timing changed";
inline constexpr const char* kTornHoleChanged = "Torn kavro hole changed";
inline constexpr const char* kDepthContourChanged = "Depth contour settings changed";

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
inline constexpr double kDopesheetMinimumClipSpeed = 0.01;
inline constexpr double kMinimumLayerSpanSeconds = 0.001;
inline constexpr double kMinimumTimelineSceneSeconds = 0.1;
inline constexpr const char* kRulerLabelSample = "0000s";
inline constexpr float kRulerLabelPadding = 12.0f;
inline constexpr float kFitAllMinimumWidth = 160.0f;
inline constexpr float kAudioStripReserve = 160.0f;
inline constexpr int kDopesheetMinimumRows = 4; // property rows the dopesheet always shows
inline constexpr float kClipSpeedSliderWidth = 100.0f;
inline constexpr float kClipSpeedMinimum = 0.1f;
inline constexpr float kClipSpeedMaximum = 4.0f;
inline constexpr float kSceneColorSwatchSize = 19.0f;
inline constexpr const char* kSceneColorPopup = "timeline_scene_color_context";
inline constexpr const char* kTimelineKeyframeAdded = "Timeline keyframe added";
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

// ----- Project Settings window -----
inline constexpr const char* kProjectNameFormat = "Project: %s";
inline constexpr const char* kRenderingSeparator = "Rendering";
inline constexpr const char* kRenderingTable = "project_settings_rendering";
inline constexpr const char* kParameterColumn = "Parameter";
inline constexpr const char* kValueColumn = "Value";
inline constexpr const char* kMsaaRowLabel = "MSAA";
inline constexpr const char* kMsaaCombo = "##ProjectSettingsMSAA";
inline constexpr const char* kMsaaModeNames[4] = {"None", "4x", "8x", "16x"};
inline constexpr const char* kMsaaSettingChanged = "MSAA setting changed";
inline constexpr const char* kMsaaAfterFrameLog = "MSAA mode will be changed after the current frame";
inline constexpr const char* kMsaaHint = "Used by the Vulkan viewport and playback.";
inline constexpr const char* kGlobalDrawSettingsChanged = "Global draw settings changed";
inline constexpr const char* kDerivedCachesSeparator = "Derived caches";
inline constexpr const char* kCacheOptionsTable = "project_settings_cache_options";
inline constexpr const char* kActionColumn = "Action";
inline constexpr const char* kStatisticsColumn = "Statistics";
inline constexpr const char* kClearPngButton = "Clear png preview caches##project_settings_clear_png";
inline constexpr const char* kClearMeshButton = "Clear procedural mesh caches##project_settings_clear_mesh";
inline constexpr const char* kPngFilesFormat = "PNG preview files: %zu";
inline constexpr const char* kMeshFilesFormat = "Procedural mesh files: %zu";
inline constexpr const char* kPreviewOptionsTable = "project_settings_preview_options";
inline constexpr const char* kPreviewEdgesRowLabel = "Use edges in previews";
inline constexpr const char* kPreviewEdgesCheckbox = "##ProjectSettingsPreviewEdges";
inline constexpr const char* kPreviewEdgeSettingChanged = "Preview edge setting changed";
inline constexpr const char* kCachesHint = "Caches are derived data and are regenerated when needed.";
inline constexpr const char* kSoundtrackSeparator = "Global soundtrack";
inline constexpr const char* kNoSoundtrackSelected = "No soundtrack selected";
inline constexpr const char* kAudioTable = "project_settings_audio";
inline constexpr const char* kSoundtrackRowLabel = "Soundtrack";
inline constexpr const char* kSoundtrackCombo = "##ProjectSettingsSoundtrack";
inline constexpr const char* kNoSoundtrackItem = "No soundtrack";
inline constexpr const char* kGlobalSoundtrackCleared = "Global soundtrack cleared";
inline constexpr const char* kGlobalSoundtrackSelected = "Global soundtrack selected";
inline constexpr const char* kSoundtrackSourceFormat = "Source: %s";
inline constexpr const char* kAudioOptionsTable = "project_settings_audio_options";
inline constexpr const char* kSoundtrackEnabledRowLabel = "Enabled";
inline constexpr const char* kSoundtrackEnabledCheckbox = "##ProjectSettingsAudioEnabled";
inline constexpr const char* kSoundtrackVisibilityChanged = "Global soundtrack visibility changed";
inline constexpr const char* kSoundtrackVolumeRowLabel = "Volume";
inline constexpr const char* kSoundtrackVolumeSlider = "##ProjectSettingsVolume";
inline constexpr const char* kSoundtrackVolumeFormat = "%.2f";
inline constexpr const char* kSoundtrackVolumeChanged = "Global soundtrack volume changed";
inline constexpr const char* kClearSoundtrackButton = "Clear soundtrack";
inline constexpr const char* kImportSoundtrackHint = "Import a WAV or MP3 in Asset Library, then select it here.";
inline constexpr const char* kNumericFieldsSeparator = "Inspector numeric fields";
inline constexpr const char* kNumericOptionsTable = "project_settings_numeric_options";
inline constexpr const char* kWheelCtrlRowLabel = "Mouse wheel needs Ctrl";
inline constexpr const char* kWheelCtrlCheckbox = "##ProjectSettingsWheelCtrl";
inline constexpr const char* kWheelInvertRowLabel = "Invert mouse wheel";
inline constexpr const char* kWheelInvertCheckbox = "##ProjectSettingsWheelInvert";
inline constexpr const char* kWheelSafetyPrefix = "Smart wheel safety: ";
inline constexpr const char* kWheelCtrlRequired = "Ctrl required";
inline constexpr const char* kWheelAlwaysActive = "always active on hover";
inline constexpr const char* kWheelDirectionPrefix = "Smart wheel direction: ";
inline constexpr const char* kWheelInverted = "inverted";
inline constexpr const char* kWheelNormal = "normal";
inline constexpr const char* kNumericFieldsHint = "Shift: fine  |  Alt: coarse  |  Ctrl: activate";

// --- Curve editors and soundtrack strip ---
inline constexpr int64_t kCurveSingleKeyTickMargin = 3000; // each side of a lone key
inline constexpr double kCurveMinimumValueSpan = 0.001;
inline constexpr double kCurveMaximumValueSpan = 1000000.0;
inline constexpr double kCurveValueMarginFraction = 0.15;
inline constexpr int64_t kCurveCurrentMinimumTicks = 3000;
inline constexpr double kCurveMinimumViewTicks = 300.0;
inline constexpr double kCurveMaximumViewTicks = 21600000.0;
inline constexpr double kCurveZoomIn = 0.85; // view span per wheel notch up
inline constexpr double kCurveZoomOut = 1.18;
inline constexpr double kCurveMinimumHandleSeconds = 0.0001;
inline constexpr double kCurveScaleMinimumPixels = 40.0;
inline constexpr double kCurveMinimumScale = 0.1;
inline constexpr double kCurveMaximumScale = 10.0;
inline constexpr double kContentCurveMinimumSceneSeconds = 0.1;
inline constexpr float kContentCurveMinimumMargin = 0.1f;
inline constexpr float kCurvePlotHeight = 250.0f;
inline constexpr float kCurveSurfaceMinimumWidth = 160.0f;
inline constexpr float kCurveSurfaceMinimumHeight = 120.0f;
inline constexpr float kContentCurveMinimumHeight = 180.0f;
inline constexpr float kContentCurveSurfaceMinimumHeight = 140.0f;
inline constexpr float kCurveComponentWidth = 28.0f;
inline constexpr float kCurveHitBox = 8.0f; // strict, both axes
inline constexpr float kCurveKeyRadius = 4.5f;
inline constexpr float kCurveKeyActiveRadius = 6.0f;
inline constexpr float kCurveHandleRadius = 4.0f;
inline constexpr float kCurveHandleActiveRadius = 6.0f;
inline constexpr float kCurveLineThickness = 2.0f;
inline constexpr float kCurveValueBoxWidth = 104.0f;
inline constexpr int kCurveValueBoxId = 1901;
inline constexpr const char* kCurveEditorTitle = "Curve Editor";
inline constexpr const char* kCurveEditorChild = "timeline_curve_editor";
inline constexpr const char* kCurveSurface = "curve_surface";
inline constexpr const char* kCurveKeyframeMenu = "curve_keyframe_context";
inline constexpr const char* kCurveValueBox = "##curve_keyframe_value";
inline constexpr const char* kCurveTooltipMouseHelp = "LMB drag: move | Ctrl: add/remove | Alt: scale selection";
inline constexpr const char* kCurveTooltipWheelHelp = "RMB: keyframe menu | Wheel: X zoom | Ctrl+Wheel: Y zoom";
inline constexpr const char* kCurveMenuInterpolations[] = {"linear", "constant", "smooth", "cubic"};
inline constexpr const char* kCurveMenuTangentModes[] = {"auto", "aligned", "broken"};
inline constexpr const char* kCurveKeyframeDuplicated = "Curve keyframe duplicated";
inline constexpr const char* kCurveKeyframeValuePasted = "Curve keyframe value pasted";
inline constexpr const char* kCurveTangentReset = "Curve tangent reset";
inline constexpr const char* kCurveKeyframeValueChanged = "Curve keyframe value changed";
inline constexpr const char* kCurveTangentChanged = "Curve tangent changed";
inline constexpr const char* kCurveSelectionScaled = "Curve keyframe selection scaled";
inline constexpr const char* kCurveSelectionMoved = "Curve keyframe selection moved";
inline constexpr const char* kContentCurveChild = "scene_content_curve_editor";
inline constexpr const char* kContentCurveSurface = "scene_content_curve_surface";
inline constexpr const char* kContentCurveMenu = "scene_content_curve_context";
inline constexpr const char* kContentCurveHelp = "LMB drag: move keyframe | RMB: edit value | wheel: zoom";
inline constexpr const char* kContentCurveKeyMoved = "Scene content curve keyframe moved";
inline constexpr const char* kContentCurveValueChanged = "Scene content curve value changed";
inline constexpr const char* kSoundtrackTitle = "Soundtrack";
inline constexpr const char* kNoSoundtrack = "No soundtrack selected";
inline constexpr const char* kAudioStripChild = "timeline_audio_visualizer";
inline constexpr const char* kAudioStripSurface = "timeline_audio_surface";
inline constexpr const char* kAudioViewLabels[] = {"Waveform", "Spectrogram"};
inline constexpr float kAudioStripHeight = 124.0f;
inline constexpr float kAudioStripBandInset = 4.0f;
inline constexpr float kWaveformAmplitude = 0.46f; // of the band height, each side of the centre
inline constexpr float kSpectrogramGamma = 0.72f;
inline constexpr float kSpectrogramThreshold = 0.015f;
inline constexpr int kSpectrogramBands = 64;
inline constexpr float kSpectrogramCellWidth = 1.2f;
inline constexpr float kWaveformLineThickness = 1.5f;
inline constexpr uint8_t kWaveformColor[4] = {45, 104, 135, 220};
inline constexpr uint8_t kWaveformCentreColor[4] = {70, 125, 150, 90};
// --- end of curve editors and soundtrack strip ---

// ----- Procedural authoring panels: generator parameters, the Inspector's procedural sections -----
inline constexpr const char* kArbaroKey = "arbaro";
inline constexpr const char* kLevelParamsKey = "levelParams";
inline constexpr const char* kLeafShapeKey = "LeafShape";
inline constexpr const char* kTextKey = "text";
inline constexpr const char* kTextDefault = "Kavro";
inline constexpr const char* kTextLabel = "Text";
inline constexpr const char* kRandomiseButton = "Randomise";
inline constexpr const char* kImportedSpeciesText = "Imported Arbaro 1.9.9 species";
inline constexpr const char* kImportedGeneralHeading = "General";
inline constexpr const char* kImportedPruningHeading = "Pruning / trunk";
inline constexpr const char* kImportedLevelsHeading = "Levels";
inline constexpr const char* kTextGlyphSourceText = "DEZ table glyph source from make_text_mesh.py.";
inline constexpr const char* kParameterEditorMissingText = "Parameter editor for this generator is not implemented yet.";
// The label column of the procedural rows: the widest label's width plus this gap, in pixels.
inline constexpr const char* kParameterLabelColumnText = "Rotation variation";
inline constexpr float kParameterLabelColumnGap = 18.0f;
inline constexpr float kIntDragSpeed = 0.05f;
inline constexpr float kFloatDragSpeed = 0.01f;
inline constexpr float kImportedNumberMin = -100000.0f;
inline constexpr float kImportedNumberMax = 100000.0f;
inline constexpr std::size_t kLeafShapeBufferSize = 64;
inline constexpr std::size_t kTextParameterBufferSize = 4096;
inline constexpr std::size_t kProceduralNameBufferSize = 256;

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
inline constexpr float kOutdatedCrossThickness = 3.0f;

inline constexpr const char* kProceduralParametersChanged = "Procedural parameters changed";
inline constexpr const char* kProceduralPresetChanged = "Procedural preset changed";
inline constexpr const char* kGeneratingPreviewOverlay = "Generating preview...";
inline constexpr const char* kWorkingOverlay = "Working...";

} // namespace kavro_engine
