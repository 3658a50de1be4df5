#pragma once

// Fixed texts and numbers of procedural generation. Each section belongs to one concept family.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Generator interface, registry, definition and preset files, mesh cache, OBJ export, job queue ---

// File suffixes (the cache location is part of the project layout, document/project_layout.hpp).
inline constexpr std::string_view kProceduralDefinitionSuffix = ".kavro-proc.json";
inline constexpr std::string_view kProceduralPresetSuffix = ".kavro-preset.json";
inline constexpr std::string_view kProceduralMeshCacheSuffix = ".kavro-mesh";
inline constexpr std::string_view kProceduralTemporaryFolder = "tmp";

// Definition and preset files.
inline constexpr int32_t kProceduralDefinitionFormat = 2;
inline constexpr int32_t kProceduralPresetFormat = 1;
inline constexpr std::string_view kProceduralQualityFinal = "final";
inline constexpr std::string_view kProceduralQualityPreview = "preview";
inline constexpr std::string_view kProceduralDependencyDefaultRole = "dependency";
inline constexpr char kProceduralPresetIdSeparator = ':';

inline constexpr std::string_view kProceduralAssetOpenError = "Procedural asset file cannot be opened: ";
inline constexpr std::string_view kProceduralAssetInvalidError = "Procedural asset JSON is invalid: ";
inline constexpr std::string_view kProceduralAssetEmptyGeneratorError =
    "Procedural asset generatorId cannot be empty: ";
inline constexpr std::string_view kProceduralAssetTemporaryOpenError =
    "Procedural asset temporary file cannot be opened: ";
inline constexpr std::string_view kProceduralAssetTemporaryWriteError =
    "Procedural asset temporary file cannot be written: ";
inline constexpr std::string_view kProceduralPresetOpenError = "Procedural preset cannot be opened: ";
inline constexpr std::string_view kProceduralPresetInvalidError = "Procedural preset JSON is invalid: ";
inline constexpr std::string_view kProceduralPresetEmptyGeneratorError =
    "Procedural preset generatorId cannot be empty: ";
inline constexpr std::string_view kProceduralPresetTemporaryOpenError =
    "Procedural preset temporary file cannot be opened: ";
inline constexpr std::string_view kProceduralPresetTemporaryWriteError =
    "Procedural preset temporary file cannot be written: ";

// Mesh cache.
inline constexpr int32_t kProceduralMeshCacheFormat = 1;
inline constexpr std::string_view kProceduralMeshCacheOpenError = "Procedural mesh cache cannot be opened: ";
inline constexpr std::string_view kProceduralMeshCacheFormatError = "Unsupported procedural mesh cache format: ";
inline constexpr std::string_view kProceduralMeshCacheNoGeometryError =
    "Procedural mesh cache contains no drawable geometry";
inline constexpr std::string_view kProceduralMeshCacheInvalidError = "Procedural mesh cache is invalid: ";
inline constexpr std::string_view kProceduralMeshCacheInvalidSeparator = " | ";
inline constexpr std::string_view kProceduralMeshCacheUnsuccessfulError =
    "Cannot cache an unsuccessful procedural result";
inline constexpr std::string_view kProceduralMeshTemporaryOpenError =
    "Procedural mesh temporary file cannot be opened: ";
inline constexpr std::string_view kProceduralMeshTemporaryWriteError =
    "Procedural mesh temporary file cannot be written: ";

// OBJ and MTL export.
inline constexpr int kObjExportPrecision = 9; // significant digits of every printed number
inline constexpr std::string_view kObjExportHeader = "# KavroEngine procedural OBJ export";
inline constexpr std::string_view kObjExportMaterialSuffix = ".mtl";
inline constexpr std::string_view kObjExportUnsuccessfulError = "Cannot export an unsuccessful procedural result";
inline constexpr std::string_view kObjExportOpenError = "OBJ export file cannot be opened: ";
inline constexpr std::string_view kObjExportWriteError = "OBJ export file cannot be written: ";
inline constexpr std::string_view kObjMaterialOpenError = "OBJ material file cannot be opened: ";
inline constexpr std::string_view kObjMaterialWriteError = "OBJ material file cannot be written: ";

