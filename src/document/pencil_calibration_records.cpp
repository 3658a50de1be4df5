// Readers and writers of pencil calibrations. A calibration point is stored in one of two shapes: a fixed position, or
// a triangle with barycentric weights; "valid" flags whichever shape it is.

#include "document/pencil_calibration_records.hpp"

#include "document/json_rules.hpp"
#include "document/json_writer.hpp"

namespace kavro_engine {

bool pencilCalibrationPointIsSet(const PencilCalibrationPoint& point)
{
    return point.positionValid || point.surface.valid;
}

bool pencilCalibrationIsComplete(const PencilCalibration& calibration)
{
    return pencilCalibrationPointIsSet(calibration.tip) && pencilCalibrationPointIsSet(calibration.back) &&
           pencilCalibrationPointIsSet(calibration.up);
}

bool pencilCalibrationHasContent(const PencilCalibration& calibration)
{
    return calibration.enabled || pencilCalibrationPointIsSet(calibration.tip) ||
           pencilCalibrationPointIsSet(calibration.back) || pencilCalibrationPointIsSet(calibration.up);
}

namespace {

// A negative triangle index names no triangle; the point then has no location, so it reads as an invalid surface point
// rather than failing the whole project or wrapping to a huge index.
bool readTriangleIndex(const nlohmann::json& json, uint32_t& triangle)
{
    requireJsonObject(json, "triangle");
    const auto it = json.find("triangle");
    if (it == json.end()) {
        triangle = 0;
        return true;
    }
    if (it->is_number() && it->get<double>() < 0.0) {
        triangle = 0;
        return false;
    }
    readNumber(*it, triangle);
    return true;
}

} // namespace

void from_json(const nlohmann::json& json, PencilSurfacePoint& point)
{
    const bool indexUsable = readTriangleIndex(json, point.triangle);
    readIfPresent(json, "barycentric", point.barycentric);
    readOptional(json, "valid", point.valid, false);
    if (!indexUsable) point.valid = false;
}

template <class Members> void visitJsonMembers(const PencilSurfacePoint& point, Members& members)
{
    members("triangle", point.triangle); // an unsigned JSON integer
    members("barycentric", point.barycentric);
    members("valid", point.valid);
}

void to_json(nlohmann::json& json, const PencilSurfacePoint& point)
{
    treeFromJsonMembers(json, point);
}

void writeJson(JsonWriter& writer, const PencilSurfacePoint& point)
{
    writeJsonMembers(writer, point);
}

void from_json(const nlohmann::json& json, PencilCalibrationPoint& point)
{
    requireJsonObject(json, "position");
    if (json.contains("position")) {
        readRequired(json, "position", point.position);
        readOptional(json, "valid", point.positionValid, true);
        point.surface = PencilSurfacePoint();
        return;
    }
    point.surface = PencilSurfacePoint();
    from_json(json, point.surface);
    point.positionValid = false;
}

// The position form while the position is valid or there is no valid surface point, else the surface form.
template <class Members> void visitJsonMembers(const PencilCalibrationPoint& point, Members& members)
{
    if (point.positionValid || !point.surface.valid) {
        members("position", point.position);
        members("valid", point.positionValid);
        return;
    }
    visitJsonMembers(point.surface, members);
}

void to_json(nlohmann::json& json, const PencilCalibrationPoint& point)
{
    treeFromJsonMembers(json, point);
}

void writeJson(JsonWriter& writer, const PencilCalibrationPoint& point)
{
    writeJsonMembers(writer, point);
}

void from_json(const nlohmann::json& json, PencilCalibration& calibration)
{
    readIfPresent(json, "tip", calibration.tip);
    readIfPresent(json, "back", calibration.back);
    readIfPresent(json, "up", calibration.up);
    readOptional(json, "enabled", calibration.enabled, false);
}

template <class Members> void visitJsonMembers(const PencilCalibration& calibration, Members& members)
{
    members("tip", calibration.tip);
    members("back", calibration.back);
    members("up", calibration.up);
    members("enabled", calibration.enabled);
}

void to_json(nlohmann::json& json, const PencilCalibration& calibration)
{
    treeFromJsonMembers(json, calibration);
}

void writeJson(JsonWriter& writer, const PencilCalibration& calibration)
{
    writeJsonMembers(writer, calibration);
}

} // namespace kavro_engine
