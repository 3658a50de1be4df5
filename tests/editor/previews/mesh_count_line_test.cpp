// The counts line of a mesh preview's info block on the width it has.

#include "editor/previews/mesh_count_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro_engine {
namespace {

TEST(MeshCountLine, PartsKeepTheirTextAndFlowOntoLinesWhereTheWidthAsks)
{
    const std::vector<std::string> parts = meshCountParts(1250, 10050, 999);
    ASSERT_EQ(parts, (std::vector<std::string>{"Vertices: 1.2k", "Edges: 10.1k", "Triangles: 999"}));
    // Part widths 100, 80 and 90; the separator 30. All three need 100 + 30 + 80 + 30 + 90 = 330.
    const std::vector<float> widths{100.0f, 80.0f, 90.0f};
    struct Case {
        float rowWidth;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {330.0f, {"Vertices: 1.2k  |  Edges: 10.1k  |  Triangles: 999"}},
        {329.0f, {"Vertices: 1.2k  |  Edges: 10.1k", "Triangles: 999"}},
        {210.0f, {"Vertices: 1.2k  |  Edges: 10.1k", "Triangles: 999"}},
        // Edges and Triangles need 80 + 30 + 90 = 200.
        {209.0f, {"Vertices: 1.2k", "Edges: 10.1k  |  Triangles: 999"}},
        {199.0f, {"Vertices: 1.2k", "Edges: 10.1k", "Triangles: 999"}},
        // Narrower than a part: each has a line of its own (where the GUI wraps it at its spaces).
        {50.0f, {"Vertices: 1.2k", "Edges: 10.1k", "Triangles: 999"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flowMeshCountLine(parts, widths, 30.0f, c.rowWidth), c.lines) << c.rowWidth;
}

TEST(MeshCountLine, MismatchedWidthsGiveNoLines)
{
    const std::vector<std::string> parts = meshCountParts(1, 2, 3);
    const std::vector<float> widths{10.0f};
    EXPECT_TRUE(flowMeshCountLine(parts, widths, 5.0f, 100.0f).empty());
}

} // namespace
} // namespace kavro_engine
