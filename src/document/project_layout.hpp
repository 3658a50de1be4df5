#pragma once

// The layout of a project folder: the project file's name, the folders beside it, and where the
// baked mesh cache of a procedural asset lies by default. Paths are built only here.
//
//   <project>/project.kavro.json
//   <project>/assets/...                                   imported and dependency files
//   <project>/backups/...                                  timestamped copies of the project file
//   <project>/cache/...                                    derived data, deletable at any time
//   <project>/cache/procedural/<asset id>/latest.kavro-mesh

#include <filesystem>
#include <string_view>

namespace kavro_engine {

inline constexpr std::string_view kProjectFileName = "project.kavro.json";
inline constexpr std::string_view kProjectAssetsFolder = "assets";
inline constexpr std::string_view kProjectBackupsFolder = "backups";
inline constexpr std::string_view kProjectCacheFolder = "cache";
inline constexpr std::string_view kProceduralCacheSubfolder = "procedural"; // below the cache folder
inline constexpr std::string_view kProceduralMeshCacheFileName = "latest.kavro-mesh";

inline std::filesystem::path projectAssetsFolder(const std::filesystem::path& projectFolder)
{
    return projectFolder / kProjectAssetsFolder;
}

inline std::filesystem::path projectBackupsFolder(const std::filesystem::path& projectFolder)
{
    return projectFolder / kProjectBackupsFolder;
}

inline std::filesystem::path projectCacheFolder(const std::filesystem::path& projectFolder)
{
    return projectFolder / kProjectCacheFolder;
}

// "cache/procedural/<asset id>", relative to the project folder.
inline std::filesystem::path proceduralCacheRelativeFolder(std::string_view assetId)
{
    return std::filesystem::path(kProjectCacheFolder) / kProceduralCacheSubfolder / assetId;
}

// "cache/procedural/<asset id>/latest.kavro-mesh", relative to the project folder.
inline std::filesystem::path proceduralMeshCacheRelativePath(std::string_view assetId)
{
    return proceduralCacheRelativeFolder(assetId) / kProceduralMeshCacheFileName;
}

} // namespace kavro_engine
