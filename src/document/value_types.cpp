/*
 * Compares the small value types and converts vectors, colours and transforms to and from JSON.
 * Vectors and colours are plain arrays whose length must match exactly, while a transform is an
 * object whose three parts go through the Vec3 functions. Writing has two routes, a JSON tree and
 * a JsonWriter, and both must give the same values in the same order.
 */
#include "document/value_types.hpp"

#include "document/document_constants.hpp"
#include "document/json_rules.hpp"
#include "document/json_writer.hpp"

#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

// Value types.
constexpr std::string_view kVec3ShapeError = "Vec3 must be an array of 3 numbers";
constexpr std::string_view kColor4ShapeError = "Color4 must be an array of 4 numbers";

} // namespace

// These comparisons are exact, with no tolerance: 0.0 equals -0.0, and a NaN component makes a
// value unequal even to itself.
bool operator==(const Vec2& lhs, const Vec2& rhs)
{
    return lhs.x == rhs.x && lhs.y == rhs.y;
}

bool operator==(const Vec3& lhs, const Vec3& rhs)
{
    return lhs.x == rhs.x && lhs.y == rhs.y && lhs.z == rhs.z;
}

bool operator==(const Color4& lhs, const Color4& rhs)
{
    return lhs.r == rhs.r && lhs.g == rhs.g && lhs.b == rhs.b && lhs.a == rhs.a;
}

bool operator==(const Transform& lhs, const Transform& rhs)
{
    return lhs.position == rhs.position && lhs.rotation == rhs.rotation && lhs.scale == rhs.scale;
}

void from_json(const nlohmann::json& json, Vec3& value)
{
    // The check comes before any indexing, because operator[] on a const array does not test its
    // bounds. Both [1, 2] and [1, 2, 3, 4] throw here, with value still untouched.
    if (!json.is_array() || json.size() != 3) throw std::runtime_error(std::string(kVec3ShapeError));
    readNumber(json[0], value.x);
    readNumber(json[1], value.y);
    readNumber(json[2], value.z);
}

void to_json(nlohmann::json& json, const Vec3& value)
{
    json = nlohmann::json::array({value.x, value.y, value.z});
}

void writeJson(JsonWriter& writer, const Vec3& value)
{
    writer.beginArray();
    writer.number(value.x);
    writer.number(value.y);
    writer.number(value.z);
    writer.endArray();
}

void from_json(const nlohmann::json& json, Color4& value)
{
    // Alpha must be given: [1, 0, 0] throws and does not fall back to the default alpha of 1.
    if (!json.is_array() || json.size() != 4) throw std::runtime_error(std::string(kColor4ShapeError));
    readNumber(json[0], value.r);
    readNumber(json[1], value.g);
    readNumber(json[2], value.b);
    readNumber(json[3], value.a);
}

void to_json(nlohmann::json& json, const Color4& value)
{
    json = nlohmann::json::array({value.r, value.g, value.b, value.a});
}

void writeJson(JsonWriter& writer, const Color4& value)
{
    writer.beginArray();
    writer.number(value.r);
    writer.number(value.g);
    writer.number(value.b);
    writer.number(value.a);
    writer.endArray();
}

void from_json(const nlohmann::json& json, Transform& value)
{
    readRequired(json, "position", value.position);
    readRequired(json, "rotation", value.rotation);
    readRequired(json, "scale", value.scale);
}

// Shared by both writers below, so a member added here appears in the tree and in the text;
// from_json must then read it as well.
template <class Members> void visitJsonMembers(const Transform& value, Members& members)
{
    members("position", value.position);
    members("rotation", value.rotation);
    members("scale", value.scale);
}

void to_json(nlohmann::json& json, const Transform& value)
{
    treeFromJsonMembers(json, value);
}

void writeJson(JsonWriter& writer, const Transform& value)
{
    writeJsonMembers(writer, value);
}

} // namespace kavro_engine
