// Readers and writers of pencil calibrations. A calibration point is stored in one of two shapes: a fixed position, or
// a triangle with barycentric weights; "valid" flags whichever shape it is.

#include "document/pencil_calibration_records.hpp"

#include "document/json_rules.hpp"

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

void to_json(nlohmann::json& json, const PencilSurfacePoint& point)
{
    json = nlohmann::json::object();
    json["triangle"] = point.triangle; // an unsigned JSON integer
    json["barycentric"] = point.barycentric;
    json["valid"] = point.valid;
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

void to_json(nlohmann::json& json, const PencilCalibrationPoint& point)
{
    if (point.positionValid || !point.surface.valid) {
        json = nlohmann::json::object();
        json["position"] = point.position;
        json["valid"] = point.positionValid;
        return;
    }
    to_json(json, point.surface);
}

void from_json(const nlohmann::json& json, PencilCalibration& calibration)
{
    readIfPresent(json, "tip", calibration.tip);
    readIfPresent(json, "back", calibration.back);
    readIfPresent(json, "up", calibration.up);
    readOptional(json, "enabled", calibration.enabled, false);
}

void to_json(nlohmann::json& json, const PencilCalibration& calibration)
{
    json = nlohmann::json::object();
    json["tip"] = calibration.tip;
    json["back"] = calibration.back;
    json["up"] = calibration.up;
    json["enabled"] = calibration.enabled;
}

} // namespace kavro_engine
