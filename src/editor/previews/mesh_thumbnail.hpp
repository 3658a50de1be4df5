#pragma once

// CPU thumbnails of a preview mesh: filled triangles and optional edges over a transparent
// background, written as PNG. A pure function of its arguments, safe on any thread.

#include <filesystem>
#include <vector>

namespace kavro_engine {

struct PreviewMesh;

// True when the PNG was written to output. A mesh without vertices or triangles still writes the
// empty background. The PNG's tidy of leftover temporary files leaves the files of `keep` (what the
// project lists). Nothing throws.
bool renderMeshThumbnail(const PreviewMesh& mesh, const std::filesystem::path& output, bool flipY, int width,
                         int height, bool edges, const std::vector<std::filesystem::path>& keep = {});

} // namespace kavro_engine
