#pragma once

// Calibration of a mesh used as a 3-D pencil: the tip, a point at the back end and a point that
// marks the up direction, each a fixed model-space position or a point on the mesh surface.

#include "document/value_types.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace kavro_engine {

class JsonWriter;

struct PencilSurfacePoint {
    uint32_t triangle = 0;              // index of a triangle of the mesh
    Vec3 barycentric{1.0f, 0.0f, 0.0f}; // weights of the triangle's three corners
    bool valid = false;

    bool operator==(const PencilSurfacePoint&) const = default;
};

struct PencilCalibrationPoint {
    Vec3 position;              // model space
    bool positionValid = false; // the fixed position is set and wins over the surface point
    PencilSurfacePoint surface;

    bool operator==(const PencilCalibrationPoint&) const = default;
};

struct PencilCalibration {
    PencilCalibrationPoint tip;
    PencilCalibrationPoint back;
    PencilCalibrationPoint up;
    bool enabled = false; // the calibration is applied

    bool operator==(const PencilCalibration&) const = default;
};

// A point is set when it holds a fixed position or a valid surface point.
bool pencilCalibrationPointIsSet(const PencilCalibrationPoint& point);
// Complete: all three points are set (whether they resolve on a mesh is the mesh's question).
bool pencilCalibrationIsComplete(const PencilCalibration& calibration);
// Holds something worth storing: enabled, or any point set. An asset writes its calibration only then.
bool pencilCalibrationHasContent(const PencilCalibration& calibration);

void from_json(const nlohmann::json& json, PencilSurfacePoint& point);
void to_json(nlohmann::json& json, const PencilSurfacePoint& point);
void writeJson(JsonWriter& writer, const PencilSurfacePoint& point);
// Position form {"position", "valid"} or surface form {"triangle", "barycentric", "valid"}.
void from_json(const nlohmann::json& json, PencilCalibrationPoint& point);
void to_json(nlohmann::json& json, const PencilCalibrationPoint& point);
void writeJson(JsonWriter& writer, const PencilCalibrationPoint& point);
void from_json(const nlohmann::json& json, PencilCalibration& calibration);
void to_json(nlohmann::json& json, const PencilCalibration& calibration);
void writeJson(JsonWriter& writer, const PencilCalibration& calibration);

} // namespace kavro_engine
