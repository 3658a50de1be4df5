// EditorApp::Runtime's procedural generation requests: asset generations, preset previews and draft
// previews become jobs of the queue, with progress callbacks that write their state under
// generationMutex from the worker thread.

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

void EditorApp::Runtime::queueProceduralAsset(AssetRecord& asset, bool restart)
{
    pendingProceduralAssets.insert(asset.id);
    std::optional<std::string> replacedJob;
    {
        std::lock_guard lock(generationMutex);
        const auto job = std::find_if(proceduralJobs.begin(), proceduralJobs.end(),
                                      [&](const auto& entry) { return entry.second == asset.id; });
        if (job != proceduralJobs.end()) {
            if (!restart) return;
            replacedJob = job->first;
            proceduralJobs.erase(job);
        }
    }
    if (replacedJob) jobQueue.cancel(*replacedJob);

    try {
        ProceduralAssetDefinition definition = proceduralDefinition(asset);
        if (asset.generatorId.empty()) asset.generatorId = definition.generatorId;
        const std::shared_ptr<ProceduralGenerator> generator = generatorRegistry.find(definition.generatorId);
        if (!generator) {
            std::lock_guard lock(generationMutex);
            generationStates[asset.id] =
                generationErrorState(std::string(kNoRegisteredGeneratorError) + definition.generatorId);
            appendLog(std::string(kNoGeneratorRegisteredLog) + definition.generatorId);
            return;
        }
        const uint32_t version = generator->descriptor().version;
        if (version != definition.generatorVersion) {
            definition.generatorVersion = version;
            definition.cache.generationKey.clear();
            setProceduralDefinition(asset.id, definition);
        }
        ProceduralGenerationContext context = makeProceduralGenerationContext(definition, projectDirectory(), asset.id);
        context.generationKey = definition.cache.generationKey;
        context.progress = [this, assetId = asset.id](const GenerationProgress& progress) {
            std::lock_guard lock(generationMutex);
            applyGenerationProgress(generationStates[assetId], progress, false);
            return true;
        };
        const std::string jobId = jobQueue.submit(generator, std::move(definition), std::move(context));
        std::lock_guard lock(generationMutex);
        proceduralJobs[jobId] = asset.id;
        markGenerationQueued(generationStates[asset.id], jobId);
    } catch (const std::exception& error) {
        std::lock_guard lock(generationMutex);
        generationStates[asset.id] = generationErrorState(error.what());
        appendLog(std::string(kGenerationCouldNotStartLog) + error.what());
    }
}

void EditorApp::Runtime::queuePresetPreview(const std::filesystem::path& presetPath)
{
    const std::string key = presetKey(presetPath);
    {
        std::lock_guard lock(generationMutex);
        if (presetPreviewResults.contains(key)) return;
        for (const auto& job : presetPreviewJobs)
            if (job.second == key) return;
    }
    try {
        const ProceduralPresetDefinition presetDefinition = preset(presetPath);
        const std::shared_ptr<ProceduralGenerator> generator = generatorRegistry.find(presetDefinition.generatorId);
        if (!generator) {
            throw std::runtime_error(std::string(kNoGeneratorRegisteredForError) + presetDefinition.generatorId);
        }
        ProceduralAssetDefinition definition =
            presetPreviewDefinition(presetDefinition, generator->descriptor().version);
        const auto revision = presetPreviewRevisions.find(key);
        ProceduralGenerationContext context = previewGenerationContext(
            definition, projectDirectory(), kPresetPreviewCacheFolder, key,
            presetPreviewGenerationKey(key, revision == presetPreviewRevisions.end() ? 0 : revision->second));
        // Reports reach the preview only while this job is the preset's current one: a job cancelled
        // by an edit can still report once it starts, and would mark the forgotten preview running,
        // so that asking for it again would never queue a new job.
        auto submitted = std::make_shared<std::string>();
        context.progress = [this, key, submitted](const GenerationProgress& progress) {
            std::lock_guard lock(generationMutex);
            if (!submitted->empty() && !presetPreviewJobs.contains(*submitted)) return true;
            applyGenerationProgress(presetPreviewStates[key], progress, true);
            return true;
        };
        const std::string jobId = jobQueue.submit(generator, std::move(definition), std::move(context));
        std::lock_guard lock(generationMutex);
        *submitted = jobId;
        markGenerationQueued(presetPreviewStates[key], jobId);
        presetPreviewJobs[jobId] = key;
    } catch (const std::exception& error) {
        std::lock_guard lock(generationMutex);
        ProceduralGenerationState& state = presetPreviewStates[key];
        state.running = false;
        state.stage = std::string(kStageFailed);
        state.error = error.what();
    }
}

