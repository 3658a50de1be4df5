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

namespace {

// What a profile's asset kinds are matched against, worked out once per asset: the kind name, or for
// a procedural asset with a generator "procedural:" and the generator's id.
struct AssetProfileMatch {
    bool supported = false;
    bool procedural = false;
    std::string_view kindName;
    std::string_view generatorId;
};

AssetProfileMatch assetProfileMatch(const AssetRecord& asset)
{
    AssetProfileMatch match;
    match.supported = assetSupportsDrawProfiles(asset);
    match.procedural = asset.type == AssetKind::Procedural && !asset.generatorId.empty();
    match.kindName = assetKindName(asset.type);
    match.generatorId = asset.generatorId;
    return match;
}

// Compares against assetProfileKey(asset) without building it: this runs per object per frame.
bool kindsMatch(std::span<const std::string> assetKinds, const AssetProfileMatch& match)
{
    if (!match.supported) return false;
    const auto matchesKey = [&](std::string_view kind) {
        if (!match.procedural) return kind == match.kindName;
        return kind.size() == kProceduralProfileKeyPrefix.size() + match.generatorId.size() &&
               kind.starts_with(kProceduralProfileKeyPrefix) &&
               kind.substr(kProceduralProfileKeyPrefix.size()) == match.generatorId;
    };
    return std::any_of(assetKinds.begin(), assetKinds.end(),
                       [&](const std::string& kind) { return kind == kProfileAssetKindAll || matchesKey(kind); });
}

} // namespace

bool profileMatchesAsset(std::span<const std::string> assetKinds, const AssetRecord& asset)
{
    return kindsMatch(assetKinds, assetProfileMatch(asset));
}

namespace {

void applyProgressiveSettings(const ProgressiveDrawProfile& profile, DrawSettings& s)
{
    s.fillMode = profile.fillMode;
    s.enableOutlineMaterials = profile.enableOutlineMaterials;
    s.fillDelay = profile.fillDelay;
    s.fillDuration = profile.fillDuration;
    s.modelFillOpacity = profile.modelFillOpacity;
    s.textFillColor = profile.textFillColor;
    s.start = profile.start;
    s.duration = profile.duration;
    s.speed = profile.speed;
}

void applyPencilSettings(const PencilStyleProfile& profile, DrawSettings& s)
{
    s.strokeWidth = profile.strokeWidth;
    s.jitter = profile.jitter;
    s.opacity = profile.opacity;
}

// Calls `progressive` and `pencil` with each profile that applies to the object, in order. Without an
// asset, the first profile of each list applies (the record defaults when a list is empty: they are
// the built-in "Default" profiles).
template <class Progressive, class Pencil>
void forEachApplyingProfile(const ProjectSettings& settings, const AssetRecord* asset, Progressive&& progressive,
                            Pencil&& pencil)
{
    if (asset) {
        const AssetProfileMatch match = assetProfileMatch(*asset);
        if (!match.supported) return;
        for (const ProgressiveDrawProfile& profile : settings.progressiveDrawProfiles) {
            if (kindsMatch(profile.assetKinds, match)) progressive(profile);
        }
        for (const PencilStyleProfile& profile : settings.pencilStyleProfiles) {
            if (kindsMatch(profile.assetKinds, match)) pencil(profile);
        }
        return;
    }
    static const ProgressiveDrawProfile builtInProgressive;
    static const PencilStyleProfile builtInPencil;
    progressive(settings.progressiveDrawProfiles.empty() ? builtInProgressive
                                                         : settings.progressiveDrawProfiles.front());
    pencil(settings.pencilStyleProfiles.empty() ? builtInPencil : settings.pencilStyleProfiles.front());
}

// Walks the object's override keys once (most objects have none) rather than asking for each field;
// every field is copied on its own, so the keys' order and repeats change nothing, and unknown keys
// are ignored.
void applyOverrides(const SceneObject& object, DrawSettings& settings)
{
    for (const std::string& key : object.drawOverrides) {
        const DrawSettingField field = drawSettingFieldFromKey(key);
        if (field != DrawSettingField::Count) copyDrawSettingField(object, field, settings);
    }
}

} // namespace

void applyProgressiveDrawProfile(const ProgressiveDrawProfile& profile, ResolvedDrawSettings& resolved)
{
    applyProgressiveSettings(profile, resolved.settings);
    for (std::size_t field = 0; field < kFirstPencilStyleField; ++field) {
        resolved.sourceProfileId[field] = profile.id;
        resolved.sourceProfileName[field] = profile.name;
    }
}

void applyPencilStyleProfile(const PencilStyleProfile& profile, ResolvedDrawSettings& resolved)
{
    applyPencilSettings(profile, resolved.settings);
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
    forEachApplyingProfile(
        project.settings, asset,
        [&](const ProgressiveDrawProfile& profile) { applyProgressiveDrawProfile(profile, resolved); },
        [&](const PencilStyleProfile& profile) { applyPencilStyleProfile(profile, resolved); });
    applyOverrides(object, resolved.settings);
    return resolved;
}

void resolveDrawSettings(const Project& project, const SceneObject& object, const AssetRecord* asset, DrawSettings& out)
{
    // Copy-assignment keeps the texts' storage, so a reused record takes no allocation.
    static const DrawSettings builtIn;
    out = builtIn;
    out.mode = object.draw.mode;
    out.pathOrder = object.draw.pathOrder;
    forEachApplyingProfile(
        project.settings, asset, [&](const ProgressiveDrawProfile& profile) { applyProgressiveSettings(profile, out); },
        [&](const PencilStyleProfile& profile) { applyPencilSettings(profile, out); });
    applyOverrides(object, out);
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
