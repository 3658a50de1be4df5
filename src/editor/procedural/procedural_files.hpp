#pragma once

// The file side of procedural authoring as plain functions: the default parameters of a new asset,
// file names made from display names and the free names found beside existing files, the folders
// in which presets are searched, whether a preset belongs to the project, and the names of the
// cache files, previews and OBJ exports that derive from a project.

#include "document/project_records.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// The parameters a new asset of the generator starts with: 43 for "tree", 6 for "text", else an
// empty object. Fractions are single-precision values widened to the JSON document's double.
nlohmann::json defaultProceduralParameters(std::string_view generatorId);

// The name of a new asset of the generator: "Tree", "Text", else the id itself.
std::string defaultProceduralAssetName(std::string_view generatorId);

// Every byte that is not an ASCII letter or digit, "-" or "_" becomes "_".
std::string sanitizeFileBase(std::string_view text);

// The first name in folder that no file-system entry takes: base + extension, then
// base + "_" + counter + extension for counter = firstCounter, firstCounter + 1, ...; with no
// firstCounter only the plain name is offered. Throws the file system's error of a failed probe.
std::filesystem::path freeFileName(const std::filesystem::path& folder, const std::string& base,
                                   std::string_view extension, std::optional<int> firstCounter);

// The folder and all its ancestors up to the root, nearest first; the start is made lexically normal.
std::vector<std::filesystem::path> folderAndAncestors(const std::filesystem::path& folder);

// The folders searched for presets of a generator, in order: <folder>/"presets"/<generatorId> for the
// project folder, the program's base folder and the working folder and each of their ancestors, then
// the user's folder appData/"KavroEngine"/"presets"/<generatorId> when appData is known. Empty
// starting folders are left out.
std::vector<std::filesystem::path> presetSearchFolders(const std::string& generatorId,
                                                       const std::filesystem::path& projectFolder,
                                                       const std::filesystem::path& programFolder,
                                                       const std::filesystem::path& workingFolder,
                                                       const std::optional<std::filesystem::path>& appData);

// project folder / "presets" / generator id; the user's appData / "KavroEngine" / "presets" / generator id.
std::filesystem::path projectPresetFolder(const std::filesystem::path& projectFolder, const std::string& generatorId);
std::filesystem::path userPresetFolder(const std::filesystem::path& appData, const std::string& generatorId);

// The folders a preset is saved in. A generator id names a folder, so it must be a plain file name;
// the project's folder must also stay inside the project once links are resolved (a link from the
// user's own preset folder is the user's choice and is followed). Throws with the reason otherwise.
std::filesystem::path projectPresetSaveFolder(const std::filesystem::path& projectFolder,
                                              const std::string& generatorId);
std::filesystem::path userPresetSaveFolder(const std::filesystem::path& appData, const std::string& generatorId);

// True when the file names a preset or a procedural definition (".kavro-preset.json", ".kavro-proc.json").
bool isPresetListingFile(const std::filesystem::path& file);

// Every preset file of the folders in order, one level deep, each lexically normal path once, sorted.
// Never throws: a missing or unreadable folder or entry is skipped.
std::vector<std::filesystem::path> listPresetFiles(const std::vector<std::filesystem::path>& folders);

// The order of std::filesystem::path's operator< (component by component), found without splitting
// either path into components: listing and the Preset Browser sort hundreds of paths every frame.
bool presetPathLess(const std::filesystem::path& a, const std::filesystem::path& b);

// True when the preset, made absolute against workingFolder and lexically normal, lies below
// projectFolder / "presets" (a purely lexical test).
bool isPresetBelowProject(const std::filesystem::path& preset, const std::filesystem::path& projectFolder,
                          const std::filesystem::path& workingFolder);

// The file name of a preset without ".kavro-preset.json" (the stem of its stem), as UTF-8 text with any
// bytes that are not UTF-8 replaced (utf8TextOfNative).
std::string presetFileStem(const std::filesystem::path& preset);

// `to` relative to the folder `from`, both made weakly canonical first.
std::filesystem::path relativeCanonicalPath(const std::filesystem::path& to, const std::filesystem::path& from);

// The sanitised asset name ("procedural" when empty), "_", the first eight characters of the id, ".obj".
std::string proceduralObjFileName(std::string_view assetName, std::string_view assetId);

// The project's asset of that id when it is procedural, else null.
AssetRecord* findProceduralAsset(Project& project, const std::string& assetId);

// The counted files of the derived caches.
struct CacheStatistics {
    uint64_t pngFiles = 0;  // ".png" files below cache/previews, cache/preset-previews, cache/draft-previews
    uint64_t meshFiles = 0; // ".kavro-mesh" files below cache/procedural
};

// Regular files below folder (recursively) whose extension is exactly the given one; unreadable
// folders are skipped and any other file-system error ends the count early. Never throws.
uint64_t countFilesWithExtension(const std::filesystem::path& folder, std::string_view extension);

CacheStatistics cacheStatistics(const std::filesystem::path& projectFolder);

} // namespace kavro_engine
