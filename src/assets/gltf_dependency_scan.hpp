#pragma once

// The external files a ".gltf" manifest depends on (its buffers and images by relative URI), so that
// an import can copy them along and the asset scan can report the missing ones. References that
// would reach outside the manifest's folder are rejected.

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace kavro_engine {

struct GltfDependencyScan {
    // Relative to the manifest's folder, lexically normal, each once: buffers first, then images,
    // each group in array order.
    std::vector<std::filesystem::path> dependencies;
    std::string error; // empty when the manifest was read without complaint
};

// Never throws for a bad manifest: every failure becomes the error text, and what was listed before
// the failure stays listed.
GltfDependencyScan readGltfManifest(const std::filesystem::path& manifestPath);

// Lists the file URIs of one "buffers" or "images" value (anything but an array is ignored). `listed`
// holds the texts of the dependencies already in `scan`.
void scanGltfDependencies(const nlohmann::json& value, GltfDependencyScan& scan,
                          std::unordered_set<std::string>& listed);

} // namespace kavro_engine
