#pragma once

// Procedural definition files (".kavro-proc.json") and preset files (".kavro-preset.json").
// A definition made from a preset keeps a reference to the preset file, a snapshot of the preset's
// parameters and only its own differences (the overrides): load rebuilds the effective parameters as
// snapshot plus overrides, save recomputes the overrides as the difference from the snapshot.
// The mesh cache and OBJ export (procedural_mesh_cache.cpp, obj_export.cpp) are members here too.

#include "document/utf8_path.hpp"
#include "procedural/procedural_constants.hpp"
#include "document/project_folder.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

struct ProceduralGenerationResult;

struct ProceduralDependency {
    std::string assetId;
    std::string role = std::string(kProceduralDependencyDefaultRole);
    bool required = true;
};

struct ProceduralPresetReference {
    std::string id;
    std::filesystem::path path; // relative to the definition file's folder, or absolute
    int32_t revision = 1;
};

struct ProceduralCacheInfo {
    std::string generationKey;      // key of the generation whose mesh is cached
    std::filesystem::path meshPath; // empty: the default cache location
};

struct ProceduralPresetSnapshot {
    int32_t revision = 0;
    nlohmann::json parameters = nlohmann::json::object();
};

struct ProceduralAssetDefinition {
    int32_t format = kProceduralDefinitionFormat;
    std::string generatorId;
    uint32_t generatorVersion = 1;
    std::string displayName;
    uint64_t seed = 0;
    std::string quality = std::string(kProceduralQualityFinal); // "final" or "preview"
    std::vector<ProceduralDependency> dependencies;
    ProceduralPresetReference preset;
    ProceduralCacheInfo cache;
    nlohmann::json parameters = nlohmann::json::object(); // effective parameters; generators read only these
    nlohmann::json overrides = nlohmann::json::object();  // as read from the file; never written
    ProceduralPresetSnapshot presetSnapshot;
    bool presetChanged = false; // load: the preset file's revision differs from the reference's
    bool presetMissing = false; // load: the referenced preset file does not exist
};

struct ProceduralPresetDefinition {
    int32_t format = kProceduralPresetFormat;
    std::string id; // derived from the file name on load when empty
    std::string generatorId;
    uint32_t generatorVersion = 1;
    int32_t revision = 1;
    std::string displayName;
    uint64_t seed = 0;
    nlohmann::json parameters = nlohmann::json::object();
};

// Every file function throws std::runtime_error (or a file-system error) on failure, except
// loadMeshCache, which reports its failure in the result's error. A writer's `keep` lists the files
// that the tidy of leftover temporary files beside the target must leave (the files the project and
// its definitions list).
class ProceduralAssetSerializer {
public:
    // `project` is the project that names the file: a file named inside its folder that the project's
    // rule refuses (projectFileReadRefusal) is not read, and neither is a preset the definition names
    // inside it. Every read runs under the load budget.
    static ProceduralAssetDefinition load(const std::filesystem::path& path, const ProjectFolder& project);
    static void save(const ProceduralAssetDefinition& definition, const std::filesystem::path& path,
                     const std::vector<std::filesystem::path>& keep = {});
    // As load, the definition as the file stores it: its preset is not read.
    static ProceduralAssetDefinition loadStored(const std::filesystem::path& path, const ProjectFolder& project);
    static ProceduralPresetDefinition loadPreset(const std::filesystem::path& path, const ProjectFolder& project);
    static void savePreset(const ProceduralPresetDefinition& preset, const std::filesystem::path& path,
                           const std::vector<std::filesystem::path>& keep = {});

    static ProceduralGenerationResult loadMeshCache(const std::filesystem::path& path, const ProjectFolder& project);
    // `insideFolder`, when set, is the project folder: a folder on the way to `path` that leads out
    // of it is refused (kPathLeavesFolderPrefix) before any folder is created or file written.
    static void saveMeshCache(const ProceduralGenerationResult& result, const std::filesystem::path& path,
                              const std::filesystem::path& insideFolder = {},
                              const std::vector<std::filesystem::path>& keep = {});
    // `insideFolder` and `keep` as for saveMeshCache, for the OBJ file and its MTL file alike. Each
    // file is replaced whole: a link standing under its name is replaced, never written through.
    static void exportObj(const ProceduralGenerationResult& result, const std::filesystem::path& path,
                          const std::filesystem::path& insideFolder = {},
                          const std::vector<std::filesystem::path>& keep = {});
};

// Objects merge key by key, recursively; any other overlay value (scalar, array, null) replaces the base whole.
nlohmann::json mergeJsonObjects(const nlohmann::json& base, const nlohmann::json& overlay);
// What the target changes relative to the base: per key recursively for objects, else the whole
// target, or an empty object when they are equal. Keys the target lacks leave no trace.
nlohmann::json diffJsonObjects(const nlohmann::json& base, const nlohmann::json& target);
nlohmann::json jsonObjectOrEmpty(nlohmann::json&& value);

// A message of this subsystem about a file: the fixed prefix followed by the path.
std::string withPath(std::string_view prefix, const std::filesystem::path& path);

// Writes one JSON document of this subsystem through a temporary file beside it and a rename over the target,
// creating missing parent folders first. The open and write failures of the temporary file throw the
// given prefix followed by the temporary path.
void writeProceduralJsonFile(const std::filesystem::path& path, nlohmann::json document,
                             std::string_view temporaryOpenError, std::string_view temporaryWriteError,
                             const std::vector<std::filesystem::path>& keep = {});

// File forms. Writing a definition stores "overrides" (the difference from the preset snapshot) and
// never "parameters"; reading one sets both parameters and overrides from the stored overrides.
void to_json(nlohmann::json& json, const ProceduralDependency& dependency);
void from_json(const nlohmann::json& json, ProceduralDependency& dependency);
void to_json(nlohmann::json& json, const ProceduralPresetReference& reference);
void from_json(const nlohmann::json& json, ProceduralPresetReference& reference);
void to_json(nlohmann::json& json, const ProceduralCacheInfo& cache);
void from_json(const nlohmann::json& json, ProceduralCacheInfo& cache);
void to_json(nlohmann::json& json, const ProceduralPresetSnapshot& snapshot);
void from_json(const nlohmann::json& json, ProceduralPresetSnapshot& snapshot);
void to_json(nlohmann::json& json, const ProceduralAssetDefinition& definition);
void from_json(const nlohmann::json& json, ProceduralAssetDefinition& definition);
void to_json(nlohmann::json& json, const ProceduralPresetDefinition& preset);
void from_json(const nlohmann::json& json, ProceduralPresetDefinition& preset);

} // namespace kavro_engine
