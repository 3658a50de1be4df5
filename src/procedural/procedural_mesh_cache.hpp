#pragma once

// ".kavro-mesh" files: a finished generation stored as JSON (format 1) so that it can be loaded instead
// of generated again. ProceduralAssetSerializer::loadMeshCache and saveMeshCache read and write them.

#include "procedural/procedural_asset_serializer.hpp"
#include "document/project_records.hpp"
#include "document/json_writer.hpp"
#include "mesh/mesh_constants.hpp"
#include "procedural/procedural_generator.hpp"
#include "document/project_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// The file's document: "format", "mesh", "semanticGroups" and "warnings". Floats are written as the
// float widened to double; indices (and the -1 of "none" as 4294967295) as unsigned integers.
// The whole document, streamed: nothing but the writer's buffer is held besides the result.
// Read by readMeshCacheDocument (procedural_mesh_cache_reader.hpp).
void writeMeshCacheJson(JsonWriter& writer, const ProceduralGenerationResult& result);

// The largest cache file that is read, and written. A generated mesh stays within kMeshVertexBudget
// vertices, and the densest writes about 620 bytes a vertex (a text of one small glyph a line: every
// edge and triangle index listed in four groups, each number indented on its own line), about 1.2 GB at
// the budget; 1024 bytes a vertex leave room above that. The reader's memory follows the mesh, not the
// file, and a pack entry holds up to 4 GiB.
inline constexpr std::uint64_t kProceduralMeshCacheBytesPerVertex = 1024;
inline constexpr std::uint64_t kProceduralMeshCacheMaxBytes = kMeshVertexBudget * kProceduralMeshCacheBytesPerVertex;

// What a cache may hold besides its file's bytes: at most kMeshVertexBudget vertices, and one record
// (semantic group, material or warning, some 100 to 200 bytes each before its text) for every 2 of
// them. The text generator makes a group per line, word and glyph: its densest text within the vertex
// budget (a glyph of 8 vertices a line) makes about 750,000. The reader refuses a cache past either
// count as soon as it reads one entry too many.
inline constexpr std::size_t kProceduralMeshCacheMostRecords = kMeshVertexBudget / 2;

// <project>/cache/procedural/<asset id>/latest.kavro-mesh
std::filesystem::path defaultProceduralMeshCachePath(const std::filesystem::path& projectDirectory,
                                                     std::string_view assetId);

// The definition's cache.meshPath (relative to the project folder, or absolute) when set, else the default.
std::filesystem::path proceduralMeshCachePath(const ProceduralAssetDefinition& definition,
                                              const std::filesystem::path& projectDirectory, std::string_view assetId);

// The mesh cache file of a definition as written and read by the editor and the bake: the path above,
// lexically normal. Throws "mesh cache path lies outside the project folder: " + the file when it would
// lie outside the project folder, so a definition never makes the program write or read elsewhere.
std::filesystem::path projectMeshCacheFile(const ProceduralAssetDefinition& definition,
                                           const std::filesystem::path& projectDirectory, std::string_view assetId);

// True when the file begins as the cache writer begins every file: {"format": 1, "mesh": ...
// (whitespace between the tokens aside). Reads no more than that head; false for anything but a
// regular file.
bool isProceduralMeshCacheFile(const std::filesystem::path& file, const ProjectFolder& project);

// Copies the mesh cache `from` to `to` (creating the folders on the way) through the link-proof writer (no folder on
// the way out of `projectFolder`; the tidy keeps the files of `keep`) in pieces of a bounded buffer, so a cache is
// never held whole. `from` is read through the project's door (projectFolder's rule, a regular file within
// kProceduralMeshCacheMaxBytes, opened without blocking). Returns empty when copied; else the refusal,
// with nothing written: the door's message, or "mesh cache path names a file that is not a mesh cache: "
// + `from` when the opened file does not begin as isProceduralMeshCacheFile asks. Throws when the
// write fails or the file cannot be read to its end.
std::string copyProceduralMeshCache(const std::filesystem::path& from, const std::filesystem::path& to,
                                    const std::filesystem::path& projectFolder,
                                    const std::vector<std::filesystem::path>& keep);

// The mesh cache file that the bake, the editor's save and a finished generation write: as
// projectMeshCacheFile, and refused with "mesh cache path names a file that is not a mesh cache: " +
// the file when writing it could replace anything else: the project file, an asset's source, a file
// named as a definition, a preset or a project file, or any existing entry that is not a mesh cache.
std::filesystem::path projectMeshCacheWriteFile(const ProceduralAssetDefinition& definition, const Project& project,
                                                const std::filesystem::path& projectFile, std::string_view assetId);

} // namespace kavro_engine
