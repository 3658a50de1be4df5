#pragma once

// The one rule for files that must stay inside a folder (model dependencies, material libraries,
// procedural mesh caches): after both paths are made absolute and lexically normal, the file lies
// below the folder, with no ".." on the way.

#include <filesystem>

namespace kavro_engine {

bool isPathInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

} // namespace kavro_engine
