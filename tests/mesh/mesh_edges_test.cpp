#include "mesh/mesh_edges.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

namespace kavro_engine {
namespace {

TEST(EdgeSet, KeepsTheFirstIndexOfEachPairInEitherDirectionThroughGrowth)
{
    EdgeSet edges; // starts small: the pairs below grow it several times
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> vertex(0, 300);
    std::vector<std::pair<uint32_t, uint32_t>> first;
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (uint32_t i = 0; i < 5000; ++i) {
        const uint32_t a = vertex(random);
        const uint32_t b = vertex(random);
        const auto pair = std::minmax(a, b);
        const bool isNew = seen.insert(pair).second;
        EXPECT_EQ(edges.insert(a, b, static_cast<uint32_t>(first.size())), isNew) << a << "," << b;
        if (isNew) first.emplace_back(a, b);
    }
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(edges.find(first[i].first, first[i].second), static_cast<int32_t>(i));
        EXPECT_EQ(edges.find(first[i].second, first[i].first), static_cast<int32_t>(i));
    }
    EXPECT_EQ(edges.find(301, 0), -1);
    EXPECT_EQ(edgeKey(3, 9), edgeKey(9, 3));
    EXPECT_NE(edgeKey(3, 9), edgeKey(3, 10));
}

TEST(MeshEdges, RingsAndFansWalkTheCornersInOrder)
{
    struct Case {
        std::vector<uint32_t> corners;
        std::vector<MeshEdge> sides;
        std::vector<MeshTriangle> fan;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{4}, {}, {}},
        {{4, 5}, {{4, 5}, {5, 4}}, {}},
        {{1, 2, 3, 4}, {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, {{1, 2, 3}, {1, 3, 4}}},
    };
    for (const Case& c : cases) {
        std::vector<MeshEdge> sides;
        std::vector<MeshTriangle> fan;
        forEachRingSide(c.corners, [&](uint32_t a, uint32_t b) { sides.push_back({a, b}); });
        forEachFanTriangle(c.corners, [&](uint32_t a, uint32_t b, uint32_t d) { fan.push_back({a, b, d}); });
        EXPECT_EQ(sides, c.sides) << c.corners.size();
        EXPECT_EQ(fan, c.fan) << c.corners.size();
    }

    PreviewMesh mesh;
    EdgeSet known;
    EXPECT_TRUE(appendNewEdge(mesh, known, 2, 1));
    EXPECT_FALSE(appendNewEdge(mesh, known, 1, 2));
    EXPECT_EQ(mesh.edges, (std::vector<MeshEdge>{{2, 1}}));
}

} // namespace
} // namespace kavro_engine
