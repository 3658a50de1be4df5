// Flowing a mesh preview's counts line onto the width it has.

#include "editor/previews/mesh_count_line.hpp"

#include "editor/previews/asset_preview_blocks.hpp"
#include "editor/widgets/line_flow.hpp"

#include <string_view>

namespace kavro_engine {

// Formats the three counts into one text and cuts it at each separator, so the parts follow the
// format string. The measured widths of those parts then decide which of them are joined again on
// a shared line.
std::vector<std::string> meshCountParts(uint64_t vertices, uint64_t edges, uint64_t triangles)
{
    const std::string line = formattedText(kMeshCountLineFormat, formatCount(vertices).c_str(),
                                           formatCount(edges).c_str(), formatCount(triangles).c_str());
    const std::string_view separator = kMeshCountSeparator;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t found = line.find(separator); found != std::string::npos; found = line.find(separator, start)) {
        parts.push_back(line.substr(start, found - start));
        start = found + separator.size();
    }
    parts.push_back(line.substr(start));
    return parts;
}

std::vector<std::string> flowMeshCountLine(std::span<const std::string> parts, std::span<const float> partWidths,
                                           float separatorWidth, float rowWidth)
{
    std::vector<std::string> lines;
    // Each part needs its own width; without parts, or with counts that differ, the result is
    // empty.
    if (parts.empty() || parts.size() != partWidths.size()) return lines;
    const std::vector<int> placed = flowLines(partWidths, rowWidth, separatorWidth);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // placed holds a line number per part, and a change starts a new line: 0, 0, 1 gives two
        // lines, the first with two parts and one separator.
        if (i == 0 || placed[i] != placed[i - 1]) {
            lines.push_back(parts[i]);
            continue;
        }
        lines.back() += kMeshCountSeparator;
        lines.back() += parts[i];
    }
    return lines;
}

} // namespace kavro_engine