void EditorApp::Runtime::queueProceduralAssetDraftPreview(const std::string& key, ProceduralAssetDefinition definition)
{
    try {
        const std::shared_ptr<ProceduralGenerator> generator = generatorRegistry.find(definition.generatorId);
        if (!generator) {
            throw std::runtime_error(std::string(kNoGeneratorRegisteredForError) + definition.generatorId);
        }
        ProceduralGenerationContext context =
            previewGenerationContext(definition, projectDirectory(), kDraftPreviewCacheFolder, key, key);
        context.progress = [this](const GenerationProgress& progress) {
            std::lock_guard lock(generationMutex);
            applyGenerationProgress(draftState, progress, true);
            return true;
        };
        {
            // The draft's "Queued" goes first: a report of the new job must not be overwritten by it.
            std::lock_guard lock(generationMutex);
            draftState = ProceduralGenerationState{};
            draftState.running = true;
            draftState.stage = std::string(kStageQueued);
        }
        draftJobId = jobQueue.submit(generator, std::move(definition), std::move(context));
    } catch (const std::exception& error) {
        std::lock_guard lock(generationMutex);
        draftState = ProceduralGenerationState{};
        draftState.stage = std::string(kStageFailed);
        draftState.error = error.what();
    }
}

void EditorApp::Runtime::cancelProceduralGeneration(const std::string& assetId)
{
    std::optional<std::string> jobId;
    {
        std::lock_guard lock(generationMutex);
        for (const auto& job : proceduralJobs) {
            if (job.second != assetId) continue;
            jobId = job.first;
            break;
        }
    }
    if (!jobId) return;
    jobQueue.cancel(*jobId);
    appendLog(std::string(kCancellationRequestedLog) + assetId);
}

// Erases the asset's job entry (so that its late result is dropped) and cancels the job.
std::optional<std::string> EditorApp::Runtime::takeAssetJob(const std::string& assetId)
{
    std::optional<std::string> jobId;
    {
        std::lock_guard lock(generationMutex);
        const auto job = std::find_if(proceduralJobs.begin(), proceduralJobs.end(),
                                      [&](const auto& entry) { return entry.second == assetId; });
        if (job == proceduralJobs.end()) return std::nullopt;
        jobId = job->first;
        proceduralJobs.erase(job);
    }
    jobQueue.cancel(*jobId);
    return jobId;
}

void EditorApp::Runtime::regenerateProceduralAsset(const std::string& assetId)
{
    auto& assets = document.project.assets;
    const auto found = std::find_if(assets.begin(), assets.end(), [&](const AssetRecord& asset) {
        return asset.type == AssetKind::Procedural && asset.id == assetId;
    });
    if (found == assets.end()) return;
    AssetRecord& asset = *found;
    takeAssetJob(assetId);
    try {
        ProceduralAssetDefinition definition = proceduralDefinition(asset);
        definition.cache.generationKey.clear();
        applyProceduralDefinition(assetId, std::move(definition));
    } catch (const std::exception& error) {
        appendLog(std::string(kCannotPrepareRegenerationLog) + error.what());
        return;
    }
    // With automatic regeneration on, applying queued the job already and this finds it.
    queueProceduralAsset(asset, false);
    appendLog(std::string(kRegenerationQueuedLog) + asset.name);
}

void EditorApp::Runtime::applyProceduralDefinition(const std::string& assetId, ProceduralAssetDefinition definition)
{
    auto& assets = document.project.assets;
    const auto asset =
        std::find_if(assets.begin(), assets.end(), [&](const AssetRecord& record) { return record.id == assetId; });
    if (asset == assets.end() || asset->type != AssetKind::Procedural) return;
    setProceduralDefinition(assetId, std::move(definition));
    pendingProceduralAssets.insert(assetId);
    if (ui.autoRegenerateProceduralPreview) queueProceduralAsset(*asset, true);
}

std::optional<ProceduralGenerationState> EditorApp::Runtime::proceduralGenerationState(const std::string& assetId)
{
    std::lock_guard lock(generationMutex);
    const auto state = generationStates.find(assetId);
    if (state == generationStates.end()) return std::nullopt;
    return state->second;
}

bool EditorApp::Runtime::isProceduralGenerationPending(const std::string& assetId) const
{
    return pendingProceduralAssets.contains(assetId);
}

void EditorApp::Runtime::requeueRestoredProceduralAsset(const std::string& assetId)
{
    pendingMeshCaches.erase(assetId);
    pendingProceduralAssets.insert(assetId);
    if (!ui.autoRegenerateProceduralPreview) return;
    for (AssetRecord& asset : document.project.assets) {
        if (asset.type != AssetKind::Procedural || asset.id != assetId) continue;
        queueProceduralAsset(asset, true);
        return;
    }
}

void EditorApp::Runtime::ensureProceduralMesh(AssetRecord& asset)
{
    if (!loadCachedProceduralMesh(asset)) queueProceduralAsset(asset, false);
}

} // namespace kavro_engine
