#pragma once

// The counts line of a mesh preview's info block, "Vertices: …  |  Edges: …  |  Triangles: …", on the
// width it has: one line where it fits; otherwise its parts flow onto further lines, joined by the
// bar where they share one, and a part wider than a whole line has a line of its own (where it wraps
// at its spaces).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kavro_engine {

// The counts line as one text; its parts are what stands between the separators.
inline constexpr const char* kMeshCountLineFormat = "Vertices: %s  |  Edges: %s  |  Triangles: %s";
inline constexpr const char* kMeshCountSeparator = "  |  ";

// The parts of kMeshCountLineFormat with the counts as `formatCount` writes them.
std::vector<std::string> meshCountParts(uint64_t vertices, uint64_t edges, uint64_t triangles);

// The lines the parts make on a row `rowWidth` wide, given each part's width and the separator's.
std::vector<std::string> flowMeshCountLine(std::span<const std::string> parts, std::span<const float> partWidths,
                                           float separatorWidth, float rowWidth);

} // namespace kavro_engine
