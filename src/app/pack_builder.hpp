#pragma once

// Building a pack from a project folder: the project file, every file under "assets", the files
// directly in "cache" and the baked mesh caches of the procedural assets the project references.

#include "app/pack_file.hpp"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace kavro_engine {

// One input of the pack: its entry path ("/"-separated, relative to the project folder) and the
// file to read.
struct PackEntry {
    std::string packPath;
    std::filesystem::path sourcePath;
};

// The inputs in pack order; an entry path already listed is not added again.
struct PackInputList {
    std::vector<PackEntry> entries;
    std::unordered_set<std::string> packPaths;
};

// Stops at the first failure with the result's error set; a failure while writing entries leaves
// the partial output file in place.
PackBuildResult buildPack(const std::filesystem::path& projectFile, const std::filesystem::path& outputFile);

// Adds one file. A file whose path leaves the project folder, lexically or through a symbolic
// link, sets "Unsafe package input path: ".
void addPackInput(const std::filesystem::path& projectFolder, const std::filesystem::path& file, PackInputList& inputs,
                  PackBuildResult& result);

void collectPackCacheInputs(const std::filesystem::path& projectFolder, const std::filesystem::path& projectFile,
                            PackInputList& inputs, PackBuildResult& result);

// Every non-empty string member named "assetId" or ending in "AssetId", anywhere in the document.
void collectReferencedAssetIds(const nlohmann::json& value, std::unordered_set<std::string>& ids);

bool loadPackManifest(const std::filesystem::path& projectFile, nlohmann::json& manifest, PackBuildResult& result);

bool readPackInputFile(const std::filesystem::path& file, std::string& bytes, std::string& error);

} // namespace kavro_engine