// Job queue.
inline constexpr std::string_view kProceduralJobIdPrefix = "procedural-job";
inline constexpr std::string_view kProceduralJobNoGeneratorError = "Cannot submit a procedural job without a generator";
inline constexpr std::string_view kProceduralJobAfterShutdownError =
    "Cannot submit a procedural job after queue shutdown";
inline constexpr std::string_view kProceduralJobUnknownExceptionError =
    "Procedural generator failed with an unknown exception";

// --- Tree generator ---

// Identity and validation.
inline constexpr std::string_view kTreeGeneratorId = "tree";
inline constexpr std::string_view kTreeGeneratorDisplayName = "Tree";
inline constexpr std::string_view kTreeGeneratorCategory = "Procedural";
inline constexpr uint32_t kTreeGeneratorVersion = 11;
inline constexpr std::string_view kTreeGeneratorIdError = "Tree generatorId must be 'tree'";
inline constexpr std::string_view kTreeParametersObjectError = "Tree parameters must be a JSON object";

// Limits of one tree: the stem table's size, and how deep clones may nest (each nesting level is a
// recursion of growth, so this bounds the worker's stack).
inline constexpr std::size_t kTreeStemTableCapacity = 100000;
inline constexpr int32_t kTreeMaxSplitNesting = 1000;
inline constexpr std::string_view kTreeStemLimitError = "Tree exceeds the limit of 100000 stems";
inline constexpr std::string_view kTreeSplitNestingError = "Tree exceeds the limit of 1000 nested splits";
// Upper bounds of the tree's counts, from the ranges of the top-level values that give their defaults
// ("branchesPerLevel", "segmentsPerBranch", "lobes", "baseSplits"); Arbaro's own values are cut to them.
inline constexpr int32_t kArbaroMaxBranches = 255;
inline constexpr int32_t kArbaroMaxCurveRes = 64;
inline constexpr int32_t kArbaroMaxLobes = 255;
inline constexpr int32_t kArbaroMaxBaseSplits = 255;
// "Tree is too large: an estimated <N> vertices exceed the budget of <budget> vertices".
inline constexpr std::string_view kTreeTooLargePrefix = "Tree is too large: an estimated ";
inline constexpr std::string_view kTreeTooLargeMiddle = " vertices exceed the budget of ";
inline constexpr std::string_view kTreeTooLargeSuffix = " vertices";
// Disc leaves read their triangle count from the shape name, and the trunk's cross-section grows with
// its lobes and smoothness; counts past these would only exhaust memory and are cut to them.
inline constexpr int32_t kTreeMaxDiscLeafTriangles = 1024;
inline constexpr int32_t kTreeMaxRingPoints = 4096;

// Progress stages.
inline constexpr std::string_view kTreeStagePreparing = "Preparing Arbaro parameters";
inline constexpr std::string_view kTreeStageBranches = "Building branch geometry";
inline constexpr std::string_view kTreeStageLeaves = "Building leaves";
inline constexpr std::string_view kTreeStageComplete = "Tree generation complete";
inline constexpr float kTreeFractionPreparing = 0.0f;
inline constexpr float kTreeFractionBranches = 0.35f;
inline constexpr float kTreeFractionLeaves = 0.72f;
inline constexpr float kTreeFractionComplete = 1.0f;
inline constexpr std::string_view kTreeDetailBranches = " branches, ";
inline constexpr std::string_view kTreeDetailLeaves = " foliage cards, depth ";

// Materials, leaf shapes and semantic groups of a tree mesh.
inline constexpr std::string_view kTreeTrunkMaterialId = "trunk";
inline constexpr std::string_view kTreeTrunkMaterialName = "Trunk";
inline constexpr std::string_view kTreeStemsMaterialId = "stems";
inline constexpr std::string_view kTreeStemsMaterialName = "Stems";
inline constexpr std::string_view kTreeLeavesMaterialId = "leaves";
inline constexpr std::string_view kTreeLeavesMaterialName = "Leaves";
inline constexpr std::string_view kTreeSphereLeafShape = "sphere";
inline constexpr std::string_view kTreeDiscLeafPrefix = "disc";
inline constexpr std::string_view kTreeGroupIdPrefix = "branch-";
inline constexpr std::string_view kTreeTrunkGroupName = "Trunk";
inline constexpr std::string_view kTreeBranchGroupNamePrefix = "Branch ";

