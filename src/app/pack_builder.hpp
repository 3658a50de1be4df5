#pragma once

// Building a pack from a project folder: the project file, every file under "assets", the files
// of the assets the project references, the files the project's models read beside themselves, the
// files directly in "cache" and the baked mesh caches of the procedural assets the project references.

#include "app/pack_file.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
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

// Stops at the first failure with the result's error set. The pack is written to a temporary file beside the output and
// renamed over the output only when whole, so a failure or a kill leaves any earlier pack intact.
// An output that is a folder, a device, or the same file as anything the pack reads is refused
// with nothing touched.
PackBuildResult buildPack(const std::filesystem::path& projectFile, const std::filesystem::path& outputFile);

// Refuses an output that is a folder, a FIFO or device, or the same file as one of `readFiles` (the
// output itself or its temporary file); compares by file identity, so a link or another spelling of
// an input is caught.
bool checkPackOutput(const std::filesystem::path& outputFile, const std::vector<std::filesystem::path>& readFiles,
                     PackBuildResult& result);

// Writes the listed inputs as a pack, whole or not at all. Each input is streamed through the
// compressor into the file and its compressed size filled in once known, so memory does not grow
// with the size of an input.
void writePackFile(const std::filesystem::path& outputFile, const PackInputList& inputs, PackBuildResult& result);

// Adds one file. A file whose path leaves the project folder, lexically or through a symbolic
// link, sets "Unsafe package input path: ".
void addPackInput(const std::filesystem::path& projectFolder, const std::filesystem::path& file, PackInputList& inputs,
                  PackBuildResult& result);

// Adds the source file of every enabled asset the manifest references (procedural definitions
// included), so that none is left out because it lies beside "assets" rather than in it. A source is
// read and found as the project loader, the bake and the preload read and find it. A source
// that cannot be packed (outside the project folder, not a regular file, missing) sets an error that
// names every such source, one line each.
void collectPackSourceInputs(const std::filesystem::path& projectFolder, const nlohmann::json& manifest,
                             PackInputList& inputs, PackBuildResult& result);

// Adds the files the project's models read beside themselves (an OBJ's material libraries, the
// buffers and pictures a glTF or GLB names), named and found as the model loaders name and find them,
// so that the packed project reads them from the pack. The models are the assets of kind obj and gltf
// whose source is a file inside the project. A file the packed project would read from outside its
// folder (leading out lexically or through a link, or named by an absolute path), whether it exists or
// not, sets an error that names every such file with its model, one line each.
void collectPackModelInputs(const std::filesystem::path& projectFolder, const nlohmann::json& manifest,
                            PackInputList& inputs, PackBuildResult& result);

void collectPackCacheInputs(const std::filesystem::path& projectFolder, const std::filesystem::path& projectFile,
                            PackInputList& inputs, PackBuildResult& result);

// Every non-empty string member named "assetId" or ending in "AssetId", anywhere in the document.
void collectReferencedAssetIds(const nlohmann::json& value, std::unordered_set<std::string>& ids);

bool loadPackManifest(const std::filesystem::path& projectFile, nlohmann::json& manifest, PackBuildResult& result);

} // namespace kavro_engine
