// Pencil calibration points resolved on a mesh, and the frame they span.

#include "render/pencil_frame.hpp"

#include "mesh/preview_mesh.hpp"

#include <cmath>

namespace kavro_engine {
namespace {

// Turns three calibration points into an orthonormal frame and that into Euler angles. Once all
// three points are resolved on the mesh, tip minus back gives the axis, the up point gives a
// direction perpendicular to it, and cross products complete the set. The three directions become
// matrix rows, then a quaternion, then angles. A step that fails returns early with the valid flag
// still false, so test that flag before using the rotation.
Vec3 sub(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 scaled(const Vec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
float dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float norm(const Vec3& a)
{
    return std::sqrt(dot(a, a));
}
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

bool resolvePencilSurfacePoint(const PreviewMesh& mesh, const PencilSurfacePoint& surface, Vec3& position)
{
    if (!surface.valid || surface.triangle >= mesh.triangles.size()) return false;
    const MeshTriangle& triangle = mesh.triangles[surface.triangle];
    for (const uint32_t index : triangle)
        if (index >= mesh.vertices.size()) return false;
    const Vec3& w = surface.barycentric;
    const float sum = w.x + w.y + w.z;
    // The weights need not add up to 1: (2, 1, 1) is divided by 4 and acts as (0.5, 0.25, 0.25). A
    // sum near zero or not finite cannot be divided out.
    if (!std::isfinite(sum) || std::abs(sum) < 1e-7f) return false;
    const Vec3& p0 = mesh.vertices[triangle[0]];
    const Vec3& p1 = mesh.vertices[triangle[1]];
    const Vec3& p2 = mesh.vertices[triangle[2]];
    position = {(w.x * p0.x + w.y * p1.x + w.z * p2.x) / sum, (w.x * p0.y + w.y * p1.y + w.z * p2.y) / sum,
                (w.x * p0.z + w.y * p1.z + w.z * p2.z) / sum};
    return true;
}

bool resolvePencilCalibrationPoint(const PreviewMesh& mesh, const PencilCalibrationPoint& point, Vec3& position)
{
    if (point.positionValid) {
        position = point.position;
        return true;
    }
    return resolvePencilSurfacePoint(mesh, point.surface, position);
}

// In each branch s is four times the component taken as 0.25 * s, and picking the largest term
// keeps s away from zero. A quarter turn about z has the rows (0, -1, 0), (1, 0, 0), (0, 0, 1):
// the trace is 1, s is 2.828, and z and w both come out as 0.707.
Quat quatFromRotationRows(const float (&m)[3][3])
{
    const float trace = m[0][0] + m[1][1] + m[2][2];
    Quat q;
    if (trace >= m[0][0] && trace >= m[1][1] && trace >= m[2][2]) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s};
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q = {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] >= m[2][2]) {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q = {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s};
    }
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The negated comparison also catches NaN.
    if (!(length > 0.0f) || !std::isfinite(length)) return Quat{};
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

PencilFrame computePencilFrame(const PreviewMesh& mesh, const PencilCalibration& calibration, float ySign)
{
    PencilFrame frame;
    if (!pencilCalibrationIsComplete(calibration)) return frame;
    if (!resolvePencilCalibrationPoint(mesh, calibration.tip, frame.tip)) return frame;
    if (!resolvePencilCalibrationPoint(mesh, calibration.back, frame.back)) return frame;
    if (!resolvePencilCalibrationPoint(mesh, calibration.up, frame.up)) return frame;

    // Only these local copies are flipped; the points in the frame stay in model space.
    const Vec3 tip{frame.tip.x, frame.tip.y * ySign, frame.tip.z};
    const Vec3 back{frame.back.x, frame.back.y * ySign, frame.back.z};
    const Vec3 up{frame.up.x, frame.up.y * ySign, frame.up.z};

    const Vec3 d = sub(tip, back);
    frame.length = norm(d);
    if (frame.length < 1e-5f) return frame;
    const Vec3 axis = scaled(d, 1.0f / frame.length);

    const Vec3 w = sub(up, back);
    // Removes the part of w along the axis: with axis (1, 0, 0), w = (3, 2, 0) leaves (0, 2, 0).
    Vec3 upward = sub(w, scaled(axis, dot(w, axis)));
    const float upwardLength = norm(upward);
    // The limit grows with the pencil's length, so the test does not depend on the model's units.
    // At length 10 an up point closer than 0.001 to the axis line is refused.
    if (upwardLength < frame.length * 1e-4f) return frame;
    upward = scaled(upward, 1.0f / upwardLength);

    Vec3 side = cross(axis, upward);
    const float sideLength = norm(side);
    if (sideLength < 1e-5f) return frame;
    side = scaled(side, 1.0f / sideLength);
    Vec3 upright = cross(side, axis);
    upright = scaled(upright, 1.0f / norm(upright));

    // With the directions as rows, the matrix maps axis to +x, upright to +y and side to +z.
    const float rows[3][3] = {{axis.x, axis.y, axis.z}, {upright.x, upright.y, upright.z}, {side.x, side.y, side.z}};
    frame.rotation = eulerFromQuat(quatFromRotationRows(rows), Vec3{});
    frame.valid = true;
    return frame;
}

} // namespace kavro_engine
