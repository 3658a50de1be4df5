/*
 * Collects the paths that procedural definitions refer to, so that they can be told apart from
 * leftovers. The project-wide function starts from the project's own list, loads the definition of
 * each procedural asset inside the folder and appends what the single-definition function derives
 * from it. Paths are normalised as text only, without looking at the disk, and duplicates are not
 * removed.
 */
#include "procedural/definition_listed_files.hpp"

#include "document/path_inside_folder.hpp"
#include "document/project_listed_files.hpp"
#include "procedural/procedural_mesh_cache.hpp"

#include <exception>

namespace kavro_engine {

std::vector<std::filesystem::path> definitionListedFiles(const ProceduralAssetDefinition& definition,
                                                         const std::filesystem::path& definitionFile,
                                                         const std::filesystem::path& projectFolder,
                                                         std::string_view assetId)
{
    std::vector<std::filesystem::path> files;
    files.push_back(proceduralMeshCachePath(definition, projectFolder, assetId).lexically_normal());
    // An empty preset path would otherwise list the definition's own folder. Joining with an
    // absolute preset path drops the folder and keeps the preset path as it is.
    if (!definition.preset.path.empty())
        files.push_back((definitionFile.parent_path() / definition.preset.path).lexically_normal());
    return files;
}

std::vector<std::filesystem::path> projectAndDefinitionListedFiles(const std::vector<AssetRecord>& assets,
                                                                   const std::filesystem::path& projectFolder)
{
    std::vector<std::filesystem::path> files = projectListedFiles(assets, projectFolder);
    for (const AssetRecord& asset : assets) {
        if (asset.type != AssetKind::Procedural || !isProjectSourceInside(projectFolder, asset.source)) continue;
        const std::filesystem::path definitionFile = projectSourceFile(projectFolder, asset.source);
        // The try sits inside the loop, so a failing definition loses only its own files and the
        // remaining assets are still read.
        try {
            const ProceduralAssetDefinition definition =
                ProceduralAssetSerializer::loadStored(definitionFile, ProjectFolder(projectFolder));
            for (std::filesystem::path& file :
                 definitionListedFiles(definition, definitionFile, projectFolder, asset.id))
                files.push_back(std::move(file));
        } catch (const std::exception&) {
            // A definition that cannot be read names no file: its loader fails on it too.
        }
    }
    return files;
}

} // namespace kavro_engine
