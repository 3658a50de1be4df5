#pragma once

// An object's effective draw settings: the built-in defaults, then the project's draw profiles that
// match the object's asset, then the object's own overridden fields.

#include "document/asset_records.hpp"
#include "document/draw_setting_fields.hpp"
#include "document/profile_records.hpp"
#include "document/project_records.hpp"

#include <array>
#include <span>
#include <string>

namespace kavro_engine {

struct ResolvedDrawSettings {
    DrawSettings settings;
    std::array<std::string, kDrawSettingFieldCount> sourceProfileId; // empty: built-in default
    std::array<std::string, kDrawSettingFieldCount> sourceProfileName;

    bool operator==(const ResolvedDrawSettings&) const = default;
};

// "procedural:<generator>" for procedural assets with a generator id, else the kind's key.
std::string assetProfileKey(const AssetRecord& asset);
bool assetSupportsDrawProfiles(const AssetRecord& asset);
bool profileMatchesAsset(std::span<const std::string> assetKinds, const AssetRecord& asset);

void applyProgressiveDrawProfile(const ProgressiveDrawProfile& profile, ResolvedDrawSettings& resolved);
void applyPencilStyleProfile(const PencilStyleProfile& profile, ResolvedDrawSettings& resolved);

// `asset` is the project's first asset with the object's asset id, or null.
ResolvedDrawSettings resolveDrawSettings(const Project& project, const SceneObject& object, const AssetRecord* asset);
// The settings alone, without their sources, into `out`: what evaluation needs per object and frame.
void resolveDrawSettings(const Project& project, const SceneObject& object, const AssetRecord* asset,
                         DrawSettings& out);
// Writes every field the object does not override from `settings` into the object's draw block.
void applyDrawProfiles(SceneObject& object, const DrawSettings& settings);

// The first asset of the project with that id, or null.
const AssetRecord* findAsset(const Project& project, std::string_view assetId);

} // namespace kavro_engine
