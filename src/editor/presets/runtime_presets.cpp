// EditorApp::Runtime's preset files: finding them in the search folders, telling project presets from
// the others, copying, importing, renaming, saving an asset as a user preset and updating an asset
// from its preset. Listing and the local test run every frame and never throw; the others log a
// failure as one line.

#include "document/ids.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/authoring_constants.hpp"
#include "editor/procedural/procedural_files.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime.hpp"
#include "platform/environment.hpp"

#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace kavro_engine {

namespace {

constexpr const char* kPresetBaseSuffix = "_preset";
constexpr const char* kPresetFallbackBase = "preset";
// Copies into the project and saves into the user folder hand freeFileName different counter
// starts; an import hands it none.
constexpr int kCopyCounterStart = 2;
constexpr int kUserPresetCounterStart = 1;
constexpr const char* kProceduralPresetCopied = "Procedural preset copied to project";
constexpr const char* kProceduralPresetImported = "Procedural preset imported";
constexpr const char* kProceduralPresetRenamed = "Procedural preset renamed";
constexpr const char* kProceduralAssetUpdatedFromPreset = "Procedural asset updated from preset";
constexpr const char* kPresetCopiedPrefix = "Procedural preset copied to project: ";
constexpr const char* kPresetImportedPrefix = "Procedural preset imported: ";
constexpr const char* kPresetRenamedPrefix = "Procedural preset renamed: ";
constexpr const char* kPresetSavedPrefix = "Procedural preset saved: ";
constexpr const char* kAssetUpdatedFromPresetPrefix = "Procedural asset updated from preset: ";
constexpr const char* kPresetCopyFailedPrefix = "Procedural preset copy failed: ";
constexpr const char* kPresetImportFailedPrefix = "Procedural preset import failed: ";
constexpr const char* kPresetRenameFailedPrefix = "Procedural preset rename failed: ";
constexpr const char* kPresetSaveFailedPrefix = "Procedural preset save failed: ";
constexpr const char* kPresetUpdateFailedPrefix = "Procedural asset preset update failed: ";
// Followed by why the user preset folder is not known (the platform names its variables).
constexpr std::string_view kUserConfigFolderNotSet = "Cannot save procedural preset: ";
constexpr const char* kRenameNotLocalWarning = "Only project-local procedural presets can be renamed";
constexpr std::string_view kRenameSkippedDefinitionPrefix = "Preset rename passed over an unreadable definition: ";
constexpr const char* kPresetNameEmpty = "preset display name is empty";
constexpr const char* kPresetNameTaken = "a preset with this name already exists";

// The working folder, or nothing when it cannot be read (it may have been deleted under the process).
std::filesystem::path workingFolder()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : folder;
}

// Gives paths one spelling so that they can be compared with ==. With the working folder /work,
// "presets/../a.json" becomes "/work/a.json". The normalising is purely textual: links are not
// followed and the file need not exist. If the working folder cannot be read, a relative path
// stays relative.
std::filesystem::path absoluteNormal(const std::filesystem::path& path)
{
    return (path.is_absolute() ? path : workingFolder() / path).lexically_normal();
}

// The save folder, and for a copy also the id, are built from the generator id, so callers check
// it before creating any folder.
void requireGenerator(const ProceduralPresetDefinition& presetDefinition)
{
    if (presetDefinition.generatorId.empty()) throw std::runtime_error(std::string(kPresetGeneratorIdEmptyError));
}

// The definition file's folder, against which its preset path is resolved.
std::filesystem::path definitionFolder(const std::filesystem::path& projectFolder, const AssetRecord& asset)
{
    return (projectFolder / asset.source).parent_path();
}

} // namespace

std::vector<std::filesystem::path> EditorApp::Runtime::scanProceduralPresets(const std::string& generatorId)
{
    if (generatorId.empty()) return {};
    // Without a saved project the project path stays empty, and projectDirectory is not asked.
    const std::filesystem::path project = document.projectPath.empty() ? std::filesystem::path() : projectDirectory();
    return listPresetFiles(
        presetSearchFolders(generatorId, project, resourcesBase, workingFolder(), userApplicationDataFolder()));
}

// Answers false outside editor mode and for a project without a path. renameProceduralPreset
// relies on this as its gate before it touches any file.
bool EditorApp::Runtime::isProjectLocalPreset(const std::filesystem::path& presetPath)
{
    if (!isEditorMode() || document.projectPath.empty()) return false;
    return isPresetBelowProject(presetPath, absoluteNormal(projectDirectory()), workingFolder());
}

