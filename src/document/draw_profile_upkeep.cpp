/*
 * Repairs the two draw-profile lists of a project and, separately, turns old per-object draw
 * values into explicit overrides. normalizeDrawProfiles first fixes the structure of both lists
 * through one shared template and then clamps the numbers, so a default profile created in the
 * first step passes the second as well. migrateLegacyDrawOverrides leaves the profiles alone and
 * works scene by scene: it marks fields whose values differ from the built-in ones, then fields
 * animated by keyframed tracks. Both marking steps go through setDrawOverride, which adds a key
 * once, so a field found by both gets one entry.
 */
#include "document/draw_profile_upkeep.hpp"

#include "document/document_constants.hpp"
#include "document/draw_setting_fields.hpp"
#include "document/ids.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>

namespace kavro_engine {

namespace {

// Durations and speed stop at 0.01 rather than 0, so clamping leaves them positive; the start time
// and the fill delay may be exactly 0.
constexpr float kProfileMinFillDelay = 0.0f;     // seconds
constexpr float kProfileMinFillDuration = 0.01f; // seconds
constexpr float kProfileMinStart = 0.0f;         // seconds
constexpr float kProfileMinDuration = 0.01f;     // seconds
constexpr float kProfileMinSpeed = 0.01f;
constexpr float kProfileMinStrokeWidth = 0.0005f;
constexpr float kProfileMaxStrokeWidth = 0.02f;
constexpr float kProfileMaxJitter = 0.03f;
// Legacy draw values closer than this to the built-in default are not overrides.
constexpr float kDrawValueTolerance = 1e-6f;

// "At least L": anything not above L, NaN included, becomes L.
float atLeast(float value, float low)
{
    // Written so that NaN fails the comparison and takes the low value; testing value < low
    // instead would let NaN through.
    return value > low ? value : low;
}

// "Within L .. H": values outside move to the nearer bound; NaN is neither below nor above and stays.
float within(float value, float low, float high)
{
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// Brings a kind list into its stored form: {"svg", "obj", "svg"} becomes {"obj", "svg"}, and an
// empty list becomes {"obj"}.
void tidyAssetKinds(std::vector<std::string>& kinds)
{
    if (kinds.empty()) kinds.emplace_back(kReadProfileAssetKind);
    // std::string orders by unsigned bytes, which is the order profile lists are kept in.
    std::sort(kinds.begin(), kinds.end());
    // unique drops adjacent repeats, so it depends on the sort above.
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    // "all" makes the other kinds redundant, so {"all", "obj"} shrinks to {"all"}.
    if (std::find(kinds.begin(), kinds.end(), kProfileAssetKindAll) != kinds.end()) {
        kinds.assign(1, std::string(kProfileAssetKindAll));
    }
}

// One algorithm for both profile types; a default-constructed Profile holds the built-in values.
template <class Profile>
void ensureDefaultProfiles(std::vector<Profile>& profiles, std::string_view defaultId, std::string_view idPrefix)
{
    // Keeps the built-in values when no profile has the default id, so the insert below serves
    // both the moved and the created case.
    Profile defaultProfile;
    const auto found =
        std::find_if(profiles.begin(), profiles.end(), [&](const Profile& profile) { return profile.id == defaultId; });
    if (found != profiles.end()) {
        defaultProfile = std::move(*found);
        profiles.erase(found);
    }
    // A default that was found keeps its draw values, but its id, name and asset kinds are
    // rewritten, so edits to those do not survive.
    defaultProfile.id = std::string(defaultId);
    defaultProfile.name = std::string(kDefaultProfileName);
    defaultProfile.assetKinds.assign(1, std::string(kProfileAssetKindAll));
    profiles.insert(profiles.begin(), std::move(defaultProfile));

    // Seeded with the default id, so a second profile carrying that id counts as a duplicate and
    // gets a new one.
    std::set<std::string> seenIds{std::string(defaultId)};
    for (std::size_t index = 1; index < profiles.size(); ++index) {
        Profile& profile = profiles[index];
        // The first holder of an id keeps it, so list order decides which of two duplicates an
        // existing reference still reaches.
        if (profile.id.empty() || seenIds.count(profile.id) > 0) profile.id = makeId(idPrefix);
        seenIds.insert(profile.id);
        // The default sits at index 0, so an unnamed profile right after it becomes "Profile 1".
        if (profile.name.empty()) profile.name = std::string(kNumberedProfileNamePrefix) + std::to_string(index);
        tidyAssetKinds(profile.assetKinds);
    }
}

bool isKnownFillMode(const std::string& fillMode)
{
    return fillMode == kFillModeStroke || fillMode == kFillModeAfterEdges || fillMode == kFillModeAfterEdgesRemove;
}

// An unknown fill mode falls back to stroke. Times and speed have a lower bound but no upper one:
// a fill duration of 0 becomes 0.01, while a very long one stays.
void clampProgressiveProfile(ProgressiveDrawProfile& profile)
{
    if (!isKnownFillMode(profile.fillMode)) profile.fillMode = std::string(kFillModeStroke);
    profile.fillDelay = atLeast(profile.fillDelay, kProfileMinFillDelay);
    profile.fillDuration = atLeast(profile.fillDuration, kProfileMinFillDuration);
    profile.modelFillOpacity = within(profile.modelFillOpacity, 0.0f, 1.0f);
    profile.textFillColor.r = within(profile.textFillColor.r, 0.0f, 1.0f);
    profile.textFillColor.g = within(profile.textFillColor.g, 0.0f, 1.0f);
    profile.textFillColor.b = within(profile.textFillColor.b, 0.0f, 1.0f);
    // Alpha is not adjustable here: whatever was stored is replaced by opaque.
    profile.textFillColor.a = 1.0f;
    profile.start = atLeast(profile.start, kProfileMinStart);
    profile.duration = atLeast(profile.duration, kProfileMinDuration);
    profile.speed = atLeast(profile.speed, kProfileMinSpeed);
}

void clampPencilProfile(PencilStyleProfile& profile)
{
    profile.strokeWidth = within(profile.strokeWidth, kProfileMinStrokeWidth, kProfileMaxStrokeWidth);
    profile.jitter = within(profile.jitter, 0.0f, kProfileMaxJitter);
    profile.opacity = within(profile.opacity, 0.0f, 1.0f);
}

// Which draw fields of an object hold something other than the built-in default.
void overrideChangedDrawValues(SceneObject& object)
{
    const DrawSettings builtIn;
    const DrawSettings& draw = object.draw;
    // Entries must follow the numeric order of DrawSettingField, because the loop below casts the
    // index back to a field: index 6 is Start. A swapped pair would mark the wrong override.
    const bool differs[kDrawSettingFieldCount] = {
        draw.fillMode != kFillModeStroke,
        draw.enableOutlineMaterials,
        floatDiffers(draw.fillDelay, builtIn.fillDelay),
        floatDiffers(draw.fillDuration, builtIn.fillDuration),
        floatDiffers(draw.modelFillOpacity, builtIn.modelFillOpacity),
        colorDiffers(draw.textFillColor, builtIn.textFillColor),
        floatDiffers(draw.start, builtIn.start),
        floatDiffers(draw.duration, builtIn.duration),
        floatDiffers(draw.speed, builtIn.speed),
        floatDiffers(draw.strokeWidth, builtIn.strokeWidth),
        floatDiffers(draw.jitter, builtIn.jitter),
        floatDiffers(draw.opacity, builtIn.opacity),
    };
    for (std::size_t index = 0; index < kDrawSettingFieldCount; ++index) {
        // Fields equal to the default are skipped rather than cleared, so overrides already
        // present stay.
        if (differs[index]) setDrawOverride(object, static_cast<DrawSettingField>(index), true);
    }
}

void overrideKeyframedDrawFields(Scene& scene)
{
    // Each object id with the first object that has it.
    std::unordered_map<std::string, SceneObject*> objects;
    // emplace ignores an id that is already in the map. The stored pointers hold because nothing
    // in this function adds or removes objects.
    for (SceneObject& object : scene.objects)
        objects.emplace(object.id, &object);
    for (const TimelineTrack& track : scene.tracks) {
        if (track.keyframes.empty()) continue;
        const std::optional<DrawSettingField> field = drawSettingFieldForProperty(track.property);
        if (!field) continue;
        const auto object = objects.find(track.objectId);
        if (object == objects.end()) continue;
        setDrawOverride(*object->second, *field, true);
    }
}

} // namespace

bool floatDiffers(float a, float b)
{
    // The tolerance is absolute, not relative to size: 1.0 and 1.0005 differ, 0.5 and 0.5000005 do
    // not. NaN on either side gives false.
    return std::fabs(a - b) > kDrawValueTolerance;
}

bool colorDiffers(const Color4& a, const Color4& b)
{
    return floatDiffers(a.r, b.r) || floatDiffers(a.g, b.g) || floatDiffers(a.b, b.b) || floatDiffers(a.a, b.a);
}

void ensureDefaultDrawProfiles(std::vector<ProgressiveDrawProfile>& profiles, std::string_view defaultId,
                               std::string_view idPrefix)
{
    ensureDefaultProfiles(profiles, defaultId, idPrefix);
}

void ensureDefaultDrawProfiles(std::vector<PencilStyleProfile>& profiles, std::string_view defaultId,
                               std::string_view idPrefix)
{
    ensureDefaultProfiles(profiles, defaultId, idPrefix);
}

void normalizeDrawProfiles(ProjectSettings& settings)
{
    ensureDefaultDrawProfiles(settings.progressiveDrawProfiles, kDefaultProgressiveDrawProfileId,
                              kProgressiveProfileIdPrefix);
    ensureDefaultDrawProfiles(settings.pencilStyleProfiles, kDefaultPencilStyleProfileId, kPencilProfileIdPrefix);
    for (ProgressiveDrawProfile& profile : settings.progressiveDrawProfiles)
        clampProgressiveProfile(profile);
    for (PencilStyleProfile& profile : settings.pencilStyleProfiles)
        clampPencilProfile(profile);
}

void migrateLegacyDrawOverrides(Project& project)
{
    for (Scene& scene : project.scenes) {
        for (SceneObject& object : scene.objects)
            overrideChangedDrawValues(object);
        // Needs the whole scene, since tracks name their objects by id; keys it adds follow those
        // of the value pass in drawOverrides.
        overrideKeyframedDrawFields(scene);
    }
}

} // namespace kavro_engine
