#pragma once

// The top level of a project file: the project with its settings, assets, scenes, the global
// sequence, timeline markers and the optional soundtrack.

#include "document/asset_records.hpp"
#include "document/document_constants.hpp"
#include "document/enum_table.hpp"
#include "document/profile_records.hpp"
#include "document/scene_records.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

class JsonWriter;

enum class MsaaMode : int32_t {
    None = 0,
    X4 = 1,
    X8 = 2,
    X16 = 3,
};

enum class SequenceDurationMode : int32_t {
    Auto = 0,   // durationTick follows the scene's duration
    Custom = 1, // durationTick stays as set
    Legacy = 2, // read from an entry without "durationMode"; resolved on load, never written
};

struct ProjectSettings {
    int32_t fps = kDefaultProjectFps;
    int32_t width = kDefaultProjectWidth;   // pixels
    int32_t height = kDefaultProjectHeight; // pixels
    MsaaMode msaa = MsaaMode::None;
    bool previewEdges = true; // "Use edges in previews"
    std::vector<ProgressiveDrawProfile> progressiveDrawProfiles{ProgressiveDrawProfile{}};
    std::vector<PencilStyleProfile> pencilStyleProfiles{PencilStyleProfile{}};

    bool operator==(const ProjectSettings&) const = default;
};

// The global soundtrack.
struct ProjectAudio {
    std::string assetId; // a WAV or MP3 asset
    bool enabled = true;
    float volume = 1.0f;

    bool operator==(const ProjectAudio&) const = default;
};

// One clip of a scene on the global sequence; ticks are 1/6000 s.
struct SequenceEntry {
    std::string sceneId;
    bool enabled = true;
    int64_t startTick = kSequenceAppendStartTick;      // negative: appended after the running end
    int64_t inTick = 0;                                // scene-local tick where the clip enters
    int64_t durationTick = kSequenceSceneDurationTick; // 0 or less: the scene's own duration
    float speed = 1.0f;
    SequenceDurationMode durationMode = SequenceDurationMode::Auto;

    bool operator==(const SequenceEntry&) const = default;
};

// A named, coloured point on the global timeline.
struct Marker {
    std::string id;
    std::string name;
    int64_t timeTick = 0;
    std::string color{kDefaultMarkerColor};

    bool operator==(const Marker&) const = default;
};

struct Project {
    std::string format{kProjectFormat};
    int32_t schemaVersion = kCurrentSchemaVersion;
    std::string projectId;
    std::string name{kDefaultProjectName};
    ProjectSettings settings;
    std::vector<AssetRecord> assets;
    std::vector<Scene> scenes;
    std::vector<SequenceEntry> sequence;
    std::vector<Marker> markers;
    std::optional<ProjectAudio> audio; // absent: no soundtrack

    // Structural edits of the scene list (scene_list_edits.cpp). Indexes are positions in `scenes`;
    // an index outside its list makes an operation return false and change nothing.
    bool addObjectToScene(int sceneIndex, const AssetRecord& asset, float scale, int& objectIndex);
    int createScene();
    bool addVisualLayerToScene(int sceneIndex, const AssetRecord& asset, int& layerIndex);
    bool deleteScene(int index, int& nextIndex);
    bool duplicateScene(int index, int& newIndex);
    bool moveScene(int index, int delta, int& newIndex);
    // One entry per scene in scene order, laid end to end; custom durations, in points and speeds
    // survive, start ticks are recomputed.
    void rebuildSequenceEntries();

    bool operator==(const Project&) const = default;
};

// Unknown text reads as the first key's value; a value outside a table names as its first key.
inline constexpr EnumKey<MsaaMode> kMsaaModeKeys[] = {
    {MsaaMode::None, "none"}, {MsaaMode::X4, "4x"}, {MsaaMode::X8, "8x"}, {MsaaMode::X16, "16x"}};
// Legacy has no key: it is never written and set only when an entry lacks "durationMode".
inline constexpr EnumKey<SequenceDurationMode> kSequenceDurationModeKeys[] = {{SequenceDurationMode::Auto, "auto"},
                                                                              {SequenceDurationMode::Custom, "custom"}};

std::string_view msaaModeName(MsaaMode mode);
MsaaMode msaaModeFromName(std::string_view name);
std::string_view sequenceDurationModeName(SequenceDurationMode mode);
SequenceDurationMode sequenceDurationModeFromName(std::string_view name);

// The project reader keeps the stored schemaVersion (0 when absent) and an empty format when the key
// is missing; migration, normalisation and validation belong to loading. "settings" is required.
void from_json(const nlohmann::json& json, ProjectSettings& settings);
void to_json(nlohmann::json& json, const ProjectSettings& settings);
void writeJson(JsonWriter& writer, const ProjectSettings& settings);
void from_json(const nlohmann::json& json, ProjectAudio& audio);
void to_json(nlohmann::json& json, const ProjectAudio& audio);
void writeJson(JsonWriter& writer, const ProjectAudio& audio);
void from_json(const nlohmann::json& json, SequenceEntry& entry);
void to_json(nlohmann::json& json, const SequenceEntry& entry);
void writeJson(JsonWriter& writer, const SequenceEntry& entry);
void from_json(const nlohmann::json& json, Marker& marker);
void to_json(nlohmann::json& json, const Marker& marker);
void writeJson(JsonWriter& writer, const Marker& marker);
void from_json(const nlohmann::json& json, Project& project);
void to_json(nlohmann::json& json, const Project& project);
void writeJson(JsonWriter& writer, const Project& project);

} // namespace kavro_engine
