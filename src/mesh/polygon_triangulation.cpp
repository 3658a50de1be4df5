// Ear clipping over a face laid onto its own plane, with its reflex corners in a grid.

#include "mesh/polygon_triangulation.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace kavro_engine {
namespace {

// Ear tests, grid cells and grid entries looked at, per corner of the face (and a floor for small
// faces): past it the rest of the face is joined as a fan. An ordinary face, however concave, takes a
// few of each per corner; only a face built against the grid (its reflex corners heaped where its
// ears lie) comes near.
constexpr std::size_t kWorkPerCorner = 64;
constexpr std::size_t kWorkFloor = 4096;
// A reflex corner set in from its neighbours' line by less than this many units of single precision
// (at the size of the face) is taken for rounding: see dentFloor.
constexpr double kDentPrecisionUnits = 8.0;
// Below this sine of its angle a triangle counts as flat: it turns neither way.
constexpr double kFlatSine = 1e-6;

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Vector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

Vector difference(const Vec3& a, const Vec3& b)
{
    return {static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y, static_cast<double>(a.z) - b.z};
}

Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Twice the face's vector area: the sum of the cross products of its fan from the first corner,
// which for a flat face equals Newell's sum and is measured from a corner, not from the origin.
Vector newellNormal(std::span<const Vec3> corners)
{
    Vector normal;
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
        const Vector part = cross(difference(corners[i], corners[0]), difference(corners[i + 1], corners[0]));
        normal.x += part.x;
        normal.y += part.y;
        normal.z += part.z;
    }
    return normal;
}

// Positive when a, b, c turn left (counter-clockwise), zero when they lie on a line.
double orient(const Point& a, const Point& b, const Point& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool samePoint(const Point& a, const Point& b)
{
    return a.x == b.x && a.y == b.y;
}

// The corners laid onto the plane through the first corner across `normal`, turning counter-clockwise
// (the normal points at the viewer); false when the face has no plane (no area, or a coordinate that
// is not finite).
bool projectOntoPlane(std::span<const Vec3> corners, const Vector& normal, std::vector<Point>& points)
{
    const double length = std::sqrt(dot(normal, normal));
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    const Vector n{normal.x / length, normal.y / length, normal.z / length};
    // The axis least along the normal gives the best-conditioned first direction in the plane.
    const double ax = std::fabs(n.x);
    const double ay = std::fabs(n.y);
    const double az = std::fabs(n.z);
    const Vector axis = ax <= ay && ax <= az ? Vector{1, 0, 0} : (ay <= az ? Vector{0, 1, 0} : Vector{0, 0, 1});
    Vector u = cross(axis, n);
    const double uLength = std::sqrt(dot(u, u));
    u = {u.x / uLength, u.y / uLength, u.z / uLength};
    const Vector v = cross(n, u);
    points.resize(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vector p = difference(corners[i], corners[0]);
        points[i] = {dot(p, u), dot(p, v)};
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    }
    return true;
}

// The reflex corners in a uniform grid over their bounding box, about one corner per cell, as lists
// of corner numbers per cell. Corners are never added: a corner of a simple face that stops being
// reflex stays listed and is skipped.
struct ReflexGrid {
    Point low;
    Point high;
    double scaleX = 0.0;
    double scaleY = 0.0;
    int columns = 1;
    int rows = 1;
    std::vector<uint32_t> cellStart; // columns * rows + 1
    std::vector<uint32_t> entries;
};

int gridCell(double at, double low, double scale, int cells)
{
    const double cell = std::clamp((at - low) * scale, 0.0, static_cast<double>(cells - 1));
    return static_cast<int>(cell);
}

void buildReflexGrid(const std::vector<Point>& points, const std::vector<uint8_t>& reflex, std::size_t reflexCount,
                     ReflexGrid& grid)
{
    grid.low = {INFINITY, INFINITY};
    grid.high = {-INFINITY, -INFINITY};
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!reflex[i]) continue;
        grid.low = {std::min(grid.low.x, points[i].x), std::min(grid.low.y, points[i].y)};
        grid.high = {std::max(grid.high.x, points[i].x), std::max(grid.high.y, points[i].y)};
    }
    const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(reflexCount)))));
    grid.columns = side;
    grid.rows = side;
    const double width = grid.high.x - grid.low.x;
    const double height = grid.high.y - grid.low.y;
    grid.scaleX = width > 0.0 ? side / width : 0.0;
    grid.scaleY = height > 0.0 ? side / height : 0.0;
    const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    grid.cellStart.assign(cells + 1, 0);
    const auto cellOf = [&](const Point& p) {
        return static_cast<std::size_t>(gridCell(p.y, grid.low.y, grid.scaleY, grid.rows)) *
                   static_cast<std::size_t>(grid.columns) +
               static_cast<std::size_t>(gridCell(p.x, grid.low.x, grid.scaleX, grid.columns));
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (reflex[i]) ++grid.cellStart[cellOf(points[i]) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c)
        grid.cellStart[c + 1] += grid.cellStart[c];
    grid.entries.resize(reflexCount);
    std::vector<uint32_t> filled(grid.cellStart.begin(), grid.cellStart.end() - 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (reflex[i]) grid.entries[filled[cellOf(points[i])]++] = static_cast<uint32_t>(i);
    }
}

