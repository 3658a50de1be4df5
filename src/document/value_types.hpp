#pragma once

// Small value types shared by many records: points, vectors, colours and transforms.

#include <nlohmann/json_fwd.hpp>

namespace kavro_engine {

class JsonWriter;

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Color4 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

struct Transform {
    Vec3 position;
    Vec3 rotation; // Euler angles in radians, composed as Z * Y * X
    Vec3 scale{1.0f, 1.0f, 1.0f};
};

bool operator==(const Vec2& lhs, const Vec2& rhs);
bool operator==(const Vec3& lhs, const Vec3& rhs);
bool operator==(const Color4& lhs, const Color4& rhs);
bool operator==(const Transform& lhs, const Transform& rhs);

// JSON forms: [x, y, z], [r, g, b, a] and {"position", "rotation", "scale"}.
void from_json(const nlohmann::json& json, Vec3& value);
void to_json(nlohmann::json& json, const Vec3& value);
void writeJson(JsonWriter& writer, const Vec3& value);
void from_json(const nlohmann::json& json, Color4& value);
void to_json(nlohmann::json& json, const Color4& value);
void writeJson(JsonWriter& writer, const Color4& value);
void from_json(const nlohmann::json& json, Transform& value);
void to_json(nlohmann::json& json, const Transform& value);
void writeJson(JsonWriter& writer, const Transform& value);

} // namespace kavro_engine
