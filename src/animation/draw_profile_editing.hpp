#pragma once

// The edits of the draw-profile settings section, free of any GUI: the asset-type options and their
// summary, the asset-type toggle, and the list edits (moves, removal, "+ Add profile") that the
// section's header buttons request during a frame and applies after its list loop.

#include "document/profile_records.hpp"
#include "document/project_records.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

struct AssetKindOption {
    std::string key; // the value stored in a profile's assetKinds
    std::string label;
};

// The seven fixed options, then "procedural:<id>" (labelled with the id) for every further generator
// id of the project's procedural assets, in asset order, without repeats.
std::vector<AssetKindOption> buildAssetKindOptions(const Project& project);

// "All" when the list holds "all"; else the labels of the options the list holds, in option order,
// joined by ", "; "None" when it holds none of them.
std::string assetKindsSummary(const std::vector<std::string>& assetKinds, const std::vector<AssetKindOption>& options);

// A click on an option of the picker. "all" makes the list just "all"; any other key drops "all",
// then removes the key's first entry or appends the key, and keeps the key when the list would be
// empty. Every click is a change.
void toggleAssetKind(std::vector<std::string>& assetKinds, std::string_view key);

// The moves and removal the header buttons asked for in one frame: a later request replaces an
// earlier one of its kind; -1 is none.
struct ProfileListRequests {
    int moveFrom = -1;
    int moveTo = -1;
    int removeAt = -1;
};

// "^", "v" and "x" on profile `index` of a list of `count` profiles. Moves never reach the default
// profile at position 0 nor pass the last one.
void requestProfileMoveUp(ProfileListRequests& requests, int index);
void requestProfileMoveDown(ProfileListRequests& requests, int index, int count);
void requestProfileRemoval(ProfileListRequests& requests, int index);

// Applies a pending move (both positions at least 1 and different: the two profiles swap), then a
// pending removal at a position from 1 to the last. Returns whether the list changed.
bool applyProfileListRequests(std::vector<ProgressiveDrawProfile>& profiles, const ProfileListRequests& requests);
bool applyProfileListRequests(std::vector<PencilStyleProfile>& profiles, const ProfileListRequests& requests);

// "+ Add profile": a profile of default values with a fresh id of the prefix, the name "Profile "
// followed by the count before the append, and the asset kinds ["obj"].
void appendDrawProfile(std::vector<ProgressiveDrawProfile>& profiles, std::string_view idPrefix);
void appendDrawProfile(std::vector<PencilStyleProfile>& profiles, std::string_view idPrefix);

} // namespace kavro_engine
