// The draw-profile settings section's edits: asset-type options, summary and toggle, list requests.

#include "animation/draw_profile_editing.hpp"

#include "animation/animation_constants.hpp"
#include "document/asset_records.hpp"
#include "document/document_constants.hpp"
#include "document/ids.hpp"

#include <algorithm>
#include <utility>

namespace kavro_engine {

namespace {

// Provides the asset-kind options and summary for draw profiles, and edits both the kinds of one
// profile and the profile lists themselves. List edits take two steps: the request functions only
// record positions in a ProfileListRequests, and applyProfileListRequests changes the list later,
// so a loop over it is not disturbed. Private templates hold the shared logic for both profile
// types, with overloads as the public face. The profile at position 0 is never moved or removed.
constexpr std::string_view kAssetKindSummaryAll = "All";
constexpr std::string_view kAssetKindSummaryNone = "None";
constexpr std::string_view kAssetKindSummarySeparator = ", ";
constexpr std::string_view kNewProfileAssetKind = "obj";

struct FixedOption {
    std::string_view key;
    std::string_view label;
};

// This order is also the order of labels in the summary. The two procedural keys are listed here
// so that a project asset with either generator finds its key present and adds no second option.
constexpr FixedOption kFixedAssetKindOptions[] = {
    {"all", "All"},
    {"obj", "OBJ"},
    {"gltf", "glTF"},
    {"svg", "SVG"},
    {"raster", "PNG / JPG"},
    {"procedural:text", "Text"},
    {"procedural:tree", "Tree"},
};

bool contains(const std::vector<std::string>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Positions are checked against the list as it is now, and the default -1 fails those checks. The
// move comes first, so removeAt refers to the list after the swap: for A, B, C with a move from 1
// to 2 and a removal at 1, the swap gives A, C, B and C is removed.
template <class Profile> bool applyRequests(std::vector<Profile>& profiles, const ProfileListRequests& requests)
{
    const int count = static_cast<int>(profiles.size());
    bool changed = false;
    if (requests.moveFrom >= 1 && requests.moveTo >= 1 && requests.moveFrom != requests.moveTo &&
        requests.moveFrom < count && requests.moveTo < count) {
        std::swap(profiles[static_cast<std::size_t>(requests.moveFrom)],
                  profiles[static_cast<std::size_t>(requests.moveTo)]);
        changed = true;
    }
    if (requests.removeAt >= 1 && requests.removeAt < count) {
        profiles.erase(profiles.begin() + requests.removeAt);
        changed = true;
    }
    return changed;
}

template <class Profile> void appendProfile(std::vector<Profile>& profiles, std::string_view idPrefix)
{
    Profile profile;
    profile.id = makeId(idPrefix);
    profile.name = std::string(kNumberedProfileNamePrefix) + std::to_string(profiles.size());
    profile.assetKinds.assign(1, std::string(kNewProfileAssetKind));
    profiles.push_back(std::move(profile));
}

} // namespace

std::vector<AssetKindOption> buildAssetKindOptions(const Project& project)
{
    std::vector<AssetKindOption> options;
    for (const FixedOption& option : kFixedAssetKindOptions)
        options.push_back({std::string(option.key), std::string(option.label)});
    for (const AssetRecord& asset : project.assets) {
        if (asset.type != AssetKind::Procedural || asset.generatorId.empty()) continue;
        std::string key = std::string(kProceduralProfileKeyPrefix) + asset.generatorId;
        // The search includes options added earlier in this loop, so two assets with the same
        // generator give one option.
        const bool known = std::any_of(options.begin(), options.end(),
                                       [&](const AssetKindOption& option) { return option.key == key; });
        if (!known) options.push_back({std::move(key), asset.generatorId});
    }
    return options;
}

std::string assetKindsSummary(const std::vector<std::string>& assetKinds, const std::vector<AssetKindOption>& options)
{
    if (contains(assetKinds, kProfileAssetKindAll)) return std::string(kAssetKindSummaryAll);
    std::string summary;
    for (const AssetKindOption& option : options) {
        // Walking the options rather than the list makes its order and repeats irrelevant; a key
        // without an option adds nothing.
        if (!contains(assetKinds, option.key)) continue;
        if (!summary.empty()) summary += kAssetKindSummarySeparator;
        summary += option.label;
    }
    return summary.empty() ? std::string(kAssetKindSummaryNone) : summary;
}

void toggleAssetKind(std::vector<std::string>& assetKinds, std::string_view key)
{
    if (key == kProfileAssetKindAll) {
        assetKinds.assign(1, std::string(kProfileAssetKindAll));
        return;
    }
    // Dropping "all" first means that clicking "obj" on ["all"] leaves ["obj"]. Clicking "obj"
    // again empties the list, and the last line puts it back.
    std::erase(assetKinds, kProfileAssetKindAll);
    const auto found = std::find(assetKinds.begin(), assetKinds.end(), key);
    if (found != assetKinds.end())
        assetKinds.erase(found);
    else
        assetKinds.emplace_back(key);
    // The last selected kind cannot be deselected.
    if (assetKinds.empty()) assetKinds.emplace_back(key);
}

void requestProfileMoveUp(ProfileListRequests& requests, int index)
{
    requests.moveFrom = index;
    // At index 1 the clamp gives a target equal to the source, which applyRequests ignores. Index
    // 0 gives target 1 but is refused there as a source.
    requests.moveTo = std::max(index - 1, 1);
}

void requestProfileMoveDown(ProfileListRequests& requests, int index, int count)
{
    requests.moveFrom = index;
    // For the last of 4 profiles, index 3, the target is min(4, 3) = 3, equal to the source, so
    // nothing moves.
    requests.moveTo = std::min(index + 1, count - 1);
}

void requestProfileRemoval(ProfileListRequests& requests, int index)
{
    // Recorded unchecked; position 0 is refused only when the request is applied.
    requests.removeAt = index;
}

bool applyProfileListRequests(std::vector<ProgressiveDrawProfile>& profiles, const ProfileListRequests& requests)
{
    return applyRequests(profiles, requests);
}

bool applyProfileListRequests(std::vector<PencilStyleProfile>& profiles, const ProfileListRequests& requests)
{
    return applyRequests(profiles, requests);
}

void appendDrawProfile(std::vector<ProgressiveDrawProfile>& profiles, std::string_view idPrefix)
{
    appendProfile(profiles, idPrefix);
}

void appendDrawProfile(std::vector<PencilStyleProfile>& profiles, std::string_view idPrefix)
{
    appendProfile(profiles, idPrefix);
}

} // namespace kavro_engine
