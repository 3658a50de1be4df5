// JSON form of the project's top level, settings, soundtrack, sequence entries and markers.

#include "document/project_records.hpp"

#include "document/json_rules.hpp"

namespace kavro_engine {

std::string_view msaaModeName(MsaaMode mode)
{
    return enumKey(mode, kMsaaModeKeys, MsaaMode::None);
}

MsaaMode msaaModeFromName(std::string_view name)
{
    return enumFromKey(name, kMsaaModeKeys, MsaaMode::None);
}

std::string_view sequenceDurationModeName(SequenceDurationMode mode)
{
    return enumKey(mode, kSequenceDurationModeKeys, SequenceDurationMode::Auto);
}

SequenceDurationMode sequenceDurationModeFromName(std::string_view name)
{
    return enumFromKey(name, kSequenceDurationModeKeys, SequenceDurationMode::Auto);
}

void from_json(const nlohmann::json& json, ProjectSettings& settings)
{
    readRequired(json, "fps", settings.fps);
    readRequired(json, "width", settings.width);
    readRequired(json, "height", settings.height);
    std::string msaaKey;
    readOptional(json, "msaa", msaaKey, std::string(msaaModeName(MsaaMode::None)));
    settings.msaa = msaaModeFromName(msaaKey);
    readOptional(json, "previewEdges", settings.previewEdges, true);
    readOptional(json, "progressiveDrawProfiles", settings.progressiveDrawProfiles,
                 std::vector<ProgressiveDrawProfile>{ProgressiveDrawProfile{}});
    readOptional(json, "pencilStyleProfiles", settings.pencilStyleProfiles,
                 std::vector<PencilStyleProfile>{PencilStyleProfile{}});
}

void to_json(nlohmann::json& json, const ProjectSettings& settings)
{
    json = nlohmann::json::object();
    json["fps"] = settings.fps;
    json["width"] = settings.width;
    json["height"] = settings.height;
    json["msaa"] = std::string(msaaModeName(settings.msaa));
    json["previewEdges"] = settings.previewEdges;
    json["progressiveDrawProfiles"] = settings.progressiveDrawProfiles;
    json["pencilStyleProfiles"] = settings.pencilStyleProfiles;
}

void from_json(const nlohmann::json& json, ProjectAudio& audio)
{
    readRequired(json, "assetId", audio.assetId);
    readOptional(json, "enabled", audio.enabled, true);
    readOptional(json, "volume", audio.volume, 1.0f);
}

void to_json(nlohmann::json& json, const ProjectAudio& audio)
{
    json = nlohmann::json::object();
    json["assetId"] = audio.assetId;
    json["enabled"] = audio.enabled;
    json["volume"] = audio.volume;
}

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
    if (mode == json.end()) {
        entry.durationMode = SequenceDurationMode::Legacy;
        return;
    }
    std::string modeKey;
    readValue(*mode, modeKey);
    entry.durationMode = sequenceDurationModeFromName(modeKey);
}

void to_json(nlohmann::json& json, const SequenceEntry& entry)
{
    json = nlohmann::json::object();
    json["sceneId"] = entry.sceneId;
    json["enabled"] = entry.enabled;
    json["startTick"] = entry.startTick;
    json["inTick"] = entry.inTick;
    json["durationTick"] = entry.durationTick;
    json["speed"] = entry.speed;
    json["durationMode"] = std::string(sequenceDurationModeName(entry.durationMode));
}

void from_json(const nlohmann::json& json, Marker& marker)
{
    readOptional(json, "id", marker.id, std::string());
    readOptional(json, "name", marker.name, std::string(kReadMarkerName));
    readOptional(json, "timeTick", marker.timeTick, int64_t{0});
    readOptional(json, "color", marker.color, std::string(kDefaultMarkerColor));
}

void to_json(nlohmann::json& json, const Marker& marker)
{
    json = nlohmann::json::object();
    json["id"] = marker.id;
    json["name"] = marker.name;
    json["timeTick"] = marker.timeTick;
    json["color"] = marker.color;
}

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
    if (audio == json.end() || audio->is_null()) {
        project.audio.reset();
        return;
    }
    ProjectAudio soundtrack;
    from_json(*audio, soundtrack);
    project.audio = std::move(soundtrack);
}

void to_json(nlohmann::json& json, const Project& project)
{
    json = nlohmann::json::object();
    json["format"] = project.format;
    json["schemaVersion"] = project.schemaVersion;
    json["projectId"] = project.projectId;
    json["name"] = project.name;
    json["settings"] = project.settings;
    json["assets"] = project.assets;
    json["scenes"] = project.scenes;
    json["sequence"] = project.sequence;
    json["markers"] = project.markers;
    if (project.audio) json["audio"] = *project.audio;
}

} // namespace kavro_engine
