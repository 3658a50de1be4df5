#pragma once

// The command line's "--bake": generates every procedural asset of a project one at a time, writes
// each mesh cache, then checks that every enabled asset has its source and every enabled procedural
// asset its mesh cache.

#include "document/project_records.hpp"

#include <cstdint>
#include <filesystem>
#include <ostream>

namespace kavro_engine {

struct ProceduralBakeReport {
    int32_t generated = 0;
    int32_t skipped = 0;
    int32_t failed = 0;
    int32_t missing = 0;
};

// Writes its progress to the log; per-asset failures are counted, not thrown. Mesh caches are only
// ever written inside the project folder.
ProceduralBakeReport bakeProceduralProject(const Project& project, const std::filesystem::path& projectFile,
                                           std::ostream& log);

// p when it is absolute, else base / p, normalised lexically.
std::filesystem::path resolveProjectRelativePath(const std::filesystem::path& base, const std::filesystem::path& p);

} // namespace kavro_engine
