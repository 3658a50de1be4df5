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

// Preload dependency check: each message is followed by the asset id, name or path it names.
inline constexpr std::string_view kPreloadMissingFromProject = "Preload dependency is missing from project: ";
inline constexpr std::string_view kPreloadDisabled = "Preload dependency is disabled: ";
inline constexpr std::string_view kPreloadSourceMissing = "Preload source is missing: ";
// "Preload mesh decode failed for '<name>': <status text>"
inline constexpr std::string_view kPreloadDecodeFailedPrefix = "Preload mesh decode failed for '";
inline constexpr std::string_view kPreloadDecodeFailedSeparator = "': ";
inline constexpr std::string_view kPreloadNullMesh = "null mesh";

} // namespace kavro_engine