// Writes the preset under a free name in the project's folder for its generator. The source file
// is not changed, and the copy keeps its display name and parameters; only its id is replaced.
void EditorApp::Runtime::copyPresetToProject(const std::filesystem::path& presetPath)
{
    if (!isEditorMode()) return;
    try {
        ProceduralPresetDefinition copy = preset(presetPath);
        requireGenerator(copy);
        const std::filesystem::path folder = projectPresetSaveFolder(projectDirectory(), copy.generatorId);
        std::filesystem::create_directories(folder);

        // The file name comes from the first of display name, id and file stem that is not empty.
        // If cleaning it leaves nothing, the generator id is used: "rock" gives "rock_preset".
        std::string text = copy.displayName;
        if (text.empty()) text = copy.id;
        if (text.empty()) text = presetFileStem(presetPath);
        std::string base = sanitizeFileBase(text);
        if (base.empty()) base = copy.generatorId + kPresetBaseSuffix;
        const std::filesystem::path target = freeFileName(folder, base, kProceduralPresetSuffix, kCopyCounterStart);

        // Built from the base name, not from the final file name: generator "rock" with base
        // "mossy" gives "rock:mossy", whatever freeFileName made of the file name.
        copy.id = copy.generatorId + ":" + base;
        ProceduralAssetSerializer::savePreset(copy, target, listedProjectFiles());
        markProjectChanged(kProceduralPresetCopied, true);
        appendLog(LogSeverity::Info, std::string(kPresetCopiedPrefix) + pathToUtf8(target));
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string(kPresetCopyFailedPrefix) + error.what());
    }
}

// Brings a preset file into the project and creates a procedural asset that uses it. The files are
// written first and the asset record is added last, so a failure while loading or writing leaves
// the asset list and the selection as they were, though a folder or preset file already written
// stays on disk.
void EditorApp::Runtime::importProceduralPreset(const std::filesystem::path& file)
{
    try {
        const ProceduralPresetDefinition imported =
            ProceduralAssetSerializer::loadPreset(file, ProjectFolder(projectDirectory()));
        requireGenerator(imported);
        const std::filesystem::path folder = projectPresetSaveFolder(projectDirectory(), imported.generatorId);
        std::filesystem::create_directories(folder);

        std::string base = sanitizeFileBase(imported.displayName.empty() ? presetFileStem(file) : imported.displayName);
        if (base.empty()) base = kPresetFallbackBase;
        // No counter: importing the same preset again reuses the file already in the project.
        const std::filesystem::path target = freeFileName(folder, base, kProceduralPresetSuffix, std::nullopt);
        // A preset file already under this name is kept and not overwritten.
        if (!std::filesystem::exists(target))
            ProceduralAssetSerializer::savePreset(imported, target, listedProjectFiles());

        AssetRecord record;
        // The asset id is new on each import, so importing one preset twice gives two assets that
        // share one preset file.
        record.id = makeId(kProceduralAssetIdPrefix);
        record.name = imported.displayName.empty() ? presetFileStem(file) : imported.displayName;
        record.type = AssetKind::Procedural;
        record.generatorId = imported.generatorId;
        // The definition file is named after the new asset id, not the display name, so assets
        // with equal names do not collide.
        record.source = std::filesystem::path(kProjectAssetsFolder) / kProceduralAssetFolder /
                        (kForkedFilePrefix + record.id + std::string(kProceduralDefinitionSuffix));
        const std::filesystem::path definitionFile = projectDirectory() / record.source;

        ProceduralAssetDefinition definition;
        definition.generatorId = imported.generatorId;
        definition.generatorVersion = imported.generatorVersion;
        definition.seed = imported.seed;
        definition.displayName = record.name;
        definition.quality = kProceduralQualityPreview;
        definition.preset.id = imported.id;
        definition.preset.revision = imported.revision;
        // Stored relative to the definition file's own folder, the same base that renaming and
        // updating resolve it against. Changing the base in one place would break the link in the
        // others.
        definition.preset.path = relativeCanonicalPath(target, definitionFile.parent_path());
        // The snapshot records the preset's revision and parameters as they were at import, apart
        // from the asset's own working parameters below.
        definition.presetSnapshot.revision = imported.revision;
        definition.presetSnapshot.parameters = imported.parameters;
        // Parameters that are not a JSON object, null for instance, become an empty object here,
        // while the snapshot keeps them as they came.
        definition.parameters = imported.parameters.is_object() ? imported.parameters : nlohmann::json::object();
        definition.cache.meshPath = proceduralMeshCacheRelativePath(record.id);
        // Runs before the write: if it throws, neither the definition file nor the asset record is
        // added.
        requireRealPathInsideFolder(definitionFile, projectDirectory());
        ProceduralAssetSerializer::save(definition, definitionFile, listedProjectFiles());

        // The record is moved from here on, so its fields must not be read again; the code below
        // goes through the index.
        document.project.assets.push_back(std::move(record));
        const std::size_t index = document.project.assets.size() - 1;
        selection.selectedAsset = static_cast<int>(index);
        // -1 means nothing selected. The object and layer selections are cleared so that the
        // inspector shows the new asset.
        selection.selectedObject = -1;
        selection.selectedVisualLayer = -1;
        selection.sceneContentSelected = false;
        selection.assetInspector = true;
        markProjectChanged(kProceduralPresetImported, true);
        // Taken only after push_back, which can reallocate the list and would leave an earlier
        // reference dangling.
        AssetRecord& asset = document.project.assets[index];
        queueProceduralAsset(asset, false);
        appendLog(LogSeverity::Info, std::string(kPresetImportedPrefix) + asset.name);
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string(kPresetImportFailedPrefix) + error.what());
    }
}

