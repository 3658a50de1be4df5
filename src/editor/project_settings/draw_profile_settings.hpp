#pragma once

// The draw-profile section of the Project Settings window: both profile lists of the project with
// their names, asset types, values and order. It edits the project's settings in place, keeps no
// state between frames and normalises the lists itself when anything changed.

#include "animation/draw_profile_editing.hpp"
#include "document/profile_records.hpp"
#include "document/project_records.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// Whether anything changed this frame; the lists are then already normalised.
bool drawDrawProfileSettings(Project& project);

using ProgressiveProfileRows = bool (*)(ProgressiveDrawProfile& profile);
using PencilProfileRows = bool (*)(PencilStyleProfile& profile);

// One list: a collapsing header per profile (with "^", "v", "x" on all but the default profile),
// its name, asset types and rows, then "+ Add profile".
bool drawProgressiveDrawProfileList(const char* listId, std::vector<ProgressiveDrawProfile>& profiles,
                                    const std::vector<AssetKindOption>& options, std::string_view idPrefix,
                                    ProgressiveProfileRows drawRows);
bool drawPencilStyleProfileList(const char* listId, std::vector<PencilStyleProfile>& profiles,
                                const std::vector<AssetKindOption>& options, std::string_view idPrefix,
                                PencilProfileRows drawRows);

bool drawProgressiveDrawProfileRows(ProgressiveDrawProfile& profile);
bool drawPencilStyleProfileRows(PencilStyleProfile& profile);

bool drawProfileNameField(std::string& name, bool isDefault);
bool drawAssetKindsPicker(std::vector<std::string>& assetKinds, const std::vector<AssetKindOption>& options,
                          bool isDefault);
bool drawFillModeCombo(std::string& fillMode);

} // namespace kavro_engine
