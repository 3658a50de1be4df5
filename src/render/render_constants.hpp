#pragma once

// Fixed texts and numbers of the renderer. Each section belongs to one concept family; add new
// values to the section of their family.

#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Renderer core: lifecycle, buffers, pipelines, vertex formats, textures ---

// --- Scene geometry: view, camera, background, strokes, hand and pencil, overlays ---

// --- Depth-contour post-process and its line geometry ---

// --- Scene draw, preload, screenshots, thumbnails, picking, asset preview ---

} // namespace kavro_engine
