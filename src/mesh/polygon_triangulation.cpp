// Ear clipping over a face laid onto its own plane, with its reflex corners in a grid.

#include "mesh/polygon_triangulation.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <set>

namespace kavro_engine {
namespace {

// Ear tests, grid cells and grid entries looked at, per corner of the face (and a floor for small
// faces): past it the rest of the face is cut by the sweep. An ordinary face, however concave, takes a
// few of each per corner; a face whose ears are few at a time (a spiral) or whose ears cross many
// cells (a comb's base over its teeth) comes near, and the sweep cuts it faster than more ears would.
constexpr std::size_t kWorkPerCorner = 16;
constexpr std::size_t kWorkFloor = 4096;
// A reflex corner set in from its neighbours' line by less than this many units of single precision
// (at the size of the face) is taken for rounding: see dentFloor.
constexpr double kDentPrecisionUnits = 8.0;
// Below this sine of its angle a triangle counts as flat: it turns neither way.
constexpr double kFlatSine = 1e-6;
// How far, as a share of the face's area, the triangles of a sweep may cover more or less than the
// face from rounding alone.
constexpr double kCoverTolerance = 1e-7;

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

// ---- Monotone pieces: the rest of a face that ear clipping could not cut within its allowance ----

// The sweep runs from the top down; corners at the same height from left to right, and corners at the
// same place by their number, so that every corner has its own place in the order.
struct SweepFace {
    std::vector<Point> points;   // the ring's corners, by their place in the ring
    std::vector<uint32_t> rank;  // place of each corner in the sweep, 0 at the top
    std::vector<uint32_t> pairs; // diagonals, as pairs of places in the ring
};

bool sweptBefore(const SweepFace& face, uint32_t a, uint32_t b)
{
    return face.rank[a] < face.rank[b];
}

// The sides crossing the sweep line, from left to right. A side is named by its upper corner i and
// runs down to corner i + 1: only sides with the face on their right (east) are kept. Two sides are
// compared at the upper corner of the later one, which lies between the other's ends in height.
struct SweepSideOrder {
    using is_transparent = void;
    const SweepFace* face = nullptr;

    uint32_t lower(uint32_t side) const { return side + 1 == face->points.size() ? 0 : side + 1; }
    // Positive when q lies east of the side, negative when west.
    double side(uint32_t s, const Point& q) const { return orient(face->points[s], face->points[lower(s)], q); }
    bool operator()(uint32_t a, uint32_t b) const
    {
        if (a == b) return false;
        if (!sweptBefore(*face, a, b)) {
            const double at = side(b, face->points[a]);
            return (at != 0.0 ? at : side(b, face->points[lower(a)])) < 0.0;
        }
        const double at = side(a, face->points[b]);
        return (at != 0.0 ? at : side(a, face->points[lower(b)])) > 0.0;
    }
    bool operator()(uint32_t s, const Point& q) const { return side(s, q) > 0.0; }
    bool operator()(const Point& q, uint32_t s) const { return side(s, q) < 0.0; }
};

enum class SweepCorner : uint8_t { Start, End, Split, Merge, DownLeftSide, UpRightSide };

// Splits the face into pieces monotone in height by diagonals from each split corner up and each
// merge corner down (the sweep of de Berg et al.); false when the ring turned out not to be simple.
bool monotoneDiagonals(SweepFace& face)
{
    const uint32_t count = static_cast<uint32_t>(face.points.size());
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const Point& p = face.points[a];
        const Point& q = face.points[b];
        if (p.y != q.y) return p.y > q.y;
        if (p.x != q.x) return p.x < q.x;
        return a < b;
    });
    face.rank.resize(count);
    for (uint32_t k = 0; k < count; ++k)
        face.rank[order[k]] = k;

    std::vector<SweepCorner> kind(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t before = i == 0 ? count - 1 : i - 1;
        const uint32_t after = i + 1 == count ? 0 : i + 1;
        const bool beforeBelow = sweptBefore(face, i, before);
        const bool afterBelow = sweptBefore(face, i, after);
        const bool convex = orient(face.points[before], face.points[i], face.points[after]) > 0.0;
        if (beforeBelow && afterBelow)
            kind[i] = convex ? SweepCorner::Start : SweepCorner::Split;
        else if (!beforeBelow && !afterBelow)
            kind[i] = convex ? SweepCorner::End : SweepCorner::Merge;
        else
            kind[i] = afterBelow ? SweepCorner::DownLeftSide : SweepCorner::UpRightSide;
    }

