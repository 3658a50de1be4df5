// EditorApp::Runtime's new procedural assets: a generator's defaults, the open draft saved as an asset,
// and a fork of an existing asset. Each writes its definition file first and appends the record after,
// so a failure never leaves a record without its file.

#include "document/atomic_file.hpp"
#include "document/bounded_file_read.hpp"
#include "document/ids.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_file_read.hpp"
#include "document/project_layout.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/authoring_constants.hpp"
#include "editor/procedural/procedural_files.hpp"
#include "editor/core/runtime.hpp"
#include "procedural/procedural_constants.hpp"
#include "procedural/procedural_mesh_cache.hpp"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace kavro_engine {

namespace {

constexpr const char* kForkNameSuffix = " Fork";
constexpr const char* kDraftAssetBaseSuffix = "_asset";
constexpr uint64_t kNewAssetSeed = 1;
constexpr int kDraftCounterStart = 2;
constexpr int kNewAssetCounterStart = 1;
constexpr const char* kProceduralAssetCreated = "Procedural asset created";
constexpr const char* kProceduralAssetCreatedFromPreset = "Procedural asset created from preset";
constexpr const char* kProceduralAssetForked = "Procedural asset forked";
constexpr const char* kCreateFailedPrefix = "Procedural asset could not be created: ";
constexpr const char* kDraftCreateFailedPrefix = "Procedural asset creation failed: ";
constexpr const char* kForkFailedPrefix = "Procedural fork failed: ";
constexpr const char* kCreatedFromPresetPrefix = "Procedural asset created from preset: ";
constexpr const char* kForkedPrefix = "Procedural asset forked: ";
constexpr const char* kForkCacheNotCopiedPrefix = "Procedural fork copied no mesh cache: ";

// The folder of definition files, relative to the project folder.
std::filesystem::path relativeDefinitionFolder()
{
    return std::filesystem::path(kProjectAssetsFolder) / kProceduralAssetFolder;
}

// The project's folder of definition files, where new definitions are written; throws when it leads
// out of the project through a link.
std::filesystem::path definitionSaveFolder(const std::filesystem::path& projectFolder)
{
    const std::filesystem::path folder = projectFolder / relativeDefinitionFolder();
    requireRealPathInsideFolder(folder, projectFolder);
    return folder;
}

AssetRecord newProceduralRecord(std::string name, std::string generatorId)
{
    AssetRecord record;
    record.id = makeId(kProceduralAssetIdPrefix);
    record.name = std::move(name);
    record.type = AssetKind::Procedural;
    record.generatorId = std::move(generatorId);
    return record;
}

// The new asset is the Inspector's: no object, layer or scene content is selected with it.
void selectNewAsset(EditorSelection& selection, std::size_t assetIndex)
{
    selection.selectedAsset = static_cast<int>(assetIndex);
    selection.selectedObject = -1;
    selection.selectedVisualLayer = -1;
    selection.sceneContentSelected = false;
    selection.assetInspector = true;
}

} // namespace

void EditorApp::Runtime::createProceduralAsset(const char* generatorId)
{
    if (!isEditorMode() || generatorId == nullptr || *generatorId == '\0') return;
    try {
        const std::filesystem::path folder = definitionSaveFolder(projectDirectory());
        std::filesystem::create_directories(folder);
        AssetRecord record = newProceduralRecord(defaultProceduralAssetName(generatorId), generatorId);
        const std::filesystem::path file =
            freeFileName(folder, record.name, kProceduralDefinitionSuffix, kNewAssetCounterStart);
        record.source = relativeDefinitionFolder() / file.filename();

        ProceduralAssetDefinition definition;
        definition.generatorId = generatorId;
        definition.displayName = record.name;
        definition.seed = kNewAssetSeed;
        definition.quality = kProceduralQualityPreview;
        definition.cache.meshPath = proceduralMeshCacheRelativePath(record.id);
        definition.parameters = defaultProceduralParameters(generatorId);

        ProceduralAssetSerializer::save(definition, projectDirectory() / record.source, listedProjectFiles());
        pushUndoSnapshot();
        document.project.assets.push_back(std::move(record));
        selectNewAsset(selection, document.project.assets.size() - 1);
        selection.selectedPreset.clear();
        markProjectChanged(kProceduralAssetCreated, true);
        rescanAssets();
    } catch (const std::exception& error) {
        // Also the folder and the name probes: a panel must never see an exception.
        appendLog(LogSeverity::Error, std::string(kCreateFailedPrefix) + error.what());
    }
}

