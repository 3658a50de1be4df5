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
inline constexpr float kThumbnailEdgeRadiusSquared = 0.7225f; // 0.85 pixel

// ----- Mesh preview widget -----
inline constexpr const char* kMeshPreviewButtonId = "##asset_mesh_preview";
inline constexpr float kMeshPreviewDefaultHeight = 120.0f;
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
inline constexpr const char* kAssetInfoHeader = "Info##asset_preview_info";
inline constexpr const char* kMaterialPaletteText = "Material palette";
inline constexpr float kRasterPreviewDefaultHeight = 110.0f;
inline constexpr float kTooltipPreviewWidth = 180.0f;
inline constexpr float kTooltipPreviewHeight = 120.0f;
inline constexpr std::size_t kInlineMaterialRows = 6;

// ----- Pencil calibration -----
inline constexpr const char* kCalibrationPointNames[3] = {"Tip", "Back", "Up"};
inline constexpr uint8_t kCalibrationPointColors[3][3] = {{255, 178, 45}, {75, 190, 255}, {100, 235, 125}};
inline constexpr const char* kCalibrateButton = "Calibrate pencil";
inline constexpr const char* kEditCalibrationButton = "Edit pencil calibration";
inline constexpr const char* kCalibrateTooltip = "Place Tip, Back and Up in the model's local coordinate system.";
inline constexpr const char* kCloseCalibrationTooltip = "Close without discarding the fixed model-space points.";
inline constexpr const char* kCalibrationInvalidText = "Tip/Back must differ; Up must be away from their axis.";

// ----- Procedural files, presets and derived caches -----
inline constexpr const char* kProceduralAssetIdPrefix = "asset";
inline constexpr const char* kTreeAssetName = "Tree";
inline constexpr const char* kTextAssetName = "Text";
inline constexpr const char* kProceduralAssetFolder = "procedural";      // below "assets"
inline constexpr const char* kGeneratedExportFolder = "generated";       // below "assets"
inline constexpr const char* kPresetsFolderName = "presets";
inline constexpr const char* kUserApplicationFolderName = "KavroEngine";
inline constexpr const char* kForkedFilePrefix = "procedural_";
inline constexpr const char* kForkNameSuffix = " Fork";
inline constexpr const char* kDraftAssetBaseSuffix = "_asset";
inline constexpr const char* kPresetBaseSuffix = "_preset";
inline constexpr const char* kPresetFallbackBase = "preset";
inline constexpr const char* kObjFallbackBase = "procedural";
inline constexpr const char* kObjExtension = ".obj";
inline constexpr std::size_t kObjIdCharacters = 8;
inline constexpr uint64_t kNewAssetSeed = 1;
inline constexpr int kDraftCounterStart = 2;
inline constexpr int kCopyCounterStart = 2;
inline constexpr int kUserPresetCounterStart = 1;
inline constexpr int kNewAssetCounterStart = 1;
inline constexpr const char* kPreviewCacheFolders[3] = {"previews", "preset-previews", "draft-previews"};
inline constexpr const char* kPngExtension = ".png";
inline constexpr const char* kMeshCacheExtension = ".kavro-mesh";

inline constexpr const char* kProceduralAssetCreated = "Procedural asset created";
inline constexpr const char* kProceduralAssetCreatedFromPreset = "Procedural asset created from preset";
inline constexpr const char* kProceduralAssetForked = "Procedural asset forked";
inline constexpr const char* kProceduralPresetCopied = "Procedural preset copied to project";
inline constexpr const char* kProceduralPresetImported = "Procedural preset imported";
inline constexpr const char* kProceduralPresetRenamed = "Procedural preset renamed";
inline constexpr const char* kProceduralAssetUpdatedFromPreset = "Procedural asset updated from preset";

