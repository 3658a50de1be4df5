#pragma once

// Building a pack from a project folder: the project file, every file under "assets", the files
// of the assets the project uses and the files these read beside themselves, the files directly in
// "cache" and the baked mesh caches of the procedural assets the project references.

#include "app/pack_file.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kavro_engine {

// One input of the pack: its entry path ("/"-separated, relative to the project folder) and the
// file to read.
struct PackEntry {
    std::string packPath;
    std::filesystem::path sourcePath;
};

// The inputs in pack order; an entry path already listed is not added again. `packPaths` maps each
// entry path to its entry's index.
struct PackInputList {
    std::vector<PackEntry> entries;
    std::unordered_map<std::string, std::size_t> packPaths;
};

// Stops at the first failure with the result's error set. The pack is written to a temporary file beside the output and
// renamed over the output only when whole, so a failure or a kill leaves any earlier pack intact.
// The pack never carries a writer's files: a finished pack (its own earlier output, or another pack
// written into "assets" meanwhile) or any writer's temporary file (live or killed, whatever file it
// will replace), unless the project lists it or an asset it shows reads it; those it carries every
// time, whatever their names. An output that is a folder, a device, a file the project uses or lists,
// or the same file as anything the pack reads is refused with nothing touched.
PackBuildResult buildPack(const std::filesystem::path& projectFile, const std::filesystem::path& outputFile);

// Refuses an output that is a folder, a FIFO or device, one of `usedFiles` (the files the project
// lists or uses: "The pack would overwrite <output>, which the project uses") or one of `readFiles`
// (the pack's other inputs: "..., which is one of its inputs"); compares by file identity, so a link or
// another spelling of a file is caught.
bool checkPackOutput(const std::filesystem::path& outputFile, const std::vector<std::filesystem::path>& readFiles,
                     const std::vector<std::filesystem::path>& usedFiles, PackBuildResult& result);

// Writes the listed inputs as a pack, whole or not at all. Each input is streamed through the
// compressor into the file and its compressed size filled in once known, so memory does not grow
// with the size of an input. After the pack is in place, the temporary files killed writers of the
// output left beside it are removed; an input, or a file of `alsoKeep` (the files the project lists),
// that bears such a name stays.
void writePackFile(const std::filesystem::path& outputFile, const PackInputList& inputs, PackBuildResult& result,
                   const std::vector<std::filesystem::path>& alsoKeep = {});

// Adds one file. A file whose path leaves the project folder, lexically or through a symbolic
// link, sets "Unsafe package input path: ".
void addPackInput(const std::filesystem::path& projectFolder, const std::filesystem::path& file, PackInputList& inputs,
                  PackBuildResult& result);

// Adds a file read from `read` under the entry path of `named` (relative to the project folder): a
// file an unpacked copy of the project names otherwise than this folder does (through a link). Sets
// "Unsafe package input path: " when the name leaves the folder or the file, resolved, lies outside it.
void addPackInputAs(const std::filesystem::path& projectFolder, const std::filesystem::path& named,
                    const std::filesystem::path& read, PackInputList& inputs, PackBuildResult& result);

// Adds an entry unless its path is listed already. A listed path whose file is another file than the
// entry's (by file identity) sets "Two files would share one package entry: " with the path and both
// files: the unpacked copy could hold only one of them.
void addListedInput(PackEntry entry, PackInputList& inputs, PackBuildResult& result);

// One walk of the assets the project uses: every enabled asset the manifest references. Adds each
// one's source file (procedural definitions included), read and found as the project loader, the bake
// and the preload find it, so that none is left out because it lies beside "assets" rather than in it;
// then the files it reads beside itself, named and found as its loader names and finds them: an OBJ's
// material libraries, the buffers and pictures of a glTF or GLB, the stream files of a depth
// sequence's manifest. A source that cannot be packed (outside the project folder, not a regular file,
// missing), a model file that its loader may not read (locateModelFile, the loader's own rule: outside
// the project once resolved, or an OBJ library named by an absolute path) or that is missing (a
// glTF's; an OBJ's missing material library is only a warning to its loader), and a stream outside
// the project set an error that names every such file, one line each. Spare and disabled assets are
// not examined.
void collectPackReferencedInputs(const std::filesystem::path& projectFolder, const nlohmann::json& manifest,
                                 PackInputList& inputs, PackBuildResult& result);

// The files directly in "cache" (a writer's temporary file or a finished pack only when in `kept`, the
// files the project lists or uses) and the baked mesh caches of the referenced procedural assets.
void collectPackCacheInputs(const std::filesystem::path& projectFolder, const std::filesystem::path& projectFile,
                            PackInputList& inputs, PackBuildResult& result,
                            const std::vector<std::filesystem::path>& kept = {});

// Every non-empty string member named "assetId" or ending in "AssetId", anywhere in the document.
void collectReferencedAssetIds(const nlohmann::json& value, std::unordered_set<std::string>& ids);

bool loadPackManifest(const std::filesystem::path& projectFile, nlohmann::json& manifest, PackBuildResult& result);

} // namespace kavro_engine
