// Asset records and their JSON form in the project file.

#include "document/asset_records.hpp"

#include "document/document_constants.hpp"
#include "document/enum_table.hpp"
#include "document/json_rules.hpp"
#include "document/json_writer.hpp"

#include <algorithm>

namespace kavro_engine {
namespace {

// Stored asset sources use "/" between folders, whatever the platform wrote.
constexpr char kStoredPathSeparator = '/';

constexpr AssetKind kAssetKindFallback = AssetKind::Unknown;

} // namespace

std::string_view assetKindName(AssetKind kind)
{
    return enumKey(kind, kAssetKindKeys, kAssetKindFallback);
}

AssetKind assetKindFromName(std::string_view name)
{
    return enumFromKey(name, kAssetKindKeys, kAssetKindFallback);
}

std::filesystem::path assetSourceFromText(std::string_view text)
{
    std::u8string utf8(text.begin(), text.end());
    // Where "\" is no separator of the platform, make it one, so that sources stored on any
    // platform name the same file.
    if constexpr (std::filesystem::path::preferred_separator == '/')
        std::replace(utf8.begin(), utf8.end(), u8'\\', u8'/');
    return std::filesystem::path(utf8);
}

std::string assetSourceText(const std::filesystem::path& source)
{
    // The UTF-8 form, never the platform's narrow code page, so the stored text is valid UTF-8.
    const std::u8string utf8 = source.generic_u8string();
    std::string text(utf8.begin(), utf8.end());
    std::replace(text.begin(), text.end(), '\\', kStoredPathSeparator);
    return text;
}

void from_json(const nlohmann::json& json, AssetRecord& asset)
{
    readRequired(json, "id", asset.id);
    readRequired(json, "name", asset.name);
    std::string typeKey;
    readOptional(json, "type", typeKey, std::string(assetKindName(kAssetKindFallback)));
    asset.type = assetKindFromName(typeKey);
    readOptional(json, "generatorId", asset.generatorId, std::string());
    std::string sourceText;
    readRequired(json, "source", sourceText);
    asset.source = assetSourceFromText(sourceText);
    readOptional(json, "enabled", asset.enabled, true);
    readIfPresent(json, "pencilCalibration", asset.pencilCalibration);
}

template <class Members> void visitJsonMembers(const AssetRecord& asset, Members& members)
{
    members("id", asset.id);
    members("name", asset.name);
    members("type", assetKindName(asset.type));
    members("source", assetSourceText(asset.source));
    members("enabled", asset.enabled);
    if (!asset.generatorId.empty()) members("generatorId", asset.generatorId);
    if (pencilCalibrationHasContent(asset.pencilCalibration)) members("pencilCalibration", asset.pencilCalibration);
}

void to_json(nlohmann::json& json, const AssetRecord& asset)
{
    treeFromJsonMembers(json, asset);
}

void writeJson(JsonWriter& writer, const AssetRecord& asset)
{
    writeJsonMembers(writer, asset);
}

} // namespace kavro_engine
