#pragma once

// One asset of a project (a file it uses or an asset it generates) and the kinds of asset.

#include "document/enum_table.hpp"
#include "document/pencil_calibration_records.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine {

class JsonWriter;

enum class AssetKind : int32_t {
    Unknown = 0,
    Obj = 1,
    Gltf = 2,
    Svg = 3,
    Raster = 4,
    Wav = 5,
    Mp3 = 6,
    Procedural = 7,
    DepthSequence = 8,
};

struct AssetRecord {
    std::string id;
    std::string name;
    AssetKind type = AssetKind::Unknown;
    std::string generatorId;      // procedural assets only: the generator that makes them
    std::filesystem::path source; // absolute, or relative to the project folder
    bool enabled = true;
    PencilCalibration pencilCalibration; // stored only when it holds something

    bool operator==(const AssetRecord&) const = default;
};

// The first key of each kind is the one written; the others are aliases accepted on reading, so
// that the importer can classify a file by its lower-case extension. Any other text reads as
// Unknown, and a value outside the enumeration names as "unknown".
inline constexpr EnumKey<AssetKind> kAssetKindKeys[] = {
    {AssetKind::Unknown, "unknown"},
    {AssetKind::Obj, "obj"},
    {AssetKind::Gltf, "gltf"},
    {AssetKind::Gltf, "glb"},
    {AssetKind::Svg, "svg"},
    {AssetKind::Raster, "raster"},
    {AssetKind::Raster, "png"},
    {AssetKind::Raster, "jpg"},
    {AssetKind::Raster, "jpeg"},
    {AssetKind::Wav, "wav"},
    {AssetKind::Mp3, "mp3"},
    {AssetKind::Procedural, "procedural"},
    {AssetKind::Procedural, "kavro-proc"},
    {AssetKind::DepthSequence, "depth_sequence"},
    {AssetKind::DepthSequence, "kavro-depth-sequence"},
};

std::string_view assetKindName(AssetKind kind);
AssetKind assetKindFromName(std::string_view name);

// Stored source text <-> path. The text is UTF-8 and uses "/" between folders; a "\" in stored text
// also separates folders.
std::filesystem::path assetSourceFromText(std::string_view text);
std::string assetSourceText(const std::filesystem::path& source);

void from_json(const nlohmann::json& json, AssetRecord& asset);
void to_json(nlohmann::json& json, const AssetRecord& asset);
void writeJson(JsonWriter& writer, const AssetRecord& asset);

} // namespace kavro_engine