// --- Text generator ---
inline constexpr std::string_view kTextGeneratorId = "text";
inline constexpr std::string_view kTextGeneratorDisplayName = "Text";
inline constexpr std::string_view kTextGeneratorCategory = "Procedural";
inline constexpr uint32_t kTextGeneratorVersion = 3;
inline constexpr std::string_view kTextGeneratorIdError = "Text generatorId must be 'text'";
inline constexpr std::string_view kTextNoVisibleCharacterError = "Text content must contain a visible character";
inline constexpr std::string_view kTextStagePreparing = "Preparing text layout";
inline constexpr std::string_view kTextStageGlyphs = "Building text glyphs";
inline constexpr std::string_view kTextStageComplete = "Text generation complete";
inline constexpr std::string_view kTextBakedTableWarning =
    "Text uses baked DEZ table geometry generated from make_text_mesh.py --font table.";
inline constexpr float kTextDefaultFontSize = 1.0f;
inline constexpr float kTextMinFontSize = 0.05f;
inline constexpr float kTextMaxFontSize = 20.0f;
inline constexpr float kTextDefaultLetterSpacing = 0.0f;
inline constexpr float kTextMinLetterSpacing = -2.0f;
inline constexpr float kTextMaxLetterSpacing = 10.0f;
inline constexpr float kTextDefaultLineSpacing = 1.2f;
inline constexpr float kTextMinLineSpacing = 0.5f;
inline constexpr float kTextMaxLineSpacing = 4.0f;
inline constexpr float kTextMinimumWidth = 0.001f;
// The block font: a drawing cell is this wide and tall in glyph units; every run of ink in a row is
// a box extruded from -depth to +depth. A drawing's advance or height left at kTextGlyphAutoMetric
// comes from its cells: (columns + 1) cell widths, and its rows above the baseline.
inline constexpr float kTextGlyphCellWidth = 0.125f;
inline constexpr float kTextGlyphCellHeight = 0.25f;
inline constexpr float kTextGlyphHalfDepth = 0.1248f;
inline constexpr float kTextGlyphAutoMetric = -1.0f;
inline constexpr char kTextGlyphInk = '#';
inline constexpr unsigned char kFirstTextGlyphByte = 32;
inline constexpr unsigned char kLastTextGlyphByte = 126;
inline constexpr std::size_t kTextGlyphCount = kLastTextGlyphByte - kFirstTextGlyphByte + 1;
inline constexpr std::size_t kTextGlyphMaxRows = 8;
inline constexpr unsigned char kTextGlyphFallbackByte = '?';

// --- Project bake ---
inline constexpr std::string_view kBakeAssetLinePrefix = "Bake ";
inline constexpr std::string_view kBakeAssetLineSuffix = " ...";
inline constexpr std::string_view kBakeErrorPrefix = "  ERROR: ";
inline constexpr std::string_view kBakeNoGeneratorPrefix = "  ERROR: no generator registered for ";
inline constexpr std::string_view kBakeCancelledLine = "  CANCELLED";
inline constexpr std::string_view kBakeReadyPrefix = "  READY: ";
inline constexpr std::string_view kBakeValidateLine = "Validate package ...";
inline constexpr std::string_view kBakeMissingPrefix = "  ERROR: missing ";
inline constexpr std::string_view kBakeMissingAssetSource = "asset source";
inline constexpr std::string_view kBakeMissingProceduralCache = "procedural cache";
inline constexpr std::string_view kBakeCannotValidatePrefix = "  ERROR: cannot validate ";
inline constexpr std::string_view kBakeSummaryPrefix = "Bake summary: generated=";
inline constexpr std::string_view kMeshCacheOutsideProjectError = "mesh cache path lies outside the project folder: ";
inline constexpr int kBakePollMilliseconds = 10;

} // namespace kavro_engine
