#pragma once

// The files a project lists: what a writer's tidy of leftover temporary files (AtomicWriteMessages'
// keep) must never take for a leftover, whatever their names look like.

#include "document/asset_records.hpp"

#include <filesystem>
#include <vector>

namespace kavro_engine {

// Every asset's source, disabled and unused ones included, as the loader finds it (absolute, or
// relative to the project folder). The files procedural definitions name are added where the
// definitions are read (definitionListedFiles).
std::vector<std::filesystem::path> projectListedFiles(const std::vector<AssetRecord>& assets,
                                                      const std::filesystem::path& projectFolder);

} // namespace kavro_engine
