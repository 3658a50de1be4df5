/*
 * Resolves each asset's source through projectSourceFile, in asset order and with repeats kept.
 */
#include "document/project_listed_files.hpp"

#include "document/path_inside_folder.hpp"

namespace kavro_engine {

std::vector<std::filesystem::path> projectListedFiles(const std::vector<AssetRecord>& assets,
                                                      const std::filesystem::path& projectFolder)
{
    std::vector<std::filesystem::path> files;
    files.reserve(assets.size());
    for (const AssetRecord& asset : assets) {
        // An asset with an empty source adds no path, so the result can be shorter than assets.
        if (!asset.source.empty()) files.push_back(projectSourceFile(projectFolder, asset.source));
    }
    return files;
}

} // namespace kavro_engine
