#pragma once

// Wavefront OBJ export of a generation result, with an MTL file of its materials beside it.
// ProceduralAssetSerializer::exportObj writes the files; the texts are built here.

#include "procedural/procedural_generator.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine {

// The OBJ file's name without its extension, plus ".mtl" (no folder part).
std::string objMaterialFileName(const std::filesystem::path& objPath);

// Header, "mtllib" (only with materials), vertices, "s off", faces with "usemtl" switches, edges as
// lines and one comment per semantic group. Triangles and edges with an index out of range are left
// out but still counted in the header. Numbers carry up to nine significant digits; indices are 1-based.
std::string objExportText(const ProceduralGenerationResult& result, std::string_view materialFileName);

// One "newmtl" block per material: its id, "Kd" with red, green and blue, "d" with alpha, an empty line.
std::string mtlExportText(const PreviewMesh& mesh);

} // namespace kavro_engine
