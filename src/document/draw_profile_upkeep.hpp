#pragma once

// Upkeep of the project's draw profiles: each list starts with its protected default profile, ids are
// unique, names and asset kinds are never empty and values stay in range. Also the one-time upgrade of
// files older than schema 11, whose per-object draw values become overrides.

#include "document/profile_records.hpp"
#include "document/project_records.hpp"
#include "document/value_types.hpp"

#include <string_view>
#include <vector>

namespace kavro_engine {

// True when the two values are more than 1e-6 apart.
bool floatDiffers(float a, float b);
// True when any of the four components differs as floatDiffers says.
bool colorDiffers(const Color4& a, const Color4& b);

// Moves (or creates) the profile with the default id to the front as the "Default" profile for "all"
// assets, then gives every other profile a unique id, a name and a sorted, non-empty kind list.
void ensureDefaultDrawProfiles(std::vector<ProgressiveDrawProfile>& profiles, std::string_view defaultId,
                               std::string_view idPrefix);
void ensureDefaultDrawProfiles(std::vector<PencilStyleProfile>& profiles, std::string_view defaultId,
                               std::string_view idPrefix);

// Both lists through ensureDefaultDrawProfiles, then every profile's values into their ranges.
void normalizeDrawProfiles(ProjectSettings& settings);

// For files below schema 11: every object draw value that differs from the built-in default, and every
// draw field that a keyframed track of the object animates, becomes an override. Values stay as they are.
void migrateLegacyDrawOverrides(Project& project);

} // namespace kavro_engine
