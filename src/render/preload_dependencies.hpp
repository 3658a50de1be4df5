#pragma once

// Which assets a playback order draws, and whether each of them can be drawn: the check that runs
// before anything is uploaded, so that a broken dependency stops playback before its first frame.

#include "assets/preview_mesh_cache.hpp"
#include "document/project_records.hpp"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kavro_engine {

// The asset ids the scenes of the order use: an enabled background's asset, a visible and enabled
// hand's four assets, and the assets of enabled objects and visual layers (empty ids skipped).
// Indexes outside the scene list and disabled scenes add nothing. Pure.
std::set<std::string> collectPreloadAssetIds(const Project& project, const std::vector<int32_t>& order);

// Checks every collected asset: it must be in the project, enabled, have its source file (audio
// excepted) and, for mesh kinds, load into a drawable preview mesh through the cache. Throws a
// std::runtime_error naming the first failure; a file-status error other than "not found" throws
// the file-system error. Returns the checked ids.
std::set<std::string> checkPreloadDependencies(const Project& project, const std::filesystem::path& projectDirectory,
                                               const std::vector<int32_t>& order, PreviewMeshCache& meshCache);

} // namespace kavro_engine