// Returns the preset's new path, or an empty path when the rename is refused or fails. Everything
// that can be checked is checked before the first write; then the new file is written, the old one
// removed, and the assets, selection and previews are moved over to the new path.
std::filesystem::path EditorApp::Runtime::renameProceduralPreset(const std::filesystem::path& presetPath,
                                                                 const std::string& newName)
{
    if (!isProjectLocalPreset(presetPath)) {
        appendLog(LogSeverity::Warning, kRenameNotLocalWarning);
        return {};
    }
    try {
        // The normalised form is what the asset links and the current selection are compared with
        // below.
        const std::filesystem::path original = absoluteNormal(presetPath);
        ProceduralPresetDefinition renamed = preset(original);
        const std::string base = sanitizeFileBase(newName);
        // Also refuses a name that is not empty itself but has nothing left once cleaned for use
        // as a file name.
        if (base.empty()) throw std::runtime_error(kPresetNameEmpty);
        const std::filesystem::path target = original.parent_path() / (base + std::string(kProceduralPresetSuffix));
        // An equal target is allowed: the new name may clean to the same file name, and then the
        // file is rewritten in place with its new display name.
        if (target != original && std::filesystem::exists(target)) throw std::runtime_error(kPresetNameTaken);
        // Both ends are checked, since the old file is removed and the new one written.
        requireRealPathInsideFolder(original, projectDirectory());
        requireRealPathInsideFolder(target, projectDirectory());

        // The assets whose definitions point at this preset; unreadable definitions are passed over,
        // each named in the log.
        std::vector<std::pair<std::string, ProceduralAssetDefinition>> users;
        const std::filesystem::path root = projectDirectory();
        for (const AssetRecord& asset : document.project.assets) {
            if (asset.type != AssetKind::Procedural) continue;
            // A try of its own for each asset, so that one unreadable definition does not stop the
            // whole rename.
            try {
                ProceduralAssetDefinition definition = proceduralDefinition(asset);
                if (definition.preset.path.empty()) continue;
                // For the project /p, a definition in /p/a/defs and the link
                // "../presets/old.json", this gives /p/a/presets/old.json, which can then equal
                // original.
                const std::filesystem::path resolved =
                    absoluteNormal(definitionFolder(root, asset) / definition.preset.path);
                if (resolved == original) users.emplace_back(asset.id, std::move(definition));
            } catch (const std::exception& error) {
                // Its definition keeps the old preset path, so the asset loses its preset: say so.
                appendLog(LogSeverity::Warning,
                          std::string(kRenameSkippedDefinitionPrefix) + asset.name + ": " + error.what());
            }
        }

        // Only the display name changes; the preset keeps its id, revision and parameters.
        renamed.displayName = newName;
        ProceduralAssetSerializer::savePreset(renamed, target, listedProjectFiles());
        // The old file goes only after the new one is saved, so a failed save leaves the original
        // in place. When both paths are equal the removal must be skipped, or it would delete the
        // file just written.
        if (target != original) std::filesystem::remove(original);
        // The target holds the staged edits now; a staged entry left under the old path would bring the
        // old file back, or the old name, at the next save.
        removePresetFromCache(original);

        for (auto& [assetId, definition] : users) {
            const AssetRecord* asset = findProceduralAsset(document.project, assetId);
            if (!asset) continue;
            // Worked out separately for each asset, because the link is relative to that asset's
            // definition folder.
            definition.preset.path = relativeCanonicalPath(target, definitionFolder(root, *asset));
            // The key recorded for the earlier definition must not be carried over into the
            // changed one; updateAssetFromPreset clears it for the same reason.
            definition.cache.generationKey.clear();
            applyProceduralDefinition(assetId, std::move(definition));
        }
        // The selection may hold a relative spelling of the path, so it is normalised before
        // comparing. It then follows the file, and the panel keeps the preset selected.
        if (!selection.selectedPreset.empty() && absoluteNormal(selection.selectedPreset) == original)
            selection.selectedPreset = target;
        // Both keys are forgotten: the old one has lost its file, and the target's content is new
        // even when the path stayed the same.
        invalidatePresetPreview(original);
        invalidatePresetPreview(target);
        markProjectChanged(kProceduralPresetRenamed, true);
        appendLog(LogSeverity::Info, std::string(kPresetRenamedPrefix) + pathToUtf8(target));
        return target;
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string(kPresetRenameFailedPrefix) + error.what());
        return {};
    }
}

