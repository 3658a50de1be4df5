#pragma once

// The Asset Library's filter chips (one per asset kind group, one per generator id) and the small
// text helpers of its rows: preset captions and trimmed names.

#include "document/asset_records.hpp"
#include "document/project_records.hpp"
#include "document/value_types.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

class ProceduralGeneratorRegistry;

struct AssetFilterChip {
    std::string key; // "type:<group>" or "generator:<id>"
    std::string label;
    Color4 color;
};

// The eight kind chips in their fixed order, then one chip per generator id (registry ids and the
// project's procedural assets' ids, sorted by bytes, without repeats), coloured in a cycle of four.
std::vector<AssetFilterChip> buildAssetFilterChips(const Project& project,
                                                   const ProceduralGeneratorRegistry* generators);

// Whether the chip key accepts the asset; a key of neither form accepts every asset.
bool assetMatchesFilterKey(const AssetRecord& asset, std::string_view key);

// A preset file's caption: its file name without ".kavro-preset.json", or else the path's stem.
std::string presetDisplayName(const std::filesystem::path& path);

// The text without leading and trailing spaces, tabs, line feeds, vertical tabs, form feeds and
// carriage returns.
std::string trimWhitespace(std::string_view text);

} // namespace kavro_engine
