// The OBJ reader's triangulation of a face, step for step and in its own single-precision arithmetic,
// so that the triangles come out exactly as the reader made them.

#include "assets/obj_face_triangulation.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kavro_engine {
namespace {

// The sign is tested before the cast, so a negative index never reaches the unsigned comparison.
// Code here indexes positions only after this test has passed.
bool validCorner(int index, std::size_t positionCount)
{
    return index >= 0 && static_cast<std::size_t>(index) < positionCount;
}

float coordinate(const Vec3& p, std::size_t axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

// Whether (x, y) lies inside the triangle (xs, ys) by the crossing count of a ray towards +x.
bool insideByCrossings(const float* xs, const float* ys, float x, float y)
{
    bool inside = false;
    // j trails i by one corner, so the edges run 0-2, 1-0, 2-1.
    for (int i = 0, j = 2; i < 3; j = i++) {
        // The first half holds only when the edge's ends lie on different sides of y, so level
        // edges drop out and the division never meets equal heights. For (0,0), (4,0), (0,4) and
        // the point (1,1), edge 0-2 crosses at x = 0, not to the right, and edge 2-1 at x = 3,
        // which flips once: inside.
        if (((ys[i] > y) != (ys[j] > y)) && (x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i]))
            inside = !inside;
    }
    return inside;
}

void splitQuad(std::span<const int> corners, std::span<const Vec3> positions, std::vector<PolygonTriangle>& out)
{
    // All four corners are checked before anything is pushed, so a bad index gives no triangle
    // rather than half a quad.
    for (const int index : corners) {
        if (!validCorner(index, positions.size())) return;
    }
    const Vec3& p0 = positions[static_cast<std::size_t>(corners[0])];
    const Vec3& p1 = positions[static_cast<std::size_t>(corners[1])];
    const Vec3& p2 = positions[static_cast<std::size_t>(corners[2])];
    const Vec3& p3 = positions[static_cast<std::size_t>(corners[3])];
    const float e02x = p2.x - p0.x;
    const float e02y = p2.y - p0.y;
    const float e02z = p2.z - p0.z;
    const float e13x = p3.x - p1.x;
    const float e13y = p3.y - p1.y;
    const float e13z = p3.z - p1.z;
    const float squared02 = e02x * e02x + e02y * e02y + e02z * e02z;
    const float squared13 = e13x * e13x + e13y * e13y + e13z * e13z;
    // Equal diagonals take the else branch: a unit square measures 2 against 2 and is split along
    // 1-3.
    if (squared02 < squared13) {
        out.push_back({0, 1, 2});
        out.push_back({0, 2, 3});
    } else {
        out.push_back({0, 1, 3});
        out.push_back({1, 2, 3});
    }
}

// The two axes the reader works in: those of the plane most facing the first corner that bends.
void readerAxes(std::span<const int> corners, std::span<const Vec3> positions, std::size_t axes[2])
{
    // Axes y and z stand when no corner bends, and also when x dominates the cross product below.
    axes[0] = 1;
    axes[1] = 2;
    const std::size_t count = corners.size();
    for (std::size_t k = 0; k < count; ++k) {
        const int i0 = corners[k % count];
        const int i1 = corners[(k + 1) % count];
        const int i2 = corners[(k + 2) % count];
        if (!validCorner(i0, positions.size()) || !validCorner(i1, positions.size()) ||
            !validCorner(i2, positions.size()))
            continue;
        const Vec3& v0 = positions[static_cast<std::size_t>(i0)];
        const Vec3& v1 = positions[static_cast<std::size_t>(i1)];
        const Vec3& v2 = positions[static_cast<std::size_t>(i2)];
        const float e0x = v1.x - v0.x;
        const float e0y = v1.y - v0.y;
        const float e0z = v1.z - v0.z;
        const float e1x = v2.x - v1.x;
        const float e1y = v2.y - v1.y;
        const float e1z = v2.z - v1.z;
        const float cx = std::fabs(e0y * e1z - e0z * e1y);
        const float cy = std::fabs(e0z * e1x - e0x * e1z);
        const float cz = std::fabs(e0x * e1y - e0y * e1x);
        const float epsilon = std::numeric_limits<float>::epsilon();
        // The threshold is absolute, about 1.2e-7: a right corner with edges of 0.0001 gives 1e-8
        // and is passed over as straight.
        if (cx > epsilon || cy > epsilon || cz > epsilon) {
            // A face flat in z has only cz above zero and gets axes 0 and 1; a largest cy, or a
            // tie for the largest, gets 0 and 2.
            if (!(cx > cy && cx > cz)) {
                axes[0] = 0;
                if (cz > cx && cz > cy) axes[1] = 1;
            }
            return;
        }
    }
}

// Works on places in the face, not position indices, and cuts one ear per successful pass until
// three corners remain or the tries run out.
void clipReaderEars(std::span<const int> corners, std::span<const Vec3> positions, std::vector<PolygonTriangle>& out)
{
    std::size_t axes[2];
    readerAxes(corners, positions, axes);
    const auto planar = [&](uint32_t corner, float& x, float& y) {
        const int index = corners[corner];
        if (!validCorner(index, positions.size())) {
            x = 0.0f;
            y = 0.0f;
            return;
        }
        x = coordinate(positions[static_cast<std::size_t>(index)], axes[0]);
        y = coordinate(positions[static_cast<std::size_t>(index)], axes[1]);
    };

    std::vector<uint32_t> remaining(corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k)
        remaining[k] = static_cast<uint32_t>(k);
    std::size_t guess = 0;
    // Tries left before the reader gives up on a face that yields no ear.
    std::size_t triesLeft = corners.size();
    std::size_t previousCount = remaining.size();
    while (remaining.size() > 3 && triesLeft > 0) {
        const std::size_t count = remaining.size();
        // One subtraction is enough: between passes either guess grows by one or the count shrinks
        // by one, so guess is at most equal to count here.
        if (guess >= count) guess -= count;
        // A cut refills the tries without spending one. Five corners get five passes at first;
        // after a cut to four, up to five more.
        if (previousCount != count) {
            previousCount = count;
            triesLeft = count;
        } else {
            --triesLeft;
        }
        uint32_t ear[3];
        float xs[3];
        float ys[3];
        for (std::size_t k = 0; k < 3; ++k) {
            ear[k] = remaining[(guess + k) % count];
            planar(ear[k], xs[k], ys[k]);
        }
        const float e0x = xs[1] - xs[0];
        const float e0y = ys[1] - ys[0];
        const float e1x = xs[2] - xs[1];
        const float e1y = ys[2] - ys[1];
        const float cross = e0x * e1y - e0y * e1x;
        // Measured against the origin, not the face: the sign the reader compares the bend with.
        const float area = (xs[0] * ys[1] - ys[0] * xs[1]) * 0.5f;
        // Only a negative product rejects the corner; zero passes, so a straight corner can still
        // be cut.
        if (cross * area < 0.0f) {
            ++guess;
            continue;
        }
        bool overlap = false;
        for (std::size_t other = 3; other < count && !overlap; ++other) {
            const uint32_t corner = remaining[(guess + other) % count];
            // An invalid corner cannot block an ear, though as one of the ear's own corners it is
            // read at (0, 0).
            if (!validCorner(corners[corner], positions.size())) continue;
            float x = 0.0f;
            float y = 0.0f;
            planar(corner, x, y);
            overlap = insideByCrossings(xs, ys, x, y);
        }
        if (overlap) {
            ++guess;
            continue;
        }
        out.push_back({ear[0], ear[1], ear[2]});
        // Drops the ear's middle corner and leaves guess alone: from 0 1 2 3 4 with guess 0,
        // corner 1 goes and 0 2 3 is tried next.
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>((guess + 1) % count));
    }
    // When the tries ran out, more than three corners remain and they get no triangle.
    if (remaining.size() == 3) out.push_back({remaining[0], remaining[1], remaining[2]});
}

} // namespace

std::vector<PolygonTriangle> objReaderFaceTriangles(std::span<const int> vertexIndices, std::span<const Vec3> positions)
{
    std::vector<PolygonTriangle> triangles;
    // Also keeps the subtraction below from wrapping for faces of fewer than two corners.
    if (vertexIndices.size() < 4) return triangles;
    triangles.reserve(vertexIndices.size() - 2);
    if (vertexIndices.size() == 4)
        splitQuad(vertexIndices, positions, triangles);
    else
        clipReaderEars(vertexIndices, positions, triangles);
    return triangles;
}

} // namespace kavro_engine
