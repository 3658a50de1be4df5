#include "animation/draw_profile_resolution.hpp"

#include "animation/animation_constants.hpp"
#include "document/document_constants.hpp"

#include <algorithm>

namespace kavro_engine {

std::string assetProfileKey(const AssetRecord& asset)
{
    if (asset.type == AssetKind::Procedural && !asset.generatorId.empty()) {
        return std::string(kProceduralProfileKeyPrefix) + asset.generatorId;
    }
    return std::string(assetKindName(asset.type));
}

bool assetSupportsDrawProfiles(const AssetRecord& asset)
{
    switch (asset.type) {
    case AssetKind::Obj:
    case AssetKind::Gltf:
    case AssetKind::Svg:
    case AssetKind::Raster:
    case AssetKind::Procedural: return true;
    default: return false;
    }
}

bool profileMatchesAsset(std::span<const std::string> assetKinds, const AssetRecord& asset)
{
    if (!assetSupportsDrawProfiles(asset)) return false;
    const std::string key = assetProfileKey(asset);
    return std::any_of(assetKinds.begin(), assetKinds.end(),
                       [&](const std::string& kind) { return kind == kProfileAssetKindAll || kind == key; });
}

void applyProgressiveDrawProfile(const ProgressiveDrawProfile& profile, ResolvedDrawSettings& resolved)
{
    DrawSettings& s = resolved.settings;
    s.fillMode = profile.fillMode;
    s.enableOutlineMaterials = profile.enableOutlineMaterials;
    s.fillDelay = profile.fillDelay;
    s.fillDuration = profile.fillDuration;
    s.modelFillOpacity = profile.modelFillOpacity;
    s.textFillColor = profile.textFillColor;
    s.start = profile.start;
    s.duration = profile.duration;
    s.speed = profile.speed;
    for (std::size_t field = 0; field < kFirstPencilStyleField; ++field) {
        resolved.sourceProfileId[field] = profile.id;
        resolved.sourceProfileName[field] = profile.name;
    }
}

void applyPencilStyleProfile(const PencilStyleProfile& profile, ResolvedDrawSettings& resolved)
{
    DrawSettings& s = resolved.settings;
    s.strokeWidth = profile.strokeWidth;
    s.jitter = profile.jitter;
    s.opacity = profile.opacity;
    for (std::size_t field = kFirstPencilStyleField; field < kDrawSettingFieldCount; ++field) {
        resolved.sourceProfileId[field] = profile.id;
        resolved.sourceProfileName[field] = profile.name;
    }
}

ResolvedDrawSettings resolveDrawSettings(const Project& project, const SceneObject& object, const AssetRecord* asset)
{
    ResolvedDrawSettings resolved;
    resolved.settings.mode = object.draw.mode;
    resolved.settings.pathOrder = object.draw.pathOrder;

    const ProjectSettings& settings = project.settings;
    if (asset) {
        for (const ProgressiveDrawProfile& profile : settings.progressiveDrawProfiles) {
            if (profileMatchesAsset(profile.assetKinds, *asset)) applyProgressiveDrawProfile(profile, resolved);
        }
        for (const PencilStyleProfile& profile : settings.pencilStyleProfiles) {
            if (profileMatchesAsset(profile.assetKinds, *asset)) applyPencilStyleProfile(profile, resolved);
        }
    } else {
        // The record defaults are the built-in "Default" profiles.
        applyProgressiveDrawProfile(settings.progressiveDrawProfiles.empty() ? ProgressiveDrawProfile{}
                                                                            : settings.progressiveDrawProfiles.front(),
                                    resolved);
        applyPencilStyleProfile(settings.pencilStyleProfiles.empty() ? PencilStyleProfile{}
                                                                    : settings.pencilStyleProfiles.front(),
                                resolved);
    }

    for (std::size_t i = 0; i < kDrawSettingFieldCount; ++i) {
        const auto field = static_cast<DrawSettingField>(i);
        if (hasDrawOverride(object, field)) copyDrawSettingField(object, field, resolved.settings);
    }
    return resolved;
}

void applyDrawProfiles(SceneObject& object, const DrawSettings& settings)
{
    for (std::size_t i = 0; i < kDrawSettingFieldCount; ++i) {
        const auto field = static_cast<DrawSettingField>(i);
        if (!hasDrawOverride(object, field)) copyDrawSettingValue(settings, field, object.draw);
    }
}

const AssetRecord* findAsset(const Project& project, std::string_view assetId)
{
    for (const AssetRecord& asset : project.assets) {
        if (asset.id == assetId) return &asset;
    }
    return nullptr;
}

} // namespace kavro_engine
