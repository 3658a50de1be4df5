#pragma once

// Asset lookups of the frame preparation: which asset of the project a texture or mesh comes from.

#include "document/asset_records.hpp"

#include <initializer_list>
#include <string>

namespace kavro_engine {

struct Project;

// The first asset with this id that is enabled and of one of the kinds; null for an empty id or none.
const AssetRecord* findEnabledAsset(const Project& project, const std::string& assetId,
                                    std::initializer_list<AssetKind> kinds);
// The same for raster pictures (background, hand, pencil).
const AssetRecord* findEnabledRasterAsset(const Project& project, const std::string& assetId);

} // namespace kavro_engine
