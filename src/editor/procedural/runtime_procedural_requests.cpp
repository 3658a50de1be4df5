// EditorApp::Runtime's procedural generation requests: asset generations, preset previews and draft
// previews become jobs of the generation tracker, whose progress reports write their state from the
// worker thread.

#include "editor/previews/preset_previews.hpp"
#include "editor/procedural/procedural_generation_tracker.hpp"
#include "editor/procedural/procedural_workflow.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/core/runtime.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace kavro_engine {

namespace {

// Texts named Error end up in a job's or preview's error state, while those named Log open a line
// in the editor's log. A missing generator for an asset produces one of each, but for a preset or
// draft preview only the error state.
constexpr std::string_view kNoRegisteredGeneratorError = "No registered generator: ";
constexpr std::string_view kNoGeneratorRegisteredForError = "No generator registered for ";
constexpr std::string_view kNoGeneratorRegisteredLog = "No procedural generator registered: ";
constexpr std::string_view kGenerationCouldNotStartLog = "Procedural generation could not start: ";
constexpr std::string_view kCancellationRequestedLog = "Procedural generation cancellation requested: ";
constexpr std::string_view kCannotPrepareRegenerationLog = "Cannot prepare procedural regeneration: ";
constexpr std::string_view kRegenerationQueuedLog = "Procedural regeneration queued: ";

} // namespace

// Starts a generation for the asset, or keeps the one under way. With restart false an existing
// job stays and the call changes nothing but the pending mark; with restart true that job is
// unmapped first, so its late result is dropped. Failures do not reach the caller: they become the
// asset's error state and a log line, and the asset stays pending.
void EditorApp::Runtime::queueProceduralAsset(AssetRecord& asset, bool restart)
{
    // Marked before the early return and before anything can fail: while the id is in this set,
    // loadCachedProceduralMesh refuses the mesh cache file, and a successful result in
    // collectAssetResult takes it out again.
    pendingProceduralAssets.insert(asset.id);
    if (!restart && generationTracker->hasAssetJob(asset.id)) return;
    generationTracker->takeAssetJob(asset.id);

    try {
        ProceduralAssetDefinition definition = proceduralDefinition(asset);
        // A record without a generator id adopts the definition's; one already set is left alone.
        if (asset.generatorId.empty()) asset.generatorId = definition.generatorId;
        const std::shared_ptr<ProceduralGenerator> generator = generatorRegistry.find(definition.generatorId);
        if (!generator) {
            generationTracker->setAssetState(
                asset.id, generationErrorState(std::string(kNoRegisteredGeneratorError) + definition.generatorId));
            appendLog(LogSeverity::Error, std::string(kNoGeneratorRegisteredLog) + definition.generatorId);
            return;
        }
        const uint32_t version = generator->descriptor().version;
        // The definition follows the registered generator: with version 1 stored and version 2
        // registered, it becomes 2, loses its generation key and is stored back. Otherwise
        // loadCachedProceduralMesh would go on rejecting the asset's cache for the version
        // mismatch.
        if (version != definition.generatorVersion) {
            definition.generatorVersion = version;
            definition.cache.generationKey.clear();
            setProceduralDefinition(asset.id, definition);
        }
        // The context and its key are read from the definition here, because the submit call below
        // moves the definition away.
        ProceduralGenerationContext context = makeProceduralGenerationContext(definition, projectDirectory(), asset.id);
        context.generationKey = definition.cache.generationKey;
        generationTracker->submitAssetJob(asset.id, generator, std::move(definition), std::move(context));
    } catch (const std::exception& error) {
        generationTracker->setAssetState(asset.id, generationErrorState(error.what()));
        appendLog(LogSeverity::Error, std::string(kGenerationCouldNotStartLog) + error.what());
    }
}

// Starts a preview for a preset that has neither a result nor a job. Panels may ask repeatedly,
// since a call that finds a result or a running preview returns at once. Errors go to the preset's
// preview state instead of the log.
void EditorApp::Runtime::queuePresetPreview(const std::filesystem::path& presetPath)
{
    const std::string key = presetKey(presetPath);
    const PresetPreviewEntry* entry = findPresetPreview(presetPreviews, key);
    // An entry alone does not stop the request; it must already hold a result.
    if ((entry && entry->result) || generationTracker->hasPresetPreviewJob(key)) return;
    // One preset preview at a time: a browser full of large trees holds one tree in the making, not all
    // of them. A preset that waits is queued when a panel next asks for it after the running one ends.
    if (generationTracker->hasAnyPresetPreviewJob()) return;
    try {
        const ProceduralPresetDefinition presetDefinition = preset(presetPath);
        const std::shared_ptr<ProceduralGenerator> generator = generatorRegistry.find(presetDefinition.generatorId);
        if (!generator) {
            throw std::runtime_error(std::string(kNoGeneratorRegisteredForError) + presetDefinition.generatorId);
        }
        ProceduralAssetDefinition definition =
            presetPreviewDefinition(presetDefinition, generator->descriptor().version);
        // The generation key is built from the preset's key and its current revision, while the
        // preset's key alone is passed beside the cache folder.
        ProceduralGenerationContext context =
            previewGenerationContext(definition, projectDirectory(), kPresetPreviewCacheFolder, key,
                                     presetPreviewGenerationKey(key, presetPreviewRevision(presetPreviews, key)));
        generationTracker->submitPresetPreviewJob(key, generator, std::move(definition), std::move(context));
    } catch (const std::exception& error) {
        generationTracker->failPresetPreview(key, error.what());
    }
}

