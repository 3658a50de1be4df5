// JSON form of the project's top level, settings, soundtrack, sequence entries and markers.

#include "document/project_records.hpp"

#include "document/json_rules.hpp"
#include "document/json_writer.hpp"

namespace kavro_engine {

namespace {

// Markers: a marker made in code has no name; one read without a name is called "Marker".
constexpr std::string_view kReadMarkerName = "Marker";

} // namespace

// A value without a row in kMsaaModeKeys is named "none".
std::string_view msaaModeName(MsaaMode mode)
{
    return enumKey(mode, kMsaaModeKeys, MsaaMode::None);
}

// Text that matches no key, such as "2x", gives None instead of failing the read.
MsaaMode msaaModeFromName(std::string_view name)
{
    return enumFromKey(name, kMsaaModeKeys, MsaaMode::None);
}

// Legacy has no row in the table, so it would be named "auto". An entry written before
// resolveSequence has run would lose the mark that its duration mode is still open.
std::string_view sequenceDurationModeName(SequenceDurationMode mode)
{
    return enumKey(mode, kSequenceDurationModeKeys, SequenceDurationMode::Auto);
}

// The result is Auto or Custom, never Legacy; the entry reader sets Legacy itself when the key is
// absent.
SequenceDurationMode sequenceDurationModeFromName(std::string_view name)
{
    return enumFromKey(name, kSequenceDurationModeKeys, SequenceDurationMode::Auto);
}

// Ranges are not checked here: an fps of 0 is stored as read and reported later by
// validateProjectLevel.
void from_json(const nlohmann::json& json, ProjectSettings& settings)
{
    readRequired(json, "fps", settings.fps);
    readRequired(json, "width", settings.width);
    readRequired(json, "height", settings.height);
    // The mode is read as text first, so a missing key and an unknown name both end as None.
    std::string msaaKey;
    readOptional(json, "msaa", msaaKey, std::string(msaaModeName(MsaaMode::None)));
    settings.msaa = msaaModeFromName(msaaKey);
    readOptional(json, "previewEdges", settings.previewEdges, true);
    // A missing list becomes one default profile, not an empty list, matching the initial value in
    // ProjectSettings. The same holds for the pencil styles below.
    readOptional(json, "progressiveDrawProfiles", settings.progressiveDrawProfiles,
                 std::vector<ProgressiveDrawProfile>{ProgressiveDrawProfile{}});
    readOptional(json, "pencilStyleProfiles", settings.pencilStyleProfiles,
                 std::vector<PencilStyleProfile>{PencilStyleProfile{}});
}

// The one list of members behind both to_json and writeJson, so the two forms carry the same keys.
// A new setting needs a line here and one in from_json, or it is lost on a save and reload.
template <class Members> void visitJsonMembers(const ProjectSettings& settings, Members& members)
{
    members("fps", settings.fps);
    members("width", settings.width);
    members("height", settings.height);
    members("msaa", msaaModeName(settings.msaa));
    members("previewEdges", settings.previewEdges);
    members("progressiveDrawProfiles", settings.progressiveDrawProfiles);
    members("pencilStyleProfiles", settings.pencilStyleProfiles);
}

void to_json(nlohmann::json& json, const ProjectSettings& settings)
{
    treeFromJsonMembers(json, settings);
}

void writeJson(JsonWriter& writer, const ProjectSettings& settings)
{
    writeJsonMembers(writer, settings);
}

// Only the asset id is required; without the other keys the soundtrack is on at volume 1.
void from_json(const nlohmann::json& json, ProjectAudio& audio)
{
    readRequired(json, "assetId", audio.assetId);
    readOptional(json, "enabled", audio.enabled, true);
    readOptional(json, "volume", audio.volume, 1.0f);
}

template <class Members> void visitJsonMembers(const ProjectAudio& audio, Members& members)
{
    members("assetId", audio.assetId);
    members("enabled", audio.enabled);
    members("volume", audio.volume);
}

void to_json(nlohmann::json& json, const ProjectAudio& audio)
{
    treeFromJsonMembers(json, audio);
}

void writeJson(JsonWriter& writer, const ProjectAudio& audio)
{
    writeJsonMembers(writer, audio);
}

// The defaults for a missing start and duration are markers, not usable times: resolveSequence
// turns a negative start into the running end and a duration of 0 or less into the scene's length.
void from_json(const nlohmann::json& json, SequenceEntry& entry)
{
    readRequired(json, "sceneId", entry.sceneId);
    readOptional(json, "enabled", entry.enabled, true);
    readOptional(json, "startTick", entry.startTick, kSequenceAppendStartTick);
    readOptional(json, "inTick", entry.inTick, int64_t{0});
    readOptional(json, "durationTick", entry.durationTick, kSequenceSceneDurationTick);
    readOptional(json, "speed", entry.speed, 1.0f);
    // An entry from before the key existed is marked so that normalisation can resolve it.
    const auto mode = json.find("durationMode");
    // A missing key is kept apart from "auto" because the stored duration may have been set by
    // hand. With a scene of 2 s, or 12000 ticks, resolveSequence turns a stored 6000 into Custom
    // and a stored 12000 into Auto.
    if (mode == json.end()) {
        entry.durationMode = SequenceDurationMode::Legacy;
        return;
    }
    std::string modeKey;
    readValue(*mode, modeKey);
    // An unknown name gives Auto, and resolveSequence then replaces the stored durationTick with
    // the scene's length.
    entry.durationMode = sequenceDurationModeFromName(modeKey);
}

template <class Members> void visitJsonMembers(const SequenceEntry& entry, Members& members)
{
    members("sceneId", entry.sceneId);
    members("enabled", entry.enabled);
    members("startTick", entry.startTick);
    members("inTick", entry.inTick);
    members("durationTick", entry.durationTick);
    members("speed", entry.speed);
    // Written as text from the key table, so the enum's numbers never reach the file.
    members("durationMode", sequenceDurationModeName(entry.durationMode));
}

void to_json(nlohmann::json& json, const SequenceEntry& entry)
{
    treeFromJsonMembers(json, entry);
}

void writeJson(JsonWriter& writer, const SequenceEntry& entry)
{
    writeJsonMembers(writer, entry);
}

// No key is required. A marker without an id keeps an empty one, as no id is made here.
void from_json(const nlohmann::json& json, Marker& marker)
{
    readOptional(json, "id", marker.id, std::string());
    readOptional(json, "name", marker.name, std::string(kReadMarkerName));
    readOptional(json, "timeTick", marker.timeTick, int64_t{0});
    readOptional(json, "color", marker.color, std::string(kDefaultMarkerColor));
}

template <class Members> void visitJsonMembers(const Marker& marker, Members& members)
{
    members("id", marker.id);
    members("name", marker.name);
    members("timeTick", marker.timeTick);
    members("color", marker.color);
}

void to_json(nlohmann::json& json, const Marker& marker)
{
    treeFromJsonMembers(json, marker);
}

void writeJson(JsonWriter& writer, const Marker& marker)
{
    writeJsonMembers(writer, marker);
}

// Reads the values as stored, without migrating or repairing them. A missing format stays empty,
// so validateProjectLevel reports it instead of taking the file for a current one.
void from_json(const nlohmann::json& json, Project& project)
{
    readOptional(json, "format", project.format, std::string());
    readOptional(json, "schemaVersion", project.schemaVersion, 0);
    readOptional(json, "projectId", project.projectId, std::string());
    readOptional(json, "name", project.name, std::string(kDefaultProjectName));
    readRequired(json, "settings", project.settings);
    readOptional(json, "assets", project.assets, std::vector<AssetRecord>());
    readOptional(json, "scenes", project.scenes, std::vector<Scene>());
    readOptional(json, "sequence", project.sequence, std::vector<SequenceEntry>());
    readOptional(json, "markers", project.markers, std::vector<Marker>());
    const auto audio = json.find("audio");
    // An explicit null means the same as no key: no soundtrack.
    if (audio == json.end() || audio->is_null()) {
        // Clears a soundtrack the passed project may already hold, which would otherwise survive
        // the read.
        project.audio.reset();
        return;
    }
    // Read into a local first, so project.audio is replaced only once the whole soundtrack has
    // been read.
    ProjectAudio soundtrack;
    from_json(*audio, soundtrack);
    project.audio = std::move(soundtrack);
}

template <class Members> void visitJsonMembers(const Project& project, Members& members)
{
    members("format", project.format);
    members("schemaVersion", project.schemaVersion);
    members("projectId", project.projectId);
    members("name", project.name);
    members("settings", project.settings);
    members("assets", project.assets);
    members("scenes", project.scenes);
    members("sequence", project.sequence);
    members("markers", project.markers);
    // The key is left out when there is no soundtrack, which the reader turns back into an empty
    // optional.
    if (project.audio) members("audio", *project.audio);
}

void to_json(nlohmann::json& json, const Project& project)
{
    treeFromJsonMembers(json, project);
}

void writeJson(JsonWriter& writer, const Project& project)
{
    writeJsonMembers(writer, project);
}

} // namespace kavro_engine