    using Sides = std::set<uint32_t, SweepSideOrder>;
    Sides sides(SweepSideOrder{&face});
    std::vector<Sides::iterator> listed(count, sides.end());
    std::vector<uint32_t> helper(count, 0);
    const auto addDiagonal = [&](uint32_t a, uint32_t b) {
        face.pairs.push_back(a);
        face.pairs.push_back(b);
    };
    const auto insertSide = [&](uint32_t i) {
        const auto [at, inserted] = sides.insert(i);
        if (!inserted) return false;
        listed[i] = at;
        helper[i] = i;
        return true;
    };
    // Closes the side that ends at corner i (the one from the corner before it), joining i to the
    // side's helper when that is a merge corner.
    const auto closeSideAbove = [&](uint32_t i) {
        const uint32_t side = i == 0 ? count - 1 : i - 1;
        if (listed[side] == sides.end()) return false;
        if (kind[helper[side]] == SweepCorner::Merge) addDiagonal(i, helper[side]);
        sides.erase(listed[side]);
        listed[side] = sides.end();
        return true;
    };
    // The side directly west of corner i; null when there is none (the ring is not simple).
    const auto sideWest = [&](uint32_t i) -> const uint32_t* {
        auto at = sides.lower_bound(face.points[i]);
        if (at == sides.begin()) return nullptr;
        return &*std::prev(at);
    };
    for (const uint32_t i : order) {
        switch (kind[i]) {
        case SweepCorner::Start:
            if (!insertSide(i)) return false;
            break;
        case SweepCorner::End:
            if (!closeSideAbove(i)) return false;
            break;
        case SweepCorner::Split: {
            const uint32_t* west = sideWest(i);
            if (!west) return false;
            addDiagonal(i, helper[*west]);
            helper[*west] = i;
            if (!insertSide(i)) return false;
            break;
        }
        case SweepCorner::Merge: {
            if (!closeSideAbove(i)) return false;
            const uint32_t* west = sideWest(i);
            if (!west) return false;
            if (kind[helper[*west]] == SweepCorner::Merge) addDiagonal(i, helper[*west]);
            helper[*west] = i;
            break;
        }
        case SweepCorner::DownLeftSide:
            if (!closeSideAbove(i) || !insertSide(i)) return false;
            break;
        case SweepCorner::UpRightSide: {
            const uint32_t* west = sideWest(i);
            if (!west) return false;
            if (kind[helper[*west]] == SweepCorner::Merge) addDiagonal(i, helper[*west]);
            helper[*west] = i;
            break;
        }
        }
    }
    return sides.empty();
}

// A direction's place in one turn about its origin, increasing counter-clockwise from +x, without
// trigonometry: 0 .. 4 along the four sides of a diamond.
double turnKey(double x, double y)
{
    const double size = std::fabs(x) + std::fabs(y);
    if (!(size > 0.0)) return 0.0;
    const double along = y / size;
    return x >= 0.0 ? (y >= 0.0 ? along : 4.0 + along) : 2.0 - along;
}

