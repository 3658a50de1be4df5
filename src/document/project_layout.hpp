#pragma once

// The layout of a project folder: the project file's name, the folders beside it, and where the
// baked mesh cache of a procedural asset lies by default. Paths are built only here.
//
//   <project>/project.kavro.json
//   <project>/assets/...                                   imported and dependency files
//   <project>/backups/...                                  timestamped copies of the project file
//   <project>/cache/...                                    derived data, deletable at any time
//   <project>/cache/procedural/<asset id>/latest.kavro-mesh   (a hashed name for an id that is no
//                                                            plain file name, is too long for one, or
//                                                            begins with "hashed-")

#include "document/fnv1a.hpp"
#include "document/path_inside_folder.hpp"
#include "document/text_utils.hpp"
#include "platform/platform_constants.hpp"

#include <cstddef>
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
// The most that a name built from an asset id adds to the id (the raster trace cache's
// ".raster-trace.json"). An id longer than what that leaves of a portable name gets a hashed name.
inline constexpr std::size_t kLongestIdNameAddition = 18;
inline constexpr std::size_t kLongestIdInFileName = kPortableFileNameLimit - kLongestIdNameAddition;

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

// Whether a name built from the asset id (the id with at most kLongestIdNameAddition bytes added)
// is too long for a file system.
inline bool isIdTooLongForFileName(std::string_view assetId)
{
    return assetId.size() > kLongestIdInFileName;
}

// "hashed-" and the 16 hexadecimal digits of the id's FNV-1a hash: the name of an id that cannot
// name a file or folder itself.
inline std::string hashedNameForId(std::string_view assetId)
{
    char digits[17] = {};
    std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(fnv1a64(assetId)));
    return std::string(kHashedCacheFolderPrefix) + digits;
}

// Whether an id must take its hashed name in every cache: it is too long for a file name, or it
// begins as hashed names do, in any case of its letters (Windows' names ignore case). Hashed names
// thus form a space of their own that no id kept as it is reaches, so an id never shares its caches
// with another whose hash it spells.
inline bool takesHashedCacheName(std::string_view assetId)
{
    return isIdTooLongForFileName(assetId) ||
           asciiLowercase(assetId.substr(0, kHashedCacheFolderPrefix.size())) == kHashedCacheFolderPrefix;
}

// The folder name that an asset id gives its caches: the id itself when it is a plain file name short
// enough for one, else its hashed name, so that an id such as "../../x" or "a/b" can never lead a
// cache path out of its folder, and an id of any length names a folder the file system takes.
inline std::string cacheFolderNameForId(std::string_view assetId)
{
    if (isPlainFileName(assetId) && !takesHashedCacheName(assetId)) return std::string(assetId);
    return hashedNameForId(assetId);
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
