// Reading and writing procedural definition and preset files, with preset resolution and the
// override merge and diff.

#include "procedural/procedural_asset_serializer.hpp"

#include "document/atomic_file.hpp"
#include "document/document_constants.hpp"
#include "document/json_document.hpp"
#include "document/json_rules.hpp"
#include "document/json_depth.hpp"
#include "document/load_budget.hpp"
#include "document/project_file_read.hpp"

#include <functional>
#include <stdexcept>

namespace kavro_engine {

namespace {

// Joins a generator id and a file stem when loadPreset has to make up an id for a preset.
constexpr char kProceduralPresetIdSeparator = ':';
// This prefix and those below are completed with a file path when thrown, so each has to end in
// its own colon and space.
constexpr std::string_view kProceduralAssetOpenError = "Procedural asset file cannot be opened: ";
constexpr std::string_view kProceduralAssetInvalidError = "Procedural asset JSON is invalid: ";
constexpr std::string_view kProceduralAssetEmptyGeneratorError = "Procedural asset generatorId cannot be empty: ";
constexpr std::string_view kProceduralAssetTemporaryOpenError = "Procedural asset temporary file cannot be opened: ";
constexpr std::string_view kProceduralAssetTemporaryWriteError = "Procedural asset temporary file cannot be written: ";
constexpr std::string_view kProceduralPresetOpenError = "Procedural preset cannot be opened: ";
constexpr std::string_view kProceduralPresetInvalidError = "Procedural preset JSON is invalid: ";
constexpr std::string_view kProceduralPresetLoadBudgetPrefix = "Procedural preset would not load: ";
constexpr std::string_view kProceduralPresetEmptyGeneratorError = "Procedural preset generatorId cannot be empty: ";
constexpr std::string_view kProceduralPresetTemporaryOpenError = "Procedural preset temporary file cannot be opened: ";
constexpr std::string_view kProceduralPresetTemporaryWriteError =
    "Procedural preset temporary file cannot be written: ";

using nlohmann::json;

// Builds a two-line message: the prefix with the path, then the reason taken from the caught
// exception.
std::string invalidFileMessage(std::string_view prefix, const std::filesystem::path& path, const std::exception& error)
{
    return withPath(prefix, path) + "\n" + error.what();
}

// Paths are stored as UTF-8 text, so they pass through a string and pathFromUtf8 instead of being
// read as a path directly. The writers use pathToUtf8 for the opposite direction, and the two have
// to stay paired.
void readPath(const json& document, std::string_view key, std::filesystem::path& out)
{
    std::string text;
    readOptional(document, key, text, std::string());
    out = pathFromUtf8(text);
}

// A record that the file may hold under a key; a value that is not an object is ignored.
template <class T> void readObjectOrIgnore(const json& document, std::string_view key, T& out)
{
    const auto it = document.find(key);
    // Returning here leaves `out` as it was, so the caller must have set it to its defaults
    // beforehand. The definition's from_json does that by resetting the whole record first.
    if (it == document.end() || !it->is_object()) return;
    it->get_to(out);
}

// "overrides" when present, else the legacy "parameters"; anything that is not an object is empty.
json readStoredOverrides(const json& document)
{
    const auto overrides = document.find("overrides");
    // The presence of the key decides, not its type: a file with "overrides": null and a filled
    // "parameters" gives an empty object, and the legacy key is not looked at.
    if (overrides != document.end()) return jsonObjectOrEmpty(nlohmann::json(*overrides));
    const auto parameters = document.find("parameters");
    if (parameters != document.end()) return jsonObjectOrEmpty(nlohmann::json(*parameters));
    return json::object();
}

// Works from the effective parameters, not from definition.overrides, so an edit reaches the file
// only through definition.parameters. With a snapshot of {"height":4,"width":2} and parameters of
// {"height":6,"width":2}, the result is {"height":6}, which resolvePreset later merges over the
// same snapshot.
json overridesToStore(const ProceduralAssetDefinition& definition)
{
    const json& base = definition.presetSnapshot.parameters;
    // Without a preset id or a filled snapshot there is nothing to subtract, so the parameters are
    // stored in full.
    if (definition.preset.id.empty() || !base.is_object() || base.empty()) return definition.parameters;
    return diffJsonObjects(base, definition.parameters);
}

// Rebuilds the effective parameters from the referenced preset: snapshot plus overrides. An empty
// snapshot is filled from the preset file as it is now; a stored one stays as it was.
void resolvePreset(ProceduralAssetDefinition& definition, const std::filesystem::path& definitionPath,
                   const ProjectFolder& project)
{
    ProceduralPresetReference& reference = definition.preset;
    // Both the id and the path are needed to count as a reference. The id is only tested for being
    // non-empty; the file is found by its path, and its own id is not compared with this one.
    if (reference.id.empty() || reference.path.empty()) {
        definition.parameters = definition.overrides;
        return;
    }
    // A relative reference is resolved against the definition's folder, not the working directory.
    // When reference.path is absolute, the / operator drops the left side and the absolute path is
    // used alone.
    const std::filesystem::path presetPath = definitionPath.parent_path() / reference.path;
    // A preset path the file system refuses to look at (a name too long, a link loop) is missing too.
    std::error_code error;
    if (!std::filesystem::exists(presetPath, error)) {
        definition.presetMissing = true;
        definition.parameters = definition.overrides;
        return;
    }
    const ProceduralPresetDefinition preset = ProceduralAssetSerializer::loadPreset(presetPath, project);
    // Must come before the snapshot is filled below, because that step copies the preset's
    // revision into the reference and the two would then be equal.
    definition.presetChanged = preset.revision != reference.revision;
    ProceduralPresetSnapshot& snapshot = definition.presetSnapshot;
    // A filled snapshot shields the definition from later edits of the preset file: those show
    // only in presetChanged. A preset without parameters leaves the snapshot empty, so it is
    // filled again at the next load.
    if (snapshot.parameters.empty()) {
        snapshot.revision = preset.revision;
        snapshot.parameters = preset.parameters;
        reference.revision = preset.revision;
    }
    // The snapshot is the base and the overrides the overlay, so an override wins for a key both
    // hold. Only parameters come from the preset; its seed is not copied to the definition.
    definition.parameters = jsonObjectOrEmpty(mergeJsonObjects(snapshot.parameters, definition.overrides));
}

// Reads a definition or preset through the project's door and hands its parsed document to `read`:
// a missing or unreadable file throws `words.openError` with its path; a refused one (the project's
// rule, not a regular file, too large, a tree that would pass kDefinitionJsonTreeMaxBytes, or a parse
// past the load budget) its own message; a file that does not parse, or whose records do not read,
// `invalidError` with its path and the reason.
void readDefinitionFile(const std::filesystem::path& path, const ProjectFolder& project,
                        const ProjectFileReadWords& words, std::string_view invalidError,
                        const std::function<void(const json& document)>& read)
{
    readProjectFileOrThrow(path, project, {kDefinitionFileMaxBytes}, words, [&](std::string&& bytes) {
        ParsedJsonTree tree;
        {
            // The text lives only in this inner block, so its memory is released before `read`
            // runs. That matters for a definition, whose `read` may go on to load a preset file
            // while the tree is still held.
            const std::string text = std::move(bytes);
            // Has to run ahead of the parse: once the tree is built, the memory this limit guards
            // would already be in use.
            requireJsonTreeWithin(text, kDefinitionJsonTreeMaxBytes, words.budgetPrefix, path);
            try {
                parseJsonTextInto(text, tree.document);
            } catch (const LoadBudgetExceeded&) {
                // Passing the budget says nothing about the file's syntax, so the exception keeps
                // its type and is not reworded as invalid JSON. This handler must stay ahead of
                // the general one.
                throw;
            } catch (const std::exception& error) {
                throw std::runtime_error(invalidFileMessage(invalidError, path, error));
            }
        }
        try {
            // Whatever `read` throws gets this file's path in front. When a definition's preset
            // fails to load with an ordinary error, the message therefore names the definition
            // first and carries the preset's own message on the following lines.
            read(tree.document);
        } catch (const LoadBudgetExceeded&) {
            throw;
        } catch (const std::exception& error) {
            throw std::runtime_error(invalidFileMessage(invalidError, path, error));
        }
    });
}

} // namespace

// Merging {"b":{"c":5},"e":7} over {"a":1,"b":{"c":2}} gives {"a":1,"b":{"c":5},"e":7}: "b" is an
// object on both sides and is merged inside, "e" is added, "a" stays. A null in the overlay is
// stored as null; it does not remove the key.
json mergeJsonObjects(const json& base, const json& overlay)
{
    if (!base.is_object() || !overlay.is_object()) return overlay;
    json merged = base;
    for (const auto& [key, value] : overlay.items()) {
        const auto it = merged.find(key);
        if (it != merged.end()) {
            *it = mergeJsonObjects(*it, value);
        } else {
            merged[key] = value;
        }
    }
    return merged;
}

// For base {"a":1,"b":{"c":2,"d":3}} and target {"a":1,"b":{"c":5,"d":3}} the result is
// {"b":{"c":5}}. The equal "a" and "d" each come back from the recursion as an empty object and
// are skipped.
json diffJsonObjects(const json& base, const json& target)
{
    if (!base.is_object() || !target.is_object()) {
        if (base == target) return json::object();
        return target;
    }
    json diff = json::object();
    // Walks the target's keys only, so a key found just in the base is not recorded, and merging
    // the result over that base brings it back.
    for (const auto& [key, value] : target.items()) {
        const auto it = base.find(key);
        if (it == base.end()) {
            diff[key] = value;
            continue;
        }
        json change = diffJsonObjects(*it, value);
        if (change.is_object() && change.empty()) continue;
        diff[key] = std::move(change);
    }
    return diff;
}

// Takes an rvalue because an object is moved out, not copied. Callers that read from a document
// they must not change pass a temporary copy.
json jsonObjectOrEmpty(json&& value)
{
    if (value.is_object()) return std::move(value);
    return json::object();
}

void writeProceduralJsonFile(const std::filesystem::path& path, json document, std::string_view temporaryOpenError,
                             std::string_view temporaryWriteError, const std::vector<std::filesystem::path>& keep)
{
    // A bare file name has no parent part, so there is no folder to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // Formatting first: text that is not valid UTF-8 fails here, before any file is touched.
    const std::string text = writeJsonDocument(std::move(document));
    AtomicWriteMessages messages{temporaryOpenError, temporaryWriteError};
    messages.keep = keep;
    writeFileAtomically(path, text, messages);
}

// --- Records ---

void to_json(json& json, const ProceduralDependency& dependency)
{
    json = {{"assetId", dependency.assetId}, {"role", dependency.role}, {"required", dependency.required}};
}

void from_json(const json& json, ProceduralDependency& dependency)
{
    readOptional(json, "assetId", dependency.assetId, std::string());
    readOptional(json, "role", dependency.role, std::string(kProceduralDependencyDefaultRole));
    readOptional(json, "required", dependency.required, true);
}

void to_json(json& json, const ProceduralPresetReference& reference)
{
    json = {{"id", reference.id}, {"path", pathToUtf8(reference.path)}, {"revision", reference.revision}};
}

void from_json(const json& json, ProceduralPresetReference& reference)
{
    readOptional(json, "id", reference.id, std::string());
    readPath(json, "path", reference.path);
    readOptional(json, "revision", reference.revision, 1);
}

void to_json(json& json, const ProceduralCacheInfo& cache)
{
    json = {{"generationKey", cache.generationKey}, {"meshPath", pathToUtf8(cache.meshPath)}};
}

void from_json(const json& json, ProceduralCacheInfo& cache)
{
    readOptional(json, "generationKey", cache.generationKey, std::string());
    readPath(json, "meshPath", cache.meshPath);
}

void to_json(json& json, const ProceduralPresetSnapshot& snapshot)
{
    json = {{"revision", snapshot.revision}, {"parameters", snapshot.parameters}};
}

void from_json(const json& json, ProceduralPresetSnapshot& snapshot)
{
    readOptional(json, "revision", snapshot.revision, 0);
    // Cleared first so that a missing "parameters" key cannot leave values from an earlier use of
    // the record. An empty result also has a meaning: it makes resolvePreset fill the snapshot
    // from the preset file.
    snapshot.parameters = json::object();
    const auto parameters = json.find("parameters");
    // In this function `json` names the parameter, so the type has to be written in full to make
    // the copy. Before `::`, as in json::object(), the name still finds the type.
    if (parameters != json.end()) snapshot.parameters = jsonObjectOrEmpty(nlohmann::json(*parameters));
}

void to_json(json& json, const ProceduralAssetDefinition& definition)
{
    json = json::object();
    // Writes the current format constant, not definition.format, since the layout below is the one
    // being produced.
    json["format"] = kProceduralDefinitionFormat;
    json["generatorId"] = definition.generatorId;
    json["generatorVersion"] = definition.generatorVersion;
    json["displayName"] = definition.displayName;
    json["seed"] = definition.seed;
    json["quality"] = definition.quality;
    json["dependencies"] = definition.dependencies;
    // An unset preset or cache is left out of the file. Reading accepts that, because an absent
    // key keeps the defaults of the fresh record.
    if (!definition.preset.id.empty() || !definition.preset.path.empty()) json["preset"] = definition.preset;
    if (!definition.cache.generationKey.empty() || !definition.cache.meshPath.empty()) json["cache"] = definition.cache;
    json["overrides"] = overridesToStore(definition);
    json["presetSnapshot"] = definition.presetSnapshot;
}

void from_json(const json& json, ProceduralAssetDefinition& definition)
{
    // The reset also clears presetChanged and presetMissing, which are not stored in the file and
    // would otherwise survive from an earlier load into the same object.
    definition = ProceduralAssetDefinition{};
    readOptional(json, "format", definition.format, kProceduralDefinitionFormat);
    // A lower number is raised to the current one; a higher number is kept as read.
    if (definition.format < kProceduralDefinitionFormat) definition.format = kProceduralDefinitionFormat;
    readOptional(json, "generatorId", definition.generatorId, std::string());
    readOptional(json, "generatorVersion", definition.generatorVersion, 1u);
    readOptional(json, "displayName", definition.displayName, std::string());
    readOptional(json, "seed", definition.seed, uint64_t{0});
    readOptional(json, "quality", definition.quality, std::string(kProceduralQualityFinal));
    readOptional(json, "dependencies", definition.dependencies, std::vector<ProceduralDependency>());
    readObjectOrIgnore(json, "preset", definition.preset);
    readObjectOrIgnore(json, "cache", definition.cache);
    definition.overrides = readStoredOverrides(json);
    // This is the state loadStored returns: parameters holding only the overrides. In load,
    // resolvePreset then replaces them with the merged set when a preset is found.
    definition.parameters = definition.overrides;
    readOptional(json, "presetSnapshot", definition.presetSnapshot, ProceduralPresetSnapshot{});
}

void to_json(json& json, const ProceduralPresetDefinition& preset)
{
    json = json::object();
    json["format"] = kProceduralPresetFormat;
    json["id"] = preset.id;
    json["generatorId"] = preset.generatorId;
    json["generatorVersion"] = preset.generatorVersion;
    // Written exactly as given. Definitions notice an edited preset only by comparing this number,
    // so whoever changes the parameters must also change the revision.
    json["revision"] = preset.revision;
    json["displayName"] = preset.displayName;
    json["seed"] = preset.seed;
    json["parameters"] = preset.parameters;
}

void from_json(const json& json, ProceduralPresetDefinition& preset)
{
    // Gives `parameters` its empty object, which stands when the key is missing. An absent id
    // stays empty here, as this function does not know the file name; loadPreset fills it in.
    preset = ProceduralPresetDefinition{};
    readOptional(json, "format", preset.format, kProceduralPresetFormat);
    readOptional(json, "id", preset.id, std::string());
    readOptional(json, "generatorId", preset.generatorId, std::string());
    readOptional(json, "generatorVersion", preset.generatorVersion, 1u);
    readOptional(json, "revision", preset.revision, 1);
    readOptional(json, "displayName", preset.displayName, std::string());
    readOptional(json, "seed", preset.seed, uint64_t{0});
    const auto parameters = json.find("parameters");
    if (parameters != json.end()) preset.parameters = jsonObjectOrEmpty(nlohmann::json(*parameters));
}

// --- Files ---

std::string withPath(std::string_view prefix, const std::filesystem::path& path)
{
    return std::string(prefix) + path.string();
}

ProceduralAssetDefinition ProceduralAssetSerializer::load(const std::filesystem::path& path,
                                                          const ProjectFolder& project)
{
    ProceduralAssetDefinition definition;
    readDefinitionFile(path, project, {kProceduralAssetOpenError, kProceduralAssetLoadBudgetPrefix},
                       kProceduralAssetInvalidError, [&](const json& document) {
                           document.get_to(definition);
                           // Runs after the record is read, since it needs the reference, the
                           // overrides and the snapshot. The path goes along because the preset's
                           // location is relative to it.
                           resolvePreset(definition, path, project);
                       });
    return definition;
}

ProceduralAssetDefinition ProceduralAssetSerializer::loadStored(const std::filesystem::path& path,
                                                                const ProjectFolder& project)
{
    ProceduralAssetDefinition definition;
    readDefinitionFile(path, project, {kProceduralAssetOpenError, kProceduralAssetLoadBudgetPrefix},
                       kProceduralAssetInvalidError, [&](const json& document) { document.get_to(definition); });
    return definition;
}

void ProceduralAssetSerializer::save(const ProceduralAssetDefinition& definition, const std::filesystem::path& path,
                                     const std::vector<std::filesystem::path>& keep)
{
    // Checked before the write begins, so a refused definition creates no folder and leaves the
    // existing file alone.
    if (definition.generatorId.empty()) throw std::runtime_error(withPath(kProceduralAssetEmptyGeneratorError, path));
    writeProceduralJsonFile(path, json(definition), kProceduralAssetTemporaryOpenError,
                            kProceduralAssetTemporaryWriteError, keep);
}

ProceduralPresetDefinition ProceduralAssetSerializer::loadPreset(const std::filesystem::path& path,
                                                                 const ProjectFolder& project)
{
    ProceduralPresetDefinition preset;
    readDefinitionFile(path, project, {kProceduralPresetOpenError, kProceduralPresetLoadBudgetPrefix},
                       kProceduralPresetInvalidError, [&](const json& document) {
                           document.get_to(preset);
                           // Two stem calls are needed for the double extension:
                           // "oak.kavro-preset.json" becomes "oak.kavro-preset", then "oak". The
                           // derived id follows the file name, so renaming a file without a stored
                           // id changes its id.
                           if (preset.id.empty()) {
                               // oak.kavro-preset.json of generator "tree" becomes "tree:oak".
                               const std::u8string stem = path.filename().stem().stem().u8string();
                               // The UTF-8 bytes of the stem are copied one by one into an
                               // ordinary string, so a name outside ASCII keeps its encoding.
                               preset.id = preset.generatorId + kProceduralPresetIdSeparator +
                                           std::string(stem.begin(), stem.end());
                           }
                       });
    return preset;
}

void ProceduralAssetSerializer::savePreset(const ProceduralPresetDefinition& preset, const std::filesystem::path& path,
                                           const std::vector<std::filesystem::path>& keep)
{
    if (preset.generatorId.empty()) throw std::runtime_error(withPath(kProceduralPresetEmptyGeneratorError, path));
    // The conversion goes through the preset's to_json, which stores the parameters in full;
    // unlike a definition, a preset has no base to be compared with.
    writeProceduralJsonFile(path, json(preset), kProceduralPresetTemporaryOpenError,
                            kProceduralPresetTemporaryWriteError, keep);
}

} // namespace kavro_engine