// The pieces the diagonals cut the face into, each as its corners in the face's turning order
// (counter-clockwise), one after the other in `corners`, with `starts` giving where each begins.
bool monotonePieces(const SweepFace& face, std::vector<uint32_t>& corners, std::vector<uint32_t>& starts)
{
    const uint32_t count = static_cast<uint32_t>(face.points.size());
    // Every corner's neighbours (the corners before and after it, and its diagonals) sorted
    // counter-clockwise about it.
    std::vector<uint32_t> first(count + 1, 2);
    first[count] = 0;
    for (const uint32_t corner : face.pairs)
        ++first[corner];
    uint32_t total = 0;
    for (uint32_t i = 0; i <= count; ++i) {
        const uint32_t degree = i < count ? first[i] : 0;
        first[i] = total;
        total += degree;
    }
    struct Neighbour {
        double key = 0.0;
        uint32_t corner = 0;
        bool inside = false; // the face lies on the left of the way from the corner to this one
    };
    std::vector<Neighbour> around(total);
    std::vector<uint32_t> filled(first.begin(), first.end() - 1);
    const auto add = [&](uint32_t from, uint32_t to, bool inside) {
        const Point& a = face.points[from];
        const Point& b = face.points[to];
        around[filled[from]++] = {turnKey(b.x - a.x, b.y - a.y), to, inside};
    };
    for (uint32_t i = 0; i < count; ++i) {
        add(i, i + 1 == count ? 0 : i + 1, true);
        add(i, i == 0 ? count - 1 : i - 1, false);
    }
    for (std::size_t k = 0; k + 1 < face.pairs.size(); k += 2) {
        add(face.pairs[k], face.pairs[k + 1], true);
        add(face.pairs[k + 1], face.pairs[k], true);
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::sort(around.begin() + first[i], around.begin() + first[i + 1], [](const Neighbour& a, const Neighbour& b) {
            return a.key < b.key || (a.key == b.key && a.corner < b.corner);
        });
    }
    // Where the way to each neighbour is listed about the other end: found by the neighbour's number.
    std::vector<uint32_t> byCorner(total);
    for (uint32_t k = 0; k < total; ++k)
        byCorner[k] = k;
    for (uint32_t i = 0; i < count; ++i) {
        std::sort(byCorner.begin() + first[i], byCorner.begin() + first[i + 1],
                  [&](uint32_t a, uint32_t b) { return around[a].corner < around[b].corner; });
    }
    const auto slotOf = [&](uint32_t at, uint32_t neighbour) -> int64_t {
        const auto begin = byCorner.begin() + first[at];
        const auto end = byCorner.begin() + first[at + 1];
        const auto found = std::lower_bound(
            begin, end, neighbour, [&](uint32_t slot, uint32_t corner) { return around[slot].corner < corner; });
        if (found == end || around[*found].corner != neighbour) return -1;
        return *found;
    };
    std::vector<uint8_t> walked(total, 0);
    std::vector<uint32_t> origin(total);
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t k = first[i]; k < first[i + 1]; ++k)
            origin[k] = i;
    }
    for (uint32_t start = 0; start < total; ++start) {
        if (!around[start].inside || walked[start]) continue;
        starts.push_back(static_cast<uint32_t>(corners.size()));
        uint32_t slot = start;
        do {
            if (walked[slot] || !around[slot].inside) return false;
            walked[slot] = 1;
            const uint32_t from = origin[slot];
            const uint32_t at = around[slot].corner;
            corners.push_back(from);
            // About `at`, the next way round the piece is the neighbour just clockwise of the one we
            // came from: the sharpest turn to the left.
            const int64_t back = slotOf(at, from);
            if (back < 0) return false;
            slot = static_cast<uint32_t>(back) == first[at] ? first[at + 1] - 1 : static_cast<uint32_t>(back) - 1;
        } while (slot != start);
    }
    starts.push_back(static_cast<uint32_t>(corners.size()));
    return true;
}

// Cuts one piece monotone in height into triangles with a stack of the corners not yet cut off (de
// Berg et al.), each triangle in the face's turning order; false when the piece is not monotone.
bool cutMonotonePiece(const SweepFace& face, std::span<const uint32_t> piece, std::vector<PolygonTriangle>& out)
{
    const std::size_t size = piece.size();
    if (size < 3) return false;
    std::size_t top = 0;
    std::size_t bottom = 0;
    for (std::size_t k = 1; k < size; ++k) {
        if (sweptBefore(face, piece[k], piece[top])) top = k;
        if (sweptBefore(face, piece[bottom], piece[k])) bottom = k;
    }
    // Counter-clockwise from the top the corners run down the west side, then up the east side.
    struct Sorted {
        uint32_t corner;
        bool west;
    };
    std::vector<Sorted> sorted;
    sorted.reserve(size);
    sorted.push_back({piece[top], true});
    std::size_t west = (top + 1) % size;
    std::size_t east = (top + size - 1) % size;
    while (west != bottom || east != bottom) {
        const bool takeWest = east == bottom || (west != bottom && sweptBefore(face, piece[west], piece[east]));
        if (takeWest) {
            sorted.push_back({piece[west], true});
            west = (west + 1) % size;
        } else {
            sorted.push_back({piece[east], false});
            east = (east + size - 1) % size;
        }
        if (sorted.size() > size) return false;
    }
    sorted.push_back({piece[bottom], !sorted.back().west});
    if (sorted.size() != size) return false;
    for (std::size_t k = 1; k < size; ++k) {
        if (!sweptBefore(face, sorted[k - 1].corner, sorted[k].corner)) return false;
    }

    const auto at = [&](uint32_t corner) -> const Point& { return face.points[corner]; };
    // The triangle of corner u with the stack's neighbours a (higher) and b (lower) on the other side.
    const auto across = [&](const Sorted& u, const Sorted& a, const Sorted& b) {
        if (u.west)
            out.push_back({u.corner, b.corner, a.corner});
        else
            out.push_back({u.corner, a.corner, b.corner});
    };
    std::vector<Sorted> stack = {sorted[0], sorted[1]};
    for (std::size_t j = 2; j + 1 < size; ++j) {
        const Sorted& u = sorted[j];
        if (u.west != stack.back().west) {
            for (std::size_t k = 0; k + 1 < stack.size(); ++k)
                across(u, stack[k], stack[k + 1]);
            const Sorted previous = stack.back();
            stack.assign({previous, u});
            continue;
        }
        Sorted last = stack.back();
        stack.pop_back();
        while (!stack.empty()) {
            const Sorted& t = stack.back();
            const bool inside = u.west ? orient(at(t.corner), at(last.corner), at(u.corner)) > 0.0
                                       : orient(at(u.corner), at(last.corner), at(t.corner)) > 0.0;
            if (!inside) break;
            if (u.west)
                out.push_back({t.corner, last.corner, u.corner});
            else
                out.push_back({u.corner, last.corner, t.corner});
            last = t;
            stack.pop_back();
        }
        stack.push_back(last);
        stack.push_back(u);
    }
    const Sorted& u = sorted[size - 1];
    for (std::size_t k = 0; k + 1 < stack.size(); ++k)
        across(u, stack[k], stack[k + 1]);
    return true;
}