// The face as a ring of corners being cut down, ear by ear.
struct EarRing {
    std::vector<Point> points;
    std::vector<uint32_t> previous;
    std::vector<uint32_t> next;
    std::vector<uint8_t> reflex; // reflex when last looked at, and listed in the grid
    std::size_t reflexLeft = 0;
    // Reflex corners set in less than this from the line of their neighbours are not listed.
    double dentFloor = 0.0;
    ReflexGrid grid;
    std::size_t work = 0;
};

double cornerTurn(const EarRing& ring, uint32_t corner)
{
    return orient(ring.points[ring.previous[corner]], ring.points[corner], ring.points[ring.next[corner]]);
}

// Whether the corner b, between a and c, is an ear: it turns left (or not at all: cutting a flat corner
// leaves the face as it is) and no reflex corner lies in or on its triangle. Only a reflex corner can
// lie inside the triangle of a convex corner of a simple face without another one lying there too.
bool isEar(EarRing& ring, uint32_t a, uint32_t b, uint32_t c)
{
    ++ring.work;
    const Point& pa = ring.points[a];
    const Point& pb = ring.points[b];
    const Point& pc = ring.points[c];
    const double turn = orient(pa, pb, pc);
    if (turn < 0.0) return false;
    if (turn == 0.0 || ring.reflexLeft == 0) return true;
    const ReflexGrid& grid = ring.grid;
    const Point low{std::min({pa.x, pb.x, pc.x}), std::min({pa.y, pb.y, pc.y})};
    const Point high{std::max({pa.x, pb.x, pc.x}), std::max({pa.y, pb.y, pc.y})};
    if (high.x < grid.low.x || low.x > grid.high.x || high.y < grid.low.y || low.y > grid.high.y) return true;
    const int column0 = gridCell(low.x, grid.low.x, grid.scaleX, grid.columns);
    const int column1 = gridCell(high.x, grid.low.x, grid.scaleX, grid.columns);
    const int row0 = gridCell(low.y, grid.low.y, grid.scaleY, grid.rows);
    const int row1 = gridCell(high.y, grid.low.y, grid.scaleY, grid.rows);
    for (int row = row0; row <= row1; ++row) {
        for (int column = column0; column <= column1; ++column) {
            const std::size_t cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.columns) +
                                     static_cast<std::size_t>(column);
            ring.work += 1 + grid.cellStart[cell + 1] - grid.cellStart[cell];
            for (uint32_t e = grid.cellStart[cell]; e < grid.cellStart[cell + 1]; ++e) {
                const uint32_t p = grid.entries[e];
                if (!ring.reflex[p] || p == a || p == b || p == c) continue;
                const Point& q = ring.points[p];
                // A corner at the same place as one of the ear's (a face touching itself) is not inside.
                if (samePoint(q, pa) || samePoint(q, pb) || samePoint(q, pc)) continue;
                if (orient(pa, pb, q) >= 0.0 && orient(pb, pc, q) >= 0.0 && orient(pc, pa, q) >= 0.0) return false;
            }
        }
    }
    return true;
}

// How far in a reflex corner must be set from the line of its neighbours to be listed: a few units
// of the single precision the corners came in, at the size of the face. Corners of a smooth outline
// (a circle of tens of thousands of corners) zigzag by that much from rounding alone; a triangle that
// passes over such a corner leaves the face by no more than its coordinates' own precision.
double dentFloor(const std::vector<Point>& points)
{
    double extent = 0.0;
    for (const Point& p : points)
        extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    return kDentPrecisionUnits * static_cast<double>(std::numeric_limits<float>::epsilon()) * extent;
}

// Whether the corner is reflex and set in farther than the dent floor from the line of its neighbours.
bool isDent(const EarRing& ring, uint32_t corner)
{
    const Point& a = ring.points[ring.previous[corner]];
    const Point& c = ring.points[ring.next[corner]];
    const double turn = orient(a, ring.points[corner], c);
    if (turn >= 0.0) return false;
    const double span = std::hypot(c.x - a.x, c.y - a.y);
    return -turn > ring.dentFloor * span;
}

// Looks at a corner again after its neighbour was cut: a reflex corner may have turned convex.
void refreshReflex(EarRing& ring, uint32_t corner)
{
    if (ring.reflex[corner] && !isDent(ring, corner)) {
        ring.reflex[corner] = 0;
        --ring.reflexLeft;
    }
}

