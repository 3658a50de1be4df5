/*
 * Supplies compile-time names, texts, sizes, limits and colours, grouped by the preview or
 * authoring feature they serve. The values are inline constexpr, so including sources share one
 * definition and no start-up order matters. Several names, such as the mesh preview's default
 * height and the preset card colours, are also defined in the same namespace by
 * editor/core/authoring_constants.hpp. Keep those values equal in both headers, and include only
 * one of the two in a source file, since a second definition doesn't compile.
 */
#pragma once

// Fixed texts and numbers of the previews and procedural authoring.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// ----- Asset preview cache -----
inline constexpr std::string_view kPreviewCacheFolder = "cache";
inline constexpr std::string_view kPreviewsFolder = "previews";
inline constexpr std::string_view kPreviewMetadataFile = "metadata.json";
inline constexpr std::string_view kEdgesThumbnailFile = "thumbnail.png";
inline constexpr std::string_view kFillThumbnailFile = "thumbnail-fill.png";
inline constexpr int kPreviewMetadataFormat = 8;
inline constexpr int kCpuThumbnailWidth = 1024;
// 1024 by 768 is a 4:3 image, the same ratio as kMeshPreviewDefaultAspect, so changing one side
// alone makes the two differ.
inline constexpr int kCpuThumbnailHeight = 768;
inline constexpr double kGpuThumbnailTimeoutSeconds = 30.0;
// Renderer thumbnail keys of preset previews: this prefix and the preset key.
inline constexpr std::string_view kPresetPreviewKeyPrefix = "preset-preview:";

// Source signatures: the raster hash starts from its own basis; other kinds mix a kind tag into
// size XOR write time.
inline constexpr uint64_t kRasterSignatureBasis = 0x14650fb0739d0383ULL;
inline constexpr uint64_t kMeshSignatureTag = 0xf1bbcdcbfa53e0a8ULL;
inline constexpr uint64_t kTextSignatureTag = 0xd6e8feb86659fd93ULL;
inline constexpr std::size_t kSignatureChunkBytes = 8192;

// Preview geometry handed to the panels.
inline constexpr uint64_t kPreviewEdgeBudget = 900;
inline constexpr uint64_t kPreviewTriangleBudget = 1800;
inline constexpr float kPreviewSpan = 1.8f;

inline constexpr std::string_view kPreviewUnavailableError = "Preview is not available for this asset type";
inline constexpr std::string_view kPreviewNoGeometryError = "Mesh preview contains no drawable geometry";

// ----- CPU mesh thumbnails -----
inline constexpr uint8_t kThumbnailBackground[4] = {25, 27, 32, 0};
inline constexpr uint8_t kThumbnailEdgeColor[4] = {18, 19, 22, 225};
inline constexpr uint64_t kThumbnailEdgeBudget = 1200;
inline constexpr float kThumbnailMarginPixels = 12.0f;
// Kept squared so that a squared distance can be compared with it without taking a root: 0.85 *
// 0.85 = 0.7225.
inline constexpr float kThumbnailEdgeRadiusSquared = 0.7225f; // 0.85 pixel

// ----- Mesh preview widget -----
inline constexpr const char* kMeshPreviewButtonId = "##asset_mesh_preview";
inline constexpr float kMeshPreviewDefaultHeight = 120.0f;
// Width over height: the default height of 120 goes with a width of 160.
inline constexpr float kMeshPreviewDefaultAspect = 4.0f / 3.0f;
inline constexpr float kMeshPreviewMinZoom = 1.0f;
inline constexpr float kMeshPreviewMaxZoom = 8.0f;
inline constexpr float kMeshPreviewWheelZoomRate = 0.18f;
inline constexpr float kMeshPreviewRotateRate = 0.012f;
inline constexpr float kMeshPreviewToolbarSize = 28.0f;
inline constexpr float kPointGizmoHandleLength = 44.0f;
inline constexpr const char* kGizmoToggleTooltip = "Independent rotation axes";
inline constexpr const char* kGizmoToggleDisabledTooltip =
    "Independent rotation gizmo is disabled while placing calibration points";
inline constexpr const char* kResetPoseTooltip = "Reset pose (rotation, pan and zoom)";
inline constexpr const char* kResetPoseIdleTooltip = "Preview pose is already at its default";
inline constexpr const char* kGeneratingPreviewText = "Generating preview...";
inline constexpr const char* kNoFilledTrianglesText = "No filled triangles";

