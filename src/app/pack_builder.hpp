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

// Stops at the first failure with the result's error set. The pack is written to "<output>.tmp" and
// renamed over the output only when whole, so a failure or a kill leaves any earlier pack intact.
// An output that is a folder, or the same file as anything the pack reads, is refused with
// outputRefused set and nothing touched.
PackBuildResult buildPack(const std::filesystem::path& projectFile, const std::filesystem::path& outputFile);

// Sets the refusal when the output (or its temporary file) is a folder or the same file as one of
// `readFiles`; compares by file identity, so a link or another spelling of an input is caught.
bool checkPackOutput(const std::filesystem::path& outputFile, const std::vector<std::filesystem::path>& readFiles,
                     PackBuildResult& result);

// Writes the listed inputs as a pack, whole or not at all.
void writePackFile(const std::filesystem::path& outputFile, const PackInputList& inputs, PackBuildResult& result);

// Adds one file. A file whose path leaves the project folder, lexically or through a symbolic
// link, sets "Unsafe package input path: ".
void addPackInput(const std::filesystem::path& projectFolder, const std::filesystem::path& file, PackInputList& inputs,
                  PackBuildResult& result);

// `definitionFiles`, when given, receives each procedural definition the builder reads.
void collectPackCacheInputs(const std::filesystem::path& projectFolder, const std::filesystem::path& projectFile,
                            PackInputList& inputs, PackBuildResult& result,
                            std::vector<std::filesystem::path>* definitionFiles = nullptr);

// Every non-empty string member named "assetId" or ending in "AssetId", anywhere in the document.
void collectReferencedAssetIds(const nlohmann::json& value, std::unordered_set<std::string>& ids);

bool loadPackManifest(const std::filesystem::path& projectFile, nlohmann::json& manifest, PackBuildResult& result);

bool readPackInputFile(const std::filesystem::path& file, std::string& bytes, std::string& error);

} // namespace kavro_engine
