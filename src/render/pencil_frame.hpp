#pragma once

// The pencil's standard orientation from its calibration: three model-space points (Tip, Back and
// Up) give the rotation that turns the Back-to-Tip axis into +x and the up side into +y. The
// renderer places the pencil model with it; the editor's calibration block uses the same maths.

#include "document/pencil_calibration_records.hpp"
#include "document/rotation_math.hpp"
#include "document/value_types.hpp"

namespace kavro_engine {

struct PreviewMesh;

struct PencilFrame {
    Vec3 tip; // resolved model-space points
    Vec3 back;
    Vec3 up;
    Vec3 rotation;       // Euler radians
    float length = 0.0f; // |tip - back| with y scaled by ySign
    bool valid = false;
};

// The weighted position of a surface point on its triangle; false when the point is not valid,
// its triangle or vertices are out of range, or the weights cannot be normalised.
bool resolvePencilSurfacePoint(const PreviewMesh& mesh, const PencilSurfacePoint& surface, Vec3& position);
// The fixed position when set, else the surface point.
bool resolvePencilCalibrationPoint(const PreviewMesh& mesh, const PencilCalibrationPoint& point, Vec3& position);
// ySign is -1 for meshes whose y axis is flipped (glTF), else 1. An invalid frame keeps the points
// that resolved before the failure and leaves everything else zero.
PencilFrame computePencilFrame(const PreviewMesh& mesh, const PencilCalibration& calibration, float ySign);

// Unit quaternion of a rotation matrix given row by row (m[row][column]), branching on the largest
// of the trace and the diagonal terms (ties prefer the trace, then x, then y); the identity when
// the result has no length.
Quat quatFromRotationRows(const float (&m)[3][3]);

} // namespace kavro_engine
