#pragma once

// The draw-profile section of the Project Settings window: both profile lists of the project with
// their names, asset types, values and order. It edits the project's settings in place, keeps no
// state between frames but the name field it is given (for its restore count) and normalises the
// lists itself when anything changed.

#include "animation/animation_constants.hpp"
#include "animation/draw_profile_editing.hpp"
#include "document/profile_records.hpp"
#include "document/project_records.hpp"
#include "editor/core/name_field.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// The name field of the profiles: filled from each profile's name as its row is drawn, it lasts
// between frames so that its restore count does.
using ProfileNameField = NameField<kProfileNameBufferBytes>;

// Whether anything changed this frame; the lists are then already normalised.
bool drawDrawProfileSettings(Project& project, ProfileNameField& nameField);

using ProgressiveProfileRows = bool (*)(ProgressiveDrawProfile& profile);
using PencilProfileRows = bool (*)(PencilStyleProfile& profile);

// One list: a collapsing header per profile (with "^", "v", "x" on all but the default profile),
// its name, asset types and rows, then "+ Add profile".
bool drawProgressiveDrawProfileList(const char* listId, std::vector<ProgressiveDrawProfile>& profiles,
                                    const std::vector<AssetKindOption>& options, std::string_view idPrefix,
                                    ProgressiveProfileRows drawRows, ProfileNameField& nameField);
bool drawPencilStyleProfileList(const char* listId, std::vector<PencilStyleProfile>& profiles,
                                const std::vector<AssetKindOption>& options, std::string_view idPrefix,
                                PencilProfileRows drawRows, ProfileNameField& nameField);

bool drawProgressiveDrawProfileRows(ProgressiveDrawProfile& profile);
bool drawPencilStyleProfileRows(PencilStyleProfile& profile);

// The name of profile `profileId`, typed into `field`: an edit under way ends when undo restores it.
bool drawProfileNameField(ProfileNameField& field, const std::string& profileId, std::string& name, bool isDefault);
bool drawAssetKindsPicker(std::vector<std::string>& assetKinds, const std::vector<AssetKindOption>& options,
                          bool isDefault);
bool drawFillModeCombo(std::string& fillMode);

} // namespace kavro_engine