// Whether the triangles cover the face once: as many as a cut face has, none turning against it
// beyond rounding, and their areas adding up to the face's.
bool trianglesCoverFace(const SweepFace& face, std::span<const PolygonTriangle> triangles)
{
    const std::size_t count = face.points.size();
    if (triangles.size() != count - 2) return false;
    double faceArea = 0.0;
    for (std::size_t i = 1; i + 1 < count; ++i)
        faceArea += orient(face.points[0], face.points[i], face.points[i + 1]);
    double covered = 0.0;
    for (const PolygonTriangle& t : triangles) {
        const Point& a = face.points[t[0]];
        const Point& b = face.points[t[1]];
        const Point& c = face.points[t[2]];
        const double turn = orient(a, b, c);
        const double squaredSides = ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)) *
                                    ((c.x - a.x) * (c.x - a.x) + (c.y - a.y) * (c.y - a.y));
        if (turn < 0.0 && turn * turn > kFlatSine * kFlatSine * squaredSides) return false;
        covered += std::fabs(turn);
    }
    return std::fabs(covered - faceArea) <= kCoverTolerance * std::fabs(faceArea);
}

// Cuts the ring from `first` on into monotone pieces and those into triangles; false, adding nothing,
// when the ring does not hold a simple face. A corner at the same place as the next one is cut off
// first as a flat triangle: a side of no length has no side of the sweep line.
bool cutRingByPieces(const EarRing& ring, uint32_t first, std::vector<PolygonTriangle>& triangles)
{
    const auto repeats = [&](uint32_t c) { return samePoint(ring.points[c], ring.points[ring.next[c]]); };
    uint32_t start = first;
    std::size_t looked = 0;
    while (repeats(start)) {
        start = ring.next[start];
        if (++looked > ring.points.size()) return false;
    }
    std::vector<uint32_t> ringCorners;
    std::vector<PolygonTriangle> flat;
    uint32_t corner = start;
    do {
        if (repeats(corner))
            flat.push_back({ringCorners.back(), corner, ring.next[corner]});
        else
            ringCorners.push_back(corner);
        corner = ring.next[corner];
    } while (corner != start && ringCorners.size() + flat.size() <= ring.points.size());
    if (ringCorners.size() < 3) return false;
    SweepFace face;
    face.points.reserve(ringCorners.size());
    for (const uint32_t c : ringCorners)
        face.points.push_back(ring.points[c]);
    if (!monotoneDiagonals(face)) return false;
    std::vector<uint32_t> pieceCorners;
    std::vector<uint32_t> starts;
    if (!monotonePieces(face, pieceCorners, starts)) return false;
    std::vector<PolygonTriangle> cut;
    cut.reserve(face.points.size());
    for (std::size_t p = 0; p + 1 < starts.size(); ++p) {
        const std::span<const uint32_t> piece(pieceCorners.data() + starts[p], starts[p + 1] - starts[p]);
        if (!cutMonotonePiece(face, piece, cut)) return false;
    }
    if (!trianglesCoverFace(face, cut)) return false;
    triangles.insert(triangles.end(), flat.begin(), flat.end());
    for (const PolygonTriangle& t : cut)
        triangles.push_back({ringCorners[t[0]], ringCorners[t[1]], ringCorners[t[2]]});
    return true;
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
            // Ears are found too slowly here (a spiral has ears only at its two ends, a comb's base
            // crosses every cell of the grid): the rest is cut by a sweep in time n log n.
            if (cutRingByPieces(ring, ring.previous[corner], result.triangles)) return;
            result.insideFace = false;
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
        result.insideFace = false;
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
        result.insideFace = false;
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