// ----- Asset preview blocks -----
inline constexpr const char* kPreviewGeneratingText = "Preview image is being generated";
// Dear ImGui shows only the text before "##" but builds the widget's id from the whole string, so
// changing either part also changes the id under which its open state is kept.
inline constexpr const char* kAssetInfoHeader = "Info##asset_preview_info";
inline constexpr const char* kMaterialPaletteText = "Material palette";
inline constexpr float kRasterPreviewDefaultHeight = 110.0f;
inline constexpr float kTooltipPreviewWidth = 180.0f;
inline constexpr float kTooltipPreviewHeight = 120.0f;
inline constexpr std::size_t kInlineMaterialRows = 6;

// ----- Pencil calibration -----
inline constexpr const char* kCalibrationPointNames[3] = {"Tip", "Back", "Up"};
// Rows follow the order of kCalibrationPointNames, so row 0 is Tip, row 1 Back and row 2 Up. A
// reordering must be made in both arrays.
inline constexpr uint8_t kCalibrationPointColors[3][3] = {{255, 178, 45}, {75, 190, 255}, {100, 235, 125}};
inline constexpr const char* kCalibrateButton = "Calibrate pencil";
inline constexpr const char* kEditCalibrationButton = "Edit pencil calibration";
inline constexpr const char* kCalibrateTooltip = "Place Tip, Back and Up in the model's local coordinate system.";
inline constexpr const char* kCloseCalibrationTooltip = "Close without discarding the fixed model-space points.";
inline constexpr const char* kCalibrationInvalidText = "Tip/Back must differ; Up must be away from their axis.";

// ----- Preset Browser -----
inline constexpr const char* kPresetHoverWindow = "Preset Preview##preset_hover_preview";
// Dear ImGui finds a popup by this id, so the call that opens it and the call that draws it need
// the same string in the same id scope.
inline constexpr const char* kPresetRenamePopup = "Rename Preset##preset_rename";
inline constexpr const char* kPresetFileSuffix = ".kavro-preset.json";
// The suffix above has 18 characters. A name longer than 17 therefore has at least as many
// characters as are cut off, and the remaining length can't go below zero. Change this together
// with the suffix.
inline constexpr std::size_t kPresetLabelCutLength = 17; // names longer than this lose the suffix
inline constexpr const char* kRegistryUnavailableText = "Procedural registry is unavailable.";
inline constexpr const char* kNoGeneratorsText = "No procedural generators registered.";
inline constexpr const char* kNoPresetsText = "No presets found for this generator.";
inline constexpr float kGeneratorCardWidth = 210.0f;
inline constexpr float kGeneratorCardHeight = 150.0f;
inline constexpr float kGeneratorCardRounding = 8.0f;
inline constexpr float kGeneratorCardCircleRadius = 30.0f;
// With a radius of 30 the circle covers 24 to 84 below the card's top. In a card 150 high the name
// sits at 150 - 33 = 117, clear of the circle.
inline constexpr float kGeneratorCardCircleTop = 54.0f;  // centre below the card's top
inline constexpr float kGeneratorCardNameBottom = 33.0f; // name above the card's bottom
inline constexpr float kPresetCardMin = 96.0f;
// The editor configuration repeats the range 96 to 240 as literals for "presetBrowserIconSize", so
// a new limit has to be entered there too.
inline constexpr float kPresetCardMax = 240.0f;
inline constexpr float kPresetCardGap = 12.0f;
inline constexpr float kPresetCardMargin = 48.0f;
// With this room a card of width 96 is 138 high and one of width 240 is 282 high.
inline constexpr float kPresetCardLabelRoom = 42.0f; // below the square preview
inline constexpr float kPresetPlaceholderIndent = 12.0f;
inline constexpr float kHoverPreviewMinWidth = 240.0f;
// The range 240 to 900 also stands as literals at "presetHoverPreviewWidth" in the editor
// configuration's key table. Keep the two equal.
inline constexpr float kHoverPreviewMaxWidth = 900.0f;
inline constexpr float kHoverPreviewAspect = 0.7f;
inline constexpr float kHoverPreviewMinHeight = 180.0f;
// Taking the aspect as height over width, both height limits can apply: width 900 gives 630, cut
// to 620, and width 240 gives 168, raised to 180. Width 400 gives 280, which lies between them.
inline constexpr float kHoverPreviewMaxHeight = 620.0f;
inline constexpr float kHoverPreviewMouseOffset = 12.0f;
inline constexpr float kHoverPreviewInset = 2.0f;
inline constexpr ImVec4 kPresetCardSelectedColor(0.22f, 0.30f, 0.25f, 1.0f);
inline constexpr ImVec4 kPresetCardColor(0.14f, 0.15f, 0.18f, 1.0f);

} // namespace kavro_engine