// Turns an asset's current parameters into a preset in the user's own folder, outside the project.
// The project is therefore not marked as changed, and the asset is not linked to the new preset.
// An unknown asset id is ignored without a log line.
void EditorApp::Runtime::saveProceduralPresetToAppData(const std::string& assetId)
{
    const AssetRecord* asset = findProceduralAsset(document.project, assetId);
    if (!asset) return;
    const std::optional<std::filesystem::path> appData = userApplicationDataFolder();
    if (!appData) {
        appendLog(LogSeverity::Error,
                  std::string(kUserConfigFolderNotSet) + std::string(userApplicationDataFolderNotSet()));
        return;
    }
    try {
        const ProceduralAssetDefinition definition = proceduralDefinition(*asset);
        const std::filesystem::path folder = userPresetSaveFolder(*appData, definition.generatorId);
        std::filesystem::create_directories(folder);
        // An unnamed asset uses its generator id as the file name, and "preset" if cleaning leaves
        // nothing.
        std::string base = sanitizeFileBase(asset->name.empty() ? definition.generatorId : asset->name);
        if (base.empty()) base = kPresetFallbackBase;
        const std::filesystem::path target =
            freeFileName(folder, base, kProceduralPresetSuffix, kUserPresetCounterStart);

        // A preset carries parameters, not the asset's seed.
        ProceduralPresetDefinition saved;
        saved.id = definition.generatorId + ":" + base;
        saved.generatorId = definition.generatorId;
        saved.generatorVersion = definition.generatorVersion;
        saved.displayName = asset->name;
        // The asset's full parameters are saved, not just its overrides, so the preset does not
        // depend on the one the asset came from.
        saved.parameters = definition.parameters;
        ProceduralAssetSerializer::savePreset(saved, target, listedProjectFiles());
        appendLog(LogSeverity::Info, std::string(kPresetSavedPrefix) + pathToUtf8(target));
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string(kPresetSaveFailedPrefix) + error.what());
    }
}

// Reloads the linked preset and rebuilds the asset's parameters from it. An unknown asset, or one
// without both a preset id and a preset path, is left alone without a message.
void EditorApp::Runtime::updateAssetFromPreset(const std::string& assetId)
{
    const AssetRecord* asset = findProceduralAsset(document.project, assetId);
    if (!asset) return;
    try {
        ProceduralAssetDefinition definition = proceduralDefinition(*asset);
        if (definition.preset.id.empty() || definition.preset.path.empty()) return;
        const ProceduralPresetDefinition source =
            preset(definitionFolder(projectDirectory(), *asset) / definition.preset.path);
        // The link and the snapshot get the same revision, so both name the state of the preset
        // that the parameters were built from.
        definition.preset.revision = source.revision;
        definition.presetSnapshot.revision = source.revision;
        definition.presetSnapshot.parameters = source.parameters;
        // The overrides are merged with the preset's fresh parameters and are not altered here, so
        // the next update can merge them again. A result that is not an object becomes an empty
        // one.
        definition.parameters = jsonObjectOrEmpty(mergeJsonObjects(source.parameters, definition.overrides));
        definition.cache.generationKey.clear();
        // Copied before the definition is applied, so that the log line need not read through the
        // asset pointer after the document has been changed.
        const std::string name = asset->name;
        applyProceduralDefinition(assetId, std::move(definition));
        markProjectChanged(kProceduralAssetUpdatedFromPreset, true);
        appendLog(LogSeverity::Info, std::string(kAssetUpdatedFromPresetPrefix) + name);
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string(kPresetUpdateFailedPrefix) + error.what());
    }
}

} // namespace kavro_engine
