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

// Mesh cache.
inline constexpr int32_t kProceduralMeshCacheFormat = 1;
inline constexpr std::string_view kProceduralMeshCacheOpenError = "Procedural mesh cache cannot be opened: ";
// A cache past a budget is refused as invalid, the detail naming the budget: "vertices exceed the
// budget of 2000000".
inline constexpr std::string_view kMeshCacheVertexBudgetExceeded = "vertices exceed the budget of ";
inline constexpr std::string_view kMeshCacheRecordBudgetExceeded =
    "semantic groups, materials and warnings exceed the budget of ";

inline constexpr std::string_view kObjExportMaterialSuffix = ".mtl";

// Job queue: a generation past the load budget fails with this prefix, then the budget's refusal naming
// what was generated ("needs more than 1000 MB of memory: Weeping Willow").
inline constexpr std::string_view kProceduralGenerationBudgetPrefix = "Procedural generation refused: ";

// --- Tree generator ---

// Identity and validation.
inline constexpr std::string_view kTreeGeneratorId = "tree";

// Limits of one tree: the stem table's size, and how deep clones may nest (each nesting level is a
// recursion of growth, so this bounds the worker's stack).
inline constexpr std::size_t kTreeStemTableCapacity = 100000;

inline constexpr std::string_view kTreeSphereLeafShape = "sphere";

// --- Text generator ---
inline constexpr std::string_view kTextGeneratorId = "text";
// The block font: a drawing cell is this wide and tall in glyph units; every run of ink in a row is
// a box extruded from -depth to +depth. A drawing's advance or height left at kTextGlyphAutoMetric
// comes from its cells: (columns + 1) cell widths, and its rows above the baseline.
inline constexpr float kTextGlyphCellWidth = 0.125f;
inline constexpr float kTextGlyphCellHeight = 0.25f;
inline constexpr float kTextGlyphAutoMetric = -1.0f;
inline constexpr char kTextGlyphInk = '#';
inline constexpr unsigned char kFirstTextGlyphByte = 32;
inline constexpr unsigned char kLastTextGlyphByte = 126;
inline constexpr std::size_t kTextGlyphCount = kLastTextGlyphByte - kFirstTextGlyphByte + 1;
inline constexpr std::size_t kTextGlyphMaxRows = 8;

// A definition whose parse would pass the load budget (or whose tree, weighed from its text, would):
// the serializer's words, which the pack repeats.
inline constexpr std::string_view kProceduralAssetLoadBudgetPrefix = "Procedural asset file would not load: ";

// --- Project bake ---
inline constexpr std::string_view kMeshCacheOutsideProjectError = "mesh cache path lies outside the project folder: ";
inline constexpr std::string_view kMeshCacheNotACacheError = "mesh cache path names a file that is not a mesh cache: ";

} // namespace kavro_engine
