#include "mesh/polygon_triangulation.hpp"
#include "support/polygon_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

// Signed area of a triangle of points in the z = 0 plane.
double signedArea(const Vec3& a, const Vec3& b, const Vec3& c)
{
    return 0.5 * ((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                  (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x));
}

double polygonArea(const std::vector<Vec3>& corners)
{
    double area = 0.0;
    for (std::size_t i = 1; i + 1 < corners.size(); ++i)
        area += signedArea(corners[0], corners[i], corners[i + 1]);
    return area;
}

// Whether p lies strictly inside the polygon (crossing count; never on its boundary in these tests).
bool insidePolygon(const std::vector<Vec3>& corners, double x, double y)
{
    bool inside = false;
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const double xi = corners[i].x, yi = corners[i].y, xj = corners[j].x, yj = corners[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

std::vector<Vec3> regularPolygon(std::size_t corners, double radius)
{
    std::vector<Vec3> points;
    for (std::size_t i = 0; i < corners; ++i) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(corners);
        points.push_back(
            {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)), 0});
    }
    return points;
}

// Tips at radius 1 and notches at radius 0.4, turning counter-clockwise.
std::vector<Vec3> star(std::size_t corners)
{
    std::vector<Vec3> points;
    for (std::size_t i = 0; i < corners; ++i) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(corners);
        const double radius = i % 2 == 0 ? 1.0 : 0.4;
        points.push_back(
            {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)), 0});
    }
    return points;
}

// Every triangle turns as the face does, lies inside it (its centroid), and the areas add up to the
// face's: the triangles cover the face once.
void expectCutsTheFace(const std::vector<Vec3>& corners, const PolygonTriangulation& cut, const std::string& name)
{
    ASSERT_EQ(cut.triangles.size(), corners.size() - 2) << name;
    EXPECT_TRUE(cut.insideFace) << name;
    double total = 0.0;
    const double faceArea = polygonArea(corners);
    for (const PolygonTriangle& t : cut.triangles) {
        ASSERT_LT(t[0], corners.size());
        ASSERT_LT(t[1], corners.size());
        ASSERT_LT(t[2], corners.size());
        const Vec3& a = corners[t[0]];
        const Vec3& b = corners[t[1]];
        const Vec3& c = corners[t[2]];
        const double area = signedArea(a, b, c);
        EXPECT_GE(area * faceArea, 0.0) << name;
        total += std::fabs(area);
        // The centroid test walks the whole face: for the smaller faces only.
        if (std::fabs(area) < 1e-9 || corners.size() > 2'000) continue;
        EXPECT_TRUE(insidePolygon(corners, (a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0)) << name;
    }
    EXPECT_NEAR(total, std::fabs(faceArea), 1e-6 * std::fabs(faceArea) + 1e-9) << name;
    EXPECT_TRUE(trianglesFollowPolygon(corners, cut.triangles)) << name;
}

TEST(PolygonTriangulation, CutsFacesOfAnyShapeInsideThemselves)
{
    std::vector<Vec3> clockwiseStar = star(1000);
    std::reverse(clockwiseStar.begin(), clockwiseStar.end());
    // A comb of twenty teeth: reflex corners in a row under the ears of the tips.
    std::vector<Vec3> comb = {{0, 0, 0}, {40, 0, 0}};
    for (int tooth = 19; tooth >= 0; --tooth) {
        const float x = 2.0f * static_cast<float>(tooth);
        comb.push_back({x + 2, 3, 0});
        comb.push_back({x + 1.5f, 10, 0});
        comb.push_back({x + 0.5f, 3.5f, 0});
    }
    comb.push_back({0, 3, 0});
    const struct {
        const char* name;
        std::vector<Vec3> corners;
    } cases[] = {
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        // An L with a corner halfway along a side.
        {"l-shape", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}},
        {"star", star(1000)},
        {"clockwise star", clockwiseStar},
        {"comb", comb},
        {"circle", regularPolygon(60'000, 1.0)},
        // Faces the ears alone cut too slowly, cut by the sweep once the work allowance runs out.
        {"spiral band", test::spiralBand(1'000, 5.0)},
        {"long comb", test::pointedComb(1'333)},
    };
    for (const auto& c : cases)
        expectCutsTheFace(c.corners, triangulatePolygon(c.corners), c.name);
}

// A face in any plane is laid onto its own: a star tilted out of every axis plane, a face whose
// corners repeat or run straight on, and faces with no plane at all still end, with corners - 2
// triangles of their own corners.
TEST(PolygonTriangulation, TiltedRepeatedAndFlatFacesEnd)
{
    std::vector<Vec3> tilted = star(200);
    for (Vec3& p : tilted)
        p = {p.x, 0.6f * p.y + 5.0f, 0.8f * p.y - 3.0f};
    const PolygonTriangulation tiltedCut = triangulatePolygon(tilted);
    ASSERT_EQ(tiltedCut.triangles.size(), 198u);
    EXPECT_TRUE(tiltedCut.insideFace);
    EXPECT_TRUE(trianglesFollowPolygon(tilted, tiltedCut.triangles));

    const std::vector<Vec3> repeated = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0},
                                        {1, 1, 0}, {0, 2, 0}, {0, 2, 0}, {0, 1, 0}};
    expectCutsTheFace(repeated, triangulatePolygon(repeated), "repeated");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<Vec3> corners;
    } flat[] = {
        {"line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 0}}},
        {"point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
        {"not finite", {{0, 0, 0}, {1, 0, 0}, {nan, 1, 0}, {0, 1, 0}}},
    };
    for (const auto& c : flat) {
        const PolygonTriangulation cut = triangulatePolygon(c.corners);
        EXPECT_EQ(cut.triangles.size(), c.corners.size() - 2) << c.name;
        EXPECT_FALSE(cut.insideFace) << c.name;
    }

    // A face that crosses itself (a bow tie, and a star drawn in one stroke) ends with its triangles.
    std::vector<Vec3> pentagram;
    for (int i = 0; i < 5; ++i) {
        const double angle = 2.0 * std::numbers::pi * (2 * i % 5) / 5.0;
        pentagram.push_back({static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0});
    }
    for (const std::vector<Vec3>& crossing :
         {std::vector<Vec3>{{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, pentagram}) {
        EXPECT_EQ(triangulatePolygon(crossing).triangles.size(), crossing.size() - 2);
    }
    EXPECT_TRUE(triangulatePolygon(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}}).triangles.empty());
}

TEST(PolygonTriangulation, TrianglesThatTurnAgainstTheFaceDoNotFollowIt)
{
    // A dart: split along its outer diagonal, one triangle turns the other way.
    const std::vector<Vec3> dart = {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}};
    EXPECT_FALSE(trianglesFollowPolygon(dart, std::vector<PolygonTriangle>{{0, 1, 2}, {0, 2, 3}}));
    EXPECT_TRUE(trianglesFollowPolygon(dart, std::vector<PolygonTriangle>{{0, 1, 3}, {1, 2, 3}}));
    // Too few triangles leave part of the face uncovered.
    EXPECT_FALSE(trianglesFollowPolygon(dart, std::vector<PolygonTriangle>{{0, 1, 3}}));
}

} // namespace
} // namespace kavro_engine
