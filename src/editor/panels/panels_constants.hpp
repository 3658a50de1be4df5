/*
 * Gives the editor's interface one shared set of texts, sizes and limits, so that code which has
 * to agree on a value reads it from the same place. The window names serve both as ImGui titles
 * and as the keys of the docking table, and the split ratios fill the default ratio array that the
 * layout starts from. Every entry is an inline compile-time constant, so the header can be
 * included in many source files without duplicate definitions, and nothing here holds state or
 * needs a particular order of initialisation.
 */
#pragma once

// Fixed texts and numbers of the editor's interface: window names, the default dock layout, menu
// and status texts, log colours, the numeric fields and the Viewport.

#include <string_view>

namespace kavro_engine {

// --- Window names (the saved layout refers to windows by these) ---

inline constexpr const char* kSceneBrowserWindow = "Scene Browser";
// ImGui derives a window's identity from its name, so changing one of these texts makes positions
// saved under the old name no longer apply.
inline constexpr const char* kAssetLibraryWindow = "Asset Library";
inline constexpr const char* kInspectorWindow = "Inspector";
inline constexpr const char* kLogWindow = "Log";
inline constexpr const char* kHintsWindow = "Hints";
inline constexpr const char* kProjectSettingsWindow = "Project Settings";
// Also the initial front tab of the bottom strip, which this window shares with Project Settings.
inline constexpr const char* kTimelineWindow = "Timeline";
// The Preset Browser's left edge is found by looking up this exact name, so the window must be
// opened with the same constant.
inline constexpr const char* kViewportWindow = "Viewport";
// Absent from the docking table, so the dock layout does not place this window.
inline constexpr const char* kPresetBrowserWindow = "Preset Browser";
// ImGui hides everything from "##" on when it shows a label, but still uses it for the identity.
inline constexpr const char* kPlaybackViewportWindow = "##PlaybackViewport";
inline constexpr const char* kFullscreenViewportWindow = "##ViewportFullscreen";
inline constexpr const char* kDockSpaceWindow = "KavroEngine DockSpace";
inline constexpr const char* kModalOverlayWindow = "##kavro_engine_modal_overlay";

// --- Dock layout: split ratios of the default layout, splitters, the layout file's own section ---

inline constexpr float kDockLeftColumnRatio = 0.21f;
// A share of what the left column leaves, not of the whole width: of 1000 pixels about 790 remain,
// and the right column gets about 181.
inline constexpr float kDockRightColumnRatio = 0.23f;
// A share of the centre block's height; the strip does not run beneath the side columns.
inline constexpr float kDockBottomStripRatio = 0.24f;
inline constexpr float kDockLeftBottomRatio = 0.46f;
inline constexpr float kDockRightBottomRatio = 0.46f;
// A share of the right column's lower part, not of the column. In a column 1000 pixels high the
// lower part is about 460, of which this takes about 73.
inline constexpr float kDockRightBottomMostRatio = 0.16f;
// Together with the maximum this keeps both sides of a split at no less than a twentieth of the
// parent, so neither can be dragged away entirely.
inline constexpr float kDockMinimumRatio = 0.05f;
inline constexpr float kDockMaximumRatio = 0.95f;
inline constexpr float kDockGap = 4.0f;            // pixels between regions, where the splitters are
inline constexpr float kDockMovedTolerance = 1.0f; // pixels a placed window may drift before it counts as moved
inline constexpr const char* kDockSettingsType = "KavroDock"; // "[KavroDock][Layout]" in the layout file
inline constexpr const char* kDockSettingsName = "Layout";
// The equals sign is part of each key, so the value starts right after the prefix. Lines with an
// unknown key are ignored on reading, so renaming a key drops what existing layout files hold
// under it.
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
// A zoom of 1 is the 100% that the hint text below mentions.
inline constexpr float kViewportMinimumZoom = 1.0f;
inline constexpr float kViewportMaximumZoom = 8.0f;
// Powers of this base cover the whole zoom range in about 15 steps: 1.15 to the 14th is about 7.1,
// to the 15th about 8.1.
inline constexpr float kViewportWheelZoomBase = 1.15f;
inline constexpr float kViewportViewEpsilon = 1e-4f;
// Compare this with dx * dx + dy * dy, which saves the square root. The two distances that follow
// are plain pixels, not squares.
inline constexpr float kGizmoPickDistanceSquared = 484.0f; // 22 pixels
inline constexpr float kGizmoCentreHitDistance = 18.0f;
inline constexpr float kGizmoRingTolerance = 11.0f;
// At this rate 100 pixels amount to a change of 0.5.
inline constexpr float kGizmoScalePerPixel = 0.005f;
// Above zero, so a scale held to it can neither collapse to nothing nor turn negative.
inline constexpr float kGizmoMinimumScale = 0.001f;
// Negative, so it cannot coincide with an index into a list of objects.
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
// Hidden in the header, but the visible text before it still counts towards ImGui's identity; only
// "###" would leave that text out.
inline constexpr const char* kProfileHeaderSuffix = "##profile";
inline constexpr const char* kAddProfileButton = "+ Add profile";
inline constexpr const char* kDefaultProfileCaption = "Default";
inline constexpr const char* kProtectedFallbackNote = "(protected fallback)";
inline constexpr const char* kProtectedAssetKinds = "All (protected)";
inline constexpr const char* kAssetTypesRow = "Asset types";
// Weights are relative to their sum: 0.9 and 1.1 give the columns 45% and 55% of the width.
inline constexpr float kProfileLabelColumnWeight = 0.9f;
inline constexpr float kProfileValueColumnWeight = 1.1f;

// --- Asset Library ---

inline constexpr const char* kAssetLibraryScrollChild = "asset_library_scroll_content";
// The argument must be a std::size_t; another integer type does not match %zu.
inline constexpr const char* kAssetCountFormat = "Assets: %zu";
// A label that starts with "##" shows no text, so the tooltips below are what names these buttons
// in words.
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
// ImGui matches popups by the whole string, so opening and drawing this one must both use the
// constant, suffix included.
inline constexpr const char* kRenameAssetPopup = "Rename Asset##asset_library";
inline constexpr const char* kAssetVisibilityChanged = "Asset visibility changed";
inline constexpr const char* kAssetRenamed = "Asset renamed";
inline constexpr float kAssetToolbarButtonScale = 1.35f; // of the frame height
inline constexpr float kChipDimming = 0.35f;             // inactive chips: colour times this
inline constexpr float kChipHoverLift = 0.12f;
// A double, like the time ImGui::GetTime returns, so the two can be compared without loss of
// precision.
inline constexpr double kAssetHoverGraceSeconds = 0.15;
inline constexpr float kRenameButtonWidth = 100.0f;

} // namespace kavro_engine