// Submits the draft's preview under the key that regenerateDraftPreview computed. That caller has
// already dropped the previous draft job; nothing here does so. The definition comes by value
// because the job takes it over, leaving the open draft untouched.
void EditorApp::Runtime::queueProceduralAssetDraftPreview(const std::string& key, ProceduralAssetDefinition definition)
{
    try {
        const std::shared_ptr<ProceduralGenerator> generator = generatorRegistry.find(definition.generatorId);
        if (!generator) {
            throw std::runtime_error(std::string(kNoGeneratorRegisteredForError) + definition.generatorId);
        }
        // One key serves both as cache key and as generation key; collectDraftResult later names
        // the draft's picture after the generation key that comes back with the result.
        ProceduralGenerationContext context =
            previewGenerationContext(definition, projectDirectory(), kDraftPreviewCacheFolder, key, key);
        generationTracker->submitDraftPreviewJob(generator, std::move(definition), std::move(context));
    } catch (const std::exception& error) {
        generationTracker->failDraftPreview(error.what());
    }
}

// Only requests the stop, and logs nothing when the asset has no job to cancel. The asset stays
// pending, and collectAssetResult reports the cancellation once the job's result arrives.
void EditorApp::Runtime::cancelProceduralGeneration(const std::string& assetId)
{
    if (!generationTracker->cancelAssetJob(assetId)) return;
    appendLog(LogSeverity::Info, std::string(kCancellationRequestedLog) + assetId);
}

void EditorApp::Runtime::forgetProceduralAssetState(const std::string& assetId)
{
    // Both marks must go with the asset: the second holds a generated mesh that the next project
    // save would otherwise still write.
    pendingProceduralAssets.erase(assetId);
    pendingMeshCaches.erase(assetId);
    // A cancelled job still completes; once it is no longer mapped to the asset, result polling drops
    // its result, so a late generation cannot bring the deleted asset's mesh back.
    generationTracker->forgetAsset(assetId);
}

// Generates the asset again from its current definition. The old job has to be forgotten before
// the final queueProceduralAsset call, which passes restart as false and would otherwise settle
// for that job when automatic regeneration is off.
void EditorApp::Runtime::regenerateProceduralAsset(const std::string& assetId)
{
    auto& assets = document.project.assets;
    const auto found = std::find_if(assets.begin(), assets.end(), [&](const AssetRecord& asset) {
        return asset.type == AssetKind::Procedural && asset.id == assetId;
    });
    if (found == assets.end()) return;
    AssetRecord& asset = *found;
    // Forgetting the job drops its late result.
    generationTracker->takeAssetJob(assetId);
    try {
        ProceduralAssetDefinition definition = proceduralDefinition(asset);
        // The emptied key is stored with the definition and reaches the new job through the
        // context that queueProceduralAsset builds.
        definition.cache.generationKey.clear();
        applyProceduralDefinition(assetId, std::move(definition));
    } catch (const std::exception& error) {
        appendLog(LogSeverity::Error, std::string(kCannotPrepareRegenerationLog) + error.what());
        return;
    }
    // With automatic regeneration on, applying queued the job already and this finds it.
    queueProceduralAsset(asset, false);
    appendLog(LogSeverity::Info, std::string(kRegenerationQueuedLog) + asset.name);
}

// Replaces the asset's definition and marks its mesh as due. An id that is unknown or belongs to
// another kind of asset is ignored. With automatic regeneration off no job starts here, and the
// asset waits as pending until something queues it.
void EditorApp::Runtime::applyProceduralDefinition(const std::string& assetId, ProceduralAssetDefinition definition)
{
    auto& assets = document.project.assets;
    const auto asset =
        std::find_if(assets.begin(), assets.end(), [&](const AssetRecord& record) { return record.id == assetId; });
    if (asset == assets.end() || asset->type != AssetKind::Procedural) return;
    setProceduralDefinition(assetId, std::move(definition));
    pendingProceduralAssets.insert(assetId);
    // Restarted because a job already running was given the previous definition.
    if (ui.autoRegenerateProceduralPreview) queueProceduralAsset(*asset, true);
}

std::optional<ProceduralGenerationState> EditorApp::Runtime::proceduralGenerationState(const std::string& assetId)
{
    return generationTracker->assetState(assetId);
}

// Pending is wider than running: it also covers an asset waiting with automatic regeneration off,
// and one whose last generation failed or was cancelled.
bool EditorApp::Runtime::isProceduralGenerationPending(const std::string& assetId) const
{
    return pendingProceduralAssets.contains(assetId);
}

void EditorApp::Runtime::requeueRestoredProceduralAsset(const std::string& assetId)
{
    // The unsaved mesh belongs to the definition that the restore replaced, so it must not be
    // written at the next save.
    pendingMeshCaches.erase(assetId);
    pendingProceduralAssets.insert(assetId);
    if (!ui.autoRegenerateProceduralPreview) return;
    for (AssetRecord& asset : document.project.assets) {
        if (asset.type != AssetKind::Procedural || asset.id != assetId) continue;
        queueProceduralAsset(asset, true);
        return;
    }
}

// Tries the cache file first and generates only when that fails. Repeated calls are harmless
// during a generation: the pending mark makes the load return false, and the queue call then keeps
// the running job.
void EditorApp::Runtime::ensureProceduralMesh(AssetRecord& asset)
{
    if (!loadCachedProceduralMesh(asset)) queueProceduralAsset(asset, false);
}

} // namespace kavro_engine