inline constexpr const char* kCreateFailedPrefix = "Procedural asset could not be created: ";
inline constexpr const char* kDraftCreateFailedPrefix = "Procedural asset creation failed: ";
inline constexpr const char* kForkFailedPrefix = "Procedural fork failed: ";
inline constexpr const char* kCreatedFromPresetPrefix = "Procedural asset created from preset: ";
inline constexpr const char* kForkedPrefix = "Procedural asset forked: ";
inline constexpr const char* kPresetCopiedPrefix = "Procedural preset copied to project: ";
inline constexpr const char* kPresetImportedPrefix = "Procedural preset imported: ";
inline constexpr const char* kPresetRenamedPrefix = "Procedural preset renamed: ";
inline constexpr const char* kPresetSavedPrefix = "Procedural preset saved: ";
inline constexpr const char* kAssetUpdatedFromPresetPrefix = "Procedural asset updated from preset: ";
inline constexpr const char* kPresetCopyFailedPrefix = "Procedural preset copy failed: ";
inline constexpr const char* kPresetImportFailedPrefix = "Procedural preset import failed: ";
inline constexpr const char* kPresetRenameFailedPrefix = "Procedural preset rename failed: ";
inline constexpr const char* kPresetSaveFailedPrefix = "Procedural preset save failed: ";
inline constexpr const char* kPresetUpdateFailedPrefix = "Procedural asset preset update failed: ";
// The user preset folder lies under $XDG_CONFIG_HOME, else ~/.config; neither is known.
inline constexpr const char* kUserConfigFolderNotSet =
    "Cannot save procedural preset: the user configuration folder is not set (XDG_CONFIG_HOME or HOME/.config)";
inline constexpr const char* kRenameNotLocalWarning = "Only project-local procedural presets can be renamed";
inline constexpr const char* kPresetNameEmpty = "preset display name is empty";
inline constexpr const char* kPresetNameTaken = "a preset with this name already exists";
inline constexpr const char* kPngCachesCleared = "PNG preview caches cleared";
inline constexpr const char* kMeshCachesClearFailedPrefix = "Cannot clear procedural mesh caches: ";
inline constexpr const char* kMeshCachesCleared = "Procedural mesh caches cleared; regeneration started";
inline constexpr const char* kObjNotReadyPrefix = "Cannot export procedural OBJ before generation is ready: ";
inline constexpr const char* kObjExportFailedPrefix = "Procedural OBJ export failed: ";
inline constexpr const char* kObjExportedPrefix = "Procedural OBJ exported: ";
inline constexpr const char* kPendingMeshOutsidePrefix = "Procedural mesh cache not written: ";

// ----- Preset Browser -----
inline constexpr const char* kPresetHoverWindow = "Preset Preview##preset_hover_preview";
inline constexpr const char* kPresetRenamePopup = "Rename Preset##preset_rename";
inline constexpr const char* kPresetFileSuffix = ".kavro-preset.json";
inline constexpr std::size_t kPresetLabelCutLength = 17; // names longer than this lose the suffix
inline constexpr const char* kRegistryUnavailableText = "Procedural registry is unavailable.";
inline constexpr const char* kNoGeneratorsText = "No procedural generators registered.";
inline constexpr const char* kNoPresetsText = "No presets found for this generator.";
inline constexpr float kGeneratorCardWidth = 210.0f;
inline constexpr float kGeneratorCardHeight = 150.0f;
inline constexpr float kGeneratorCardRounding = 8.0f;
inline constexpr float kGeneratorCardCircleRadius = 30.0f;
inline constexpr float kGeneratorCardCircleTop = 54.0f;  // centre below the card's top
inline constexpr float kGeneratorCardNameBottom = 33.0f; // name above the card's bottom
inline constexpr float kPresetCardMin = 96.0f;
inline constexpr float kPresetCardMax = 240.0f;
inline constexpr float kPresetCardGap = 12.0f;
inline constexpr float kPresetCardMargin = 48.0f;
inline constexpr float kPresetCardLabelRoom = 42.0f; // below the square preview
inline constexpr float kPresetPlaceholderIndent = 12.0f;
inline constexpr float kHoverPreviewMinWidth = 240.0f;
inline constexpr float kHoverPreviewMaxWidth = 900.0f;
inline constexpr float kHoverPreviewAspect = 0.7f;
inline constexpr float kHoverPreviewMinHeight = 180.0f;
inline constexpr float kHoverPreviewMaxHeight = 620.0f;
inline constexpr float kHoverPreviewMouseOffset = 12.0f;
inline constexpr float kHoverPreviewInset = 2.0f;
inline constexpr ImVec4 kPresetCardSelectedColor(0.22f, 0.30f, 0.25f, 1.0f);
inline constexpr ImVec4 kPresetCardColor(0.14f, 0.15f, 0.18f, 1.0f);

} // namespace kavro_engine
