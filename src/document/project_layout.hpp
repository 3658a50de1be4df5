#pragma once

// The layout of a project folder: the project file's name, the folders beside it, and where the
// baked mesh cache of a procedural asset lies by default. Paths are built only here.
//
//   <project>/project.kavro.json
//   <project>/assets/...                                   imported and dependency files
//   <project>/backups/...                                  timestamped copies of the project file
//   <project>/cache/...                                    derived data, deletable at any time
//   <project>/cache/procedural/<asset id>/latest.kavro-mesh   (a hashed name for an id that is no
//                                                            plain file name)

#include "document/fnv1a.hpp"
#include "document/path_inside_folder.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine {

inline constexpr std::string_view kProjectFileName = "project.kavro.json";
inline constexpr std::string_view kProjectAssetsFolder = "assets";
inline constexpr std::string_view kProjectBackupsFolder = "backups";
inline constexpr std::string_view kProjectCacheFolder = "cache";
inline constexpr std::string_view kProceduralCacheSubfolder = "procedural"; // below the cache folder
inline constexpr std::string_view kProceduralMeshCacheFileName = "latest.kavro-mesh";
inline constexpr std::string_view kHashedCacheFolderPrefix = "hashed-";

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

// The folder name that an asset id gives its caches: the id itself when it is a plain file name, else
// "hashed-" and the 16 hexadecimal digits of its FNV-1a hash, so that an id such as "../../x" or
// "a/b" can never lead a cache path out of its folder.
inline std::string cacheFolderNameForId(std::string_view assetId)
{
    if (isPlainFileName(assetId)) return std::string(assetId);
    char digits[17] = {};
    std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(fnv1a64(assetId)));
    return std::string(kHashedCacheFolderPrefix) + digits;
}

// "cache/procedural/<asset id>", relative to the project folder.
inline std::filesystem::path proceduralCacheRelativeFolder(std::string_view assetId)
{
    return std::filesystem::path(kProjectCacheFolder) / kProceduralCacheSubfolder / cacheFolderNameForId(assetId);
}

// "cache/procedural/<asset id>/latest.kavro-mesh", relative to the project folder.
inline std::filesystem::path proceduralMeshCacheRelativePath(std::string_view assetId)
{
    return proceduralCacheRelativeFolder(assetId) / kProceduralMeshCacheFileName;
}

} // namespace kavro_engine
