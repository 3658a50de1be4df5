#pragma once

// The two kinds of files the editor derives from a project's assets and can clear from its cache
// folder: the PNG previews of assets and presets, and the generated meshes of procedural assets.

#include <cstdint>

namespace kavro_engine {

enum class DerivedCacheKind : std::uint8_t {
    PngPreviews,
    MeshCaches,
};

} // namespace kavro_engine
