// ProceduralAssetSerializer's OBJ export: the OBJ file and, when the mesh has materials, its MTL
// file beside it (texts from obj_export.hpp), each written whole through a temporary file.

#include "procedural/procedural_asset_serializer.hpp"

#include "document/atomic_file.hpp"
#include "document/path_inside_folder.hpp"
#include "procedural/obj_export.hpp"
#include "procedural/procedural_constants.hpp"

#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

constexpr std::string_view kObjExportUnsuccessfulError = "Cannot export an unsuccessful procedural result";
constexpr std::string_view kObjExportOpenError = "OBJ export file cannot be opened: ";
constexpr std::string_view kObjExportWriteError = "OBJ export file cannot be written: ";
constexpr std::string_view kObjMaterialOpenError = "OBJ material file cannot be opened: ";
constexpr std::string_view kObjMaterialWriteError = "OBJ material file cannot be written: ";

// Created new under a temporary name and renamed over `path`: a link planted under the name is
// replaced, never written through. A folder under the name cannot take the file.
void writeTextFile(const std::filesystem::path& path, const std::string& text, std::string_view openError,
                   std::string_view writeError, const std::filesystem::path& insideFolder,
                   const std::vector<std::filesystem::path>& keep)
{
    std::error_code statusError;
    if (std::filesystem::symlink_status(path, statusError).type() == std::filesystem::file_type::directory)
        throw std::runtime_error(std::string(openError) + path.string());
    AtomicWriteMessages messages;
    messages.openError = openError;
    messages.writeError = writeError;
    messages.nameTarget = true;
    messages.insideFolder = insideFolder;
    messages.keep = keep;
    writeFileAtomically(path, text, messages);
}

} // namespace

void ProceduralAssetSerializer::exportObj(const ProceduralGenerationResult& result, const std::filesystem::path& path,
                                          const std::filesystem::path& insideFolder,
                                          const std::vector<std::filesystem::path>& keep)
{
    if (!result.succeeded()) throw std::runtime_error(std::string(kObjExportUnsuccessfulError));
    std::filesystem::path materialPath = path;
    materialPath.replace_extension(kObjExportMaterialSuffix); // the OBJ's folder, the name of objMaterialFileName
    const bool withMaterials = !result.mesh.materials.empty();
    // Both files are checked before the first folder is made or byte written.
    if (!insideFolder.empty()) {
        requireWritePathInsideFolder(path, insideFolder);
        if (withMaterials) requireWritePathInsideFolder(materialPath, insideFolder);
    }
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    const std::string materialName = objMaterialFileName(path);
    // The OBJ file is complete before the MTL file is opened.
    writeTextFile(path, objExportText(result, materialName), kObjExportOpenError, kObjExportWriteError, insideFolder,
                  keep);
    if (!withMaterials) return;
    writeTextFile(materialPath, mtlExportText(result.mesh), kObjMaterialOpenError, kObjMaterialWriteError, insideFolder,
                  keep);
}

} // namespace kavro_engine
