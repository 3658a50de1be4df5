/*
 * Checks the helpers that turn polygon corners and triangle sides into unique mesh edges. The hash
 * set and the list builder are fed random vertex pairs beside a std::set, which decides whether a
 * pair is new, and their stored indices or edge lists are then compared in first-seen order.
 * Direction does not count when pairs are compared. The ring and fan walks are checked on small
 * fixed polygons, followed by the helper that adds an edge to a mesh through an EdgeSet.
 */
#include "mesh/mesh_edges.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

namespace kavro_engine {
namespace {

// The index offered is the current size of `first`, so a new pair's index equals its position
// there. A repeated pair is offered a later index, which must be ignored for the lookups at the
// end to hold.
TEST(EdgeSet, KeepsTheFirstIndexOfEachPairInEitherDirectionThroughGrowth)
{
    EdgeSet edges; // starts small: the pairs below grow it several times
    std::mt19937 random(7);
    // Both limits are included, so vertex 301 is not drawn and can stand for a missing pair below.
    // Equal ends can be drawn and count as a pair here.
    std::uniform_int_distribution<uint32_t> vertex(0, 300);
    std::vector<std::pair<uint32_t, uint32_t>> first;
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (uint32_t i = 0; i < 5000; ++i) {
        const uint32_t a = vertex(random);
        const uint32_t b = vertex(random);
        // minmax returns references, so it is given the named locals, which outlive their use in
        // this pass.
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

// The builder against a plain set on random sides: same edges, same order, from each starting point.
// Few vertices and a fan centre shared by most sides push chains past the limit onto the hash set.
TEST(EdgeListBuilder, AppendsEachSideOnceInFirstSeenOrderLikeAPlainSet)
{
    struct Case {
        uint32_t vertices;
        uint32_t base;
        std::size_t sides;
        bool fanCentre;
    };
    // With two vertices just one edge can exist, so at most one of the ten sides is appended. The
    // non-zero bases check the offset: with base 7, side (5, 2) is stored as {9, 12}.
    const Case cases[] = {{2, 0, 10, false}, {40, 0, 3000, false}, {5000, 7, 20000, false}, {400, 3, 6000, true}};
    std::mt19937 random(11);
    for (const Case& c : cases) {
        std::uniform_int_distribution<uint32_t> vertex(0, c.vertices - 1);
        std::vector<MeshEdge> edges = {{0, 1}, {1, 0}}; // listed before: not known to the builder
        std::vector<MeshEdge> expected = edges;
        EdgeListBuilder builder(edges, c.base, c.vertices, 0);
        std::set<std::pair<uint32_t, uint32_t>> seen;
        for (std::size_t i = 0; i < c.sides; ++i) {
            // In the fan case two sides out of three start at vertex 0, which gathers many edges
            // on one vertex.
            const uint32_t a = c.fanCentre && i % 3 != 0 ? 0 : vertex(random);
            const uint32_t b = vertex(random);
            const auto [low, high] = std::minmax(a, b);
            // A side with equal ends is refused before it reaches `seen`, unlike in the EdgeSet
            // test above.
            const bool isNew = a != b && seen.emplace(low, high).second;
            if (isNew) expected.push_back({c.base + low, c.base + high});
            ASSERT_EQ(builder.append(a, b), isNew) << c.vertices << ": " << a << "," << b;
        }
        EXPECT_EQ(edges, expected) << c.vertices;
    }
}

// Two corners give a ring of two opposite sides but no triangle, and one corner gives neither.
// Four corners give four sides, the last closing the ring, and two triangles that both start at
// the first corner.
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
    // The edge keeps the direction it was given, {2, 1}, while the reversed pair is still
    // recognised as known.
    EXPECT_TRUE(appendNewEdge(mesh, known, 2, 1));
    EXPECT_FALSE(appendNewEdge(mesh, known, 1, 2));
    EXPECT_EQ(mesh.edges, (std::vector<MeshEdge>{{2, 1}}));
}

} // namespace
} // namespace kavro_engine
