#pragma once

// Fixed texts and numbers of assets and media. Each section belongs to one concept family.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Preview meshes, mesh finishing, raster tracing, glTF conversion ---

// --- Depth sequences ---

// --- Preview-mesh cache, raster trace cache, glTF dependency scan ---

// --- Asset scan and import ---

// --- Audio ---

} // namespace kavro_engine
