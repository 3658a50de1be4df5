#pragma once

// Fixed texts and numbers of the project document.

#include <cstddef>
#include <string_view>

namespace kavro_engine {

// Value types.
inline constexpr std::string_view kVec3ShapeError = "Vec3 must be an array of 3 numbers";
inline constexpr std::string_view kColor4ShapeError = "Color4 must be an array of 4 numbers";

// JSON documents: two-space indent, one final line feed.
inline constexpr int kJsonIndent = 2;

// Files written through a temporary file carry this suffix until they are moved into place.
inline constexpr std::string_view kTemporaryFileSuffix = ".tmp";
inline constexpr std::string_view kAtomicWriteOpenError = "Cannot open temporary file for writing: ";
inline constexpr std::string_view kAtomicWriteError = "Cannot write temporary file: ";
inline constexpr std::string_view kAtomicReplaceError = "Cannot replace file: ";

// Ids: prefix, hyphen, two 64-bit words as 16 lower-case hex digits each.
inline constexpr std::size_t kIdHexDigitsPerWord = 16;
inline constexpr std::size_t kIdSeedWords = 8;

// --- Tracks, visual layers, pencil calibration, scene content ---

// --- Assets, profiles, scenes and objects, project ---

// --- Project lifecycle: draw-setting fields, profile upkeep, timing, normalisation, validation, load and save ---

// --- Rotation maths ---

} // namespace kavro_engine
