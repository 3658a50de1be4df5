// ProceduralAssetSerializer's OBJ export: the OBJ file and, when the mesh has materials, its MTL
// file beside it (texts from obj_export.hpp).

#include "procedural/procedural_asset_serializer.hpp"

#include "procedural/obj_export.hpp"
#include "procedural/procedural_constants.hpp"

#include <fstream>
#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

constexpr std::string_view kObjExportUnsuccessfulError = "Cannot export an unsuccessful procedural result";
constexpr std::string_view kObjExportOpenError = "OBJ export file cannot be opened: ";
constexpr std::string_view kObjExportWriteError = "OBJ export file cannot be written: ";
constexpr std::string_view kObjMaterialOpenError = "OBJ material file cannot be opened: ";
constexpr std::string_view kObjMaterialWriteError = "OBJ material file cannot be written: ";

void writeTextFile(const std::filesystem::path& path, const std::string& text, std::string_view openError,
                   std::string_view writeError)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(std::string(openError) + path.string());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) throw std::runtime_error(std::string(writeError) + path.string());
}

} // namespace

void ProceduralAssetSerializer::exportObj(const ProceduralGenerationResult& result, const std::filesystem::path& path)
{
    if (!result.succeeded()) throw std::runtime_error(std::string(kObjExportUnsuccessfulError));
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    const std::string materialName = objMaterialFileName(path);
    // The OBJ file is complete before the MTL file is opened.
    writeTextFile(path, objExportText(result, materialName), kObjExportOpenError, kObjExportWriteError);
    if (result.mesh.materials.empty()) return;
    std::filesystem::path materialPath = path;
    materialPath.replace_extension(kObjExportMaterialSuffix); // the OBJ's folder, the name of objMaterialFileName
    writeTextFile(materialPath, mtlExportText(result.mesh), kObjMaterialOpenError, kObjMaterialWriteError);
}

} // namespace kavro_engine