void EditorApp::Runtime::createAssetFromDraft()
{
    if (!draftDefinition || draftPresetPath.empty()) return;
    try {
        const ProceduralAssetDefinition& draft = *draftDefinition;
        const std::filesystem::path presetFolder = projectPresetSaveFolder(projectDirectory(), draft.generatorId);
        std::filesystem::create_directories(presetFolder);

        const bool local = isPresetBelowProject(draftPresetPath, projectDirectory(), std::filesystem::current_path());
        const std::string base =
            sanitizeFileBase(draft.displayName.empty() ? draft.generatorId + kDraftAssetBaseSuffix : draft.displayName);
        std::filesystem::path presetTarget = draftPresetPath;
        if (!local) {
            presetTarget = freeFileName(presetFolder, base, kProceduralPresetSuffix, kDraftCounterStart);
            ProceduralAssetSerializer::savePreset(preset(draftPresetPath), presetTarget, listedProjectFiles());
        }

        AssetRecord record =
            newProceduralRecord(draft.displayName.empty() ? draft.generatorId : draft.displayName, draft.generatorId);
        const std::filesystem::path folder = definitionSaveFolder(projectDirectory());
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = freeFileName(folder, base, kProceduralDefinitionSuffix, kDraftCounterStart);
        record.source = relativeDefinitionFolder() / file.filename();

        ProceduralAssetDefinition definition = draft;
        definition.displayName = record.name;
        definition.preset.path = relativeCanonicalPath(presetTarget, file.parent_path());
        definition.cache.meshPath = proceduralMeshCacheRelativePath(record.id);
        definition.cache.generationKey.clear();
        ProceduralAssetSerializer::save(definition, file, listedProjectFiles());

        pushUndoSnapshot();
        document.project.assets.push_back(std::move(record));
        const std::size_t index = document.project.assets.size() - 1;
        selectNewAsset(selection, index);
        selection.selectedScene = -1;
        // Closing also empties the Vulkan preview slot, which may point at the draft's mesh.
        closeProceduralDraft();
        markProjectChanged(kProceduralAssetCreatedFromPreset, true);
        AssetRecord& asset = document.project.assets[index];
        queueProceduralAsset(asset, false);
        appendLog(LogSeverity::Info, std::string(kCreatedFromPresetPrefix) + asset.name);
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string(kDraftCreateFailedPrefix) + error.what());
    }
}

void EditorApp::Runtime::forkProceduralAsset(const std::string& assetId)
{
    const AssetRecord* source = findProceduralAsset(document.project, assetId);
    if (!source) return;
    const AssetRecord original = *source;
    try {
        const std::filesystem::path root = projectDirectory();
        ProceduralAssetDefinition definition =
            ProceduralAssetSerializer::load(root / original.source, ProjectFolder(root));
        AssetRecord record = newProceduralRecord(original.name + kForkNameSuffix, original.generatorId);
        record.enabled = original.enabled;
        record.source =
            relativeDefinitionFolder() / (kForkedFilePrefix + record.id + std::string(kProceduralDefinitionSuffix));

        // Only a cache inside the project is copied, and only one the project's rule lets the editor read
        // (the pack would refuse one that leads out through a link): a refused cache fails the fork
        // before anything is written.
        const std::filesystem::path cachedMesh = (root / definition.cache.meshPath).lexically_normal();
        const bool copyCache = !definition.cache.meshPath.empty() && isPathInsideFolder(cachedMesh, root) &&
                               std::filesystem::exists(cachedMesh);
        if (copyCache)
            if (std::string refusal = projectFileReadRefusal(cachedMesh, root); !refusal.empty())
                throw std::runtime_error(refusal);

        definition.displayName = record.name;
        definition.cache.generationKey.clear();
        definition.cache.meshPath = proceduralMeshCacheRelativePath(record.id);
        definitionSaveFolder(root);
        ProceduralAssetSerializer::save(definition, root / record.source, listedProjectFiles());

        // Only a file that begins as a mesh cache is copied, in pieces: anything else the definition
        // names is left where it lies, and the fork is generated afresh below.
        if (copyCache) {
            const std::filesystem::path target = root / definition.cache.meshPath;
            requireWritePathInsideFolder(target, root);
            const std::string refusal = copyProceduralMeshCache(cachedMesh, target, root, listedProjectFiles());
            if (!refusal.empty()) appendLog(LogSeverity::Warning, std::string(kForkCacheNotCopiedPrefix) + refusal);
        }

        pushUndoSnapshot();
        document.project.assets.push_back(std::move(record));
        const std::size_t index = document.project.assets.size() - 1;
        selectNewAsset(selection, index);
        selection.selectedPreset.clear();
        markProjectChanged(kProceduralAssetForked, true);
        AssetRecord& asset = document.project.assets[index];
        if (!loadCachedProceduralMesh(asset)) queueProceduralAsset(asset, false);
        appendLog(LogSeverity::Info, std::string(kForkedPrefix) + asset.name);
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string(kForkFailedPrefix) + error.what());
    }
}

} // namespace kavro_engine
