#pragma once

// The loaders of the preview-mesh cache: each turns one source file into a PreviewMesh. A failure
// never raises for an ordinary bad file: it becomes the mesh's status text, and the mesh keeps
// whatever was filled before the failure. OBJ, glTF and SVG meshes end normalised, clustered and with
// their preview plane; raster meshes carry a small picture and the traced outline.

#include "mesh/preview_mesh.hpp"
#include "assets/raster_trace_cache.hpp"
#include "document/asset_records.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

// Generator id -> the registered generator's current version.
using GeneratorVersions = std::unordered_map<std::string, uint32_t>;

// The asset's source joined onto the project folder (an absolute source is used unchanged).
std::filesystem::path previewSourcePath(const AssetRecord& asset, const std::filesystem::path& projectDirectory);

// The files a model names beside itself (an OBJ's material libraries, a glTF's buffers and pictures)
// are read by the model-file rule (locateModelFile): a model in `projectFolder` reads only files that
// lie inside it once resolved. Without a project folder, a model read on its own reads them where
// they lie.
// Triangulated OBJ with its MTL materials; a face of any number of corners is triangulated. A file of
// more vertices than the mesh vertex budget, or of more face corners than six for each of them, is
// refused from a count of its lines before the reader builds anything.
PreviewMesh loadObjPreview(const std::filesystem::path& path,
                           const std::optional<std::filesystem::path>& projectFolder = std::nullopt);
// ".glb"/".GLB" as a binary container, anything else as a JSON glTF. A document (a GLB's JSON chunk)
// of more JSON values than gltfJsonValueBudget is refused from a count of its text before the loader
// parses it. The file is read once, and parsed once. When the model loads, `unreadPictures` (if given)
// gets the pictures it names that its loader did not read (unreadGltfPictures); else it is emptied.
PreviewMesh loadGltfPreview(const std::filesystem::path& path,
                            const std::optional<std::filesystem::path>& projectFolder = std::nullopt,
                            std::vector<std::string>* unreadPictures = nullptr);
// Each path flattened into vertices (z = 0, SVG pixels at 96 dpi), joined along the path. A drawing
// holding a value nanosvg cannot convert, or weighed from its text at more vertices than the mesh
// vertex budget, more parse bytes than that budget allows or more gradient steps than
// kSvgMostGradientSteps, is refused before nanosvg parses it; one flattening to more than the budget is
// refused before its geometry is built.
PreviewMesh loadSvgPreview(const std::filesystem::path& path);
// A picture of `project` of at most 96 x 96 pixels, and the traced outline when the trace succeeded.
// The picture's pixels come from `picture` when given (a decode its trace may already have made).
PreviewMesh loadRasterPreview(const std::filesystem::path& path, const ProjectFolder& project,
                              const RasterTraceResult& trace, SharedPictureDecode* picture = nullptr);
// The stored mesh of a procedural asset, unless its definition was made by another version of a
// registered generator. Never raises for a bad definition or mesh cache.
PreviewMesh loadProceduralPreview(const AssetRecord& asset, const std::filesystem::path& projectDirectory,
                                  const GeneratorVersions& generatorVersions);

// Removes the vertices with a coordinate that is not finite, and the edges and triangles (with their
// materials and texture coordinates) that use one; the rest are renumbered in order. Returns the
// number of vertices removed. Runs before finishing, so clusters and triangle edges are not yet built.
std::size_t dropNonFiniteVertices(PreviewMesh& mesh);

// Drops non-finite vertices, then normalises, clusters and places a loaded mesh; emptyStatus when it
// has no vertices or no edges (followed by the count of dropped vertices when there were any).
void finishLoadedMesh(PreviewMesh& mesh, std::string_view emptyStatus);

} // namespace kavro_engine