// Cuts the corner b off the ring as the triangle (its previous corner, b, its next corner).
void cutCorner(EarRing& ring, uint32_t b, std::vector<PolygonTriangle>& triangles)
{
    const uint32_t a = ring.previous[b];
    const uint32_t c = ring.next[b];
    triangles.push_back({a, b, c});
    ring.next[a] = c;
    ring.previous[c] = a;
    if (ring.reflex[b]) {
        ring.reflex[b] = 0;
        --ring.reflexLeft;
    }
    refreshReflex(ring, a);
    refreshReflex(ring, c);
}

// The ring from `first` on as a fan about `first`.
void fanRing(const EarRing& ring, uint32_t first, std::vector<PolygonTriangle>& triangles)
{
    for (uint32_t b = ring.next[first]; ring.next[b] != first; b = ring.next[b])
        triangles.push_back({first, b, ring.next[b]});
}

void fanCorners(std::size_t count, std::vector<PolygonTriangle>& triangles)
{
    for (uint32_t k = 1; k + 1 < count; ++k)
        triangles.push_back({0, k, k + 1});
}

void clipEars(EarRing& ring, PolygonTriangulation& result)
{
    const std::size_t count = ring.points.size();
    const std::size_t allowance = kWorkPerCorner * count + kWorkFloor;
    std::size_t left = count;
    uint32_t corner = 1;
    std::size_t missed = 0;
    while (left > 3) {
        if (ring.work > allowance) {
            result.earsOnly = false;
            fanRing(ring, ring.previous[corner], result.triangles);
            return;
        }
        const uint32_t next = ring.next[corner];
        if (isEar(ring, ring.previous[corner], corner, next)) {
            cutCorner(ring, corner, result.triangles);
            --left;
            // Going on past the next corner cuts the ring round by round, each round's triangles about
            // twice the size of the last: small triangles, each tested against few cells.
            corner = ring.next[next];
            missed = 0;
            continue;
        }
        corner = next;
        if (++missed < left) continue;
        // A whole round without an ear: the face crosses itself (or rounding folded it). The first
        // corner that turns left, else any, is cut, and the round starts again.
        result.earsOnly = false;
        uint32_t cut = corner;
        for (std::size_t k = 0; k < left; ++k, cut = ring.next[cut]) {
            ++ring.work;
            if (cornerTurn(ring, cut) >= 0.0) break;
        }
        corner = ring.next[cut];
        cutCorner(ring, cut, result.triangles);
        --left;
        missed = 0;
    }
    const uint32_t a = ring.previous[corner];
    result.triangles.push_back({a, corner, ring.next[corner]});
}

} // namespace

PolygonTriangulation triangulatePolygon(std::span<const Vec3> corners)
{
    PolygonTriangulation result;
    const std::size_t count = corners.size();
    if (count < 3) return result;
    result.triangles.reserve(count - 2);
    EarRing ring;
    if (!projectOntoPlane(corners, newellNormal(corners), ring.points)) {
        result.earsOnly = false;
        fanCorners(count, result.triangles);
        return result;
    }
    ring.previous.resize(count);
    ring.next.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        ring.previous[i] = static_cast<uint32_t>(i == 0 ? count - 1 : i - 1);
        ring.next[i] = static_cast<uint32_t>(i + 1 == count ? 0 : i + 1);
    }
    ring.reflex.resize(count);
    ring.dentFloor = dentFloor(ring.points);
    for (std::size_t i = 0; i < count; ++i) {
        ring.reflex[i] = isDent(ring, static_cast<uint32_t>(i)) ? 1 : 0;
        ring.reflexLeft += ring.reflex[i];
    }
    if (ring.reflexLeft > 0) buildReflexGrid(ring.points, ring.reflex, ring.reflexLeft, ring.grid);
    clipEars(ring, result);
    return result;
}

bool trianglesFollowPolygon(std::span<const Vec3> corners, std::span<const PolygonTriangle> triangles)
{
    if (corners.size() < 3) return triangles.empty();
    if (triangles.size() != corners.size() - 2) return false;
    const Vector normal = newellNormal(corners);
    for (const PolygonTriangle& triangle : triangles) {
        if (triangle[0] >= corners.size() || triangle[1] >= corners.size() || triangle[2] >= corners.size())
            return false;
        const Vector first = difference(corners[triangle[1]], corners[triangle[0]]);
        const Vector second = difference(corners[triangle[2]], corners[triangle[0]]);
        const Vector turn = cross(first, second);
        const double flat = kFlatSine * kFlatSine * dot(first, first) * dot(second, second);
        if (dot(turn, turn) <= flat) continue;
        if (!(dot(turn, normal) > 0.0)) return false;
    }
    return true;
}

} // namespace kavro_engine
