// ProceduralGenerationTracker: the editor's generation jobs and the state their worker reports into.

#include "editor/procedural/procedural_generation_tracker.hpp"

#include "editor/core/editor_constants.hpp"

#include <algorithm>
#include <utility>

namespace kavro_engine {
namespace {

// The first job mapped to the value; end when none.
template <typename Map> auto findJobFor(Map& jobs, const std::string& value)
{
    return std::find_if(jobs.begin(), jobs.end(), [&](const auto& job) { return job.second == value; });
}

} // namespace

// --- Submitting ---

std::string ProceduralGenerationTracker::submitAssetJob(const std::string& assetId,
                                                        std::shared_ptr<ProceduralGenerator> generator,
                                                        ProceduralAssetDefinition definition,
                                                        ProceduralGenerationContext context)
{
    context.progress = [this, assetId](const GenerationProgress& progress) {
        std::lock_guard lock(mutex_);
        applyGenerationProgress(assetStates_[assetId], progress, false);
        return true;
    };
    const std::string jobId = queue_.submit(std::move(generator), std::move(definition), std::move(context));
    std::lock_guard lock(mutex_);
    assetJobs_[jobId] = assetId;
    markGenerationQueued(assetStates_[assetId], jobId);
    return jobId;
}

std::string ProceduralGenerationTracker::submitPresetPreviewJob(const std::string& presetKey,
                                                                std::shared_ptr<ProceduralGenerator> generator,
                                                                ProceduralAssetDefinition definition,
                                                                ProceduralGenerationContext context)
{
    // Empty until the queue has named the job: a report before that belongs to it all the same.
    auto submitted = std::make_shared<std::string>();
    context.progress = [this, presetKey, submitted](const GenerationProgress& progress) {
        std::lock_guard lock(mutex_);
        if (!submitted->empty() && !presetJobs_.contains(*submitted)) return true;
        applyGenerationProgress(presetStates_[presetKey], progress, true);
        return true;
    };
    const std::string jobId = queue_.submit(std::move(generator), std::move(definition), std::move(context));
    std::lock_guard lock(mutex_);
    *submitted = jobId;
    markGenerationQueued(presetStates_[presetKey], jobId);
    presetJobs_[jobId] = presetKey;
    return jobId;
}

std::string ProceduralGenerationTracker::submitDraftPreviewJob(std::shared_ptr<ProceduralGenerator> generator,
                                                               ProceduralAssetDefinition definition,
                                                               ProceduralGenerationContext context)
{
    context.progress = [this](const GenerationProgress& progress) {
        std::lock_guard lock(mutex_);
        applyGenerationProgress(draftState_, progress, true);
        return true;
    };
    {
        std::lock_guard lock(mutex_);
        draftState_ = ProceduralGenerationState{};
        draftState_.running = true;
        draftState_.stage = std::string(kStageQueued);
    }
    const std::string jobId = queue_.submit(std::move(generator), std::move(definition), std::move(context));
    std::lock_guard lock(mutex_);
    draftJobId_ = jobId;
    return jobId;
}

// --- Requests that could not start ---

void ProceduralGenerationTracker::setAssetState(const std::string& assetId, ProceduralGenerationState state)
{
    std::lock_guard lock(mutex_);
    assetStates_[assetId] = std::move(state);
}

void ProceduralGenerationTracker::failPresetPreview(const std::string& presetKey, std::string error)
{
    std::lock_guard lock(mutex_);
    ProceduralGenerationState& state = presetStates_[presetKey];
    state.running = false;
    state.stage = std::string(kStageFailed);
    state.error = std::move(error);
}

void ProceduralGenerationTracker::failDraftPreview(std::string error)
{
    std::lock_guard lock(mutex_);
    draftState_ = ProceduralGenerationState{};
    draftState_.stage = std::string(kStageFailed);
    draftState_.error = std::move(error);
}

// --- Finished jobs ---

std::vector<ProceduralJobResult> ProceduralGenerationTracker::takeCompleted()
{
    return queue_.takeCompleted();
}

bool ProceduralGenerationTracker::finishDraftJob(const ProceduralJobResult& completed)
{
    std::lock_guard lock(mutex_);
    if (draftJobId_.empty() || draftJobId_ != completed.jobId) return false;
    draftJobId_.clear();
    finishGeneration(draftState_, completed.result);
    return true;
}

std::optional<std::string> ProceduralGenerationTracker::finishPresetPreviewJob(const ProceduralJobResult& completed)
{
    std::lock_guard lock(mutex_);
    const auto job = presetJobs_.find(completed.jobId);
    if (job == presetJobs_.end()) return std::nullopt;
    std::string presetKey = job->second;
    presetJobs_.erase(job);
    finishGeneration(presetStates_[presetKey], completed.result);
    return presetKey;
}

std::optional<std::string> ProceduralGenerationTracker::finishAssetJob(const ProceduralJobResult& completed)
{
    std::lock_guard lock(mutex_);
    const auto job = assetJobs_.find(completed.jobId);
    if (job == assetJobs_.end()) return std::nullopt;
    std::string assetId = job->second;
    assetJobs_.erase(job);
    finishGeneration(assetStates_[assetId], completed.result);
    return assetId;
}

void ProceduralGenerationTracker::storePresetPreviewResult(const std::string& presetKey,
                                                           ProceduralGenerationResult result)
{
    std::lock_guard lock(mutex_);
    presetResults_[presetKey] = std::move(result);
}

// --- Cancelling ---

std::optional<std::string> ProceduralGenerationTracker::cancelAssetJob(const std::string& assetId)
{
    std::optional<std::string> jobId;
    {
        std::lock_guard lock(mutex_);
        const auto job = findJobFor(assetJobs_, assetId);
        if (job == assetJobs_.end()) return std::nullopt;
        jobId = job->first;
    }
    queue_.cancel(*jobId);
    return jobId;
}

std::optional<std::string> ProceduralGenerationTracker::takeAssetJob(const std::string& assetId)
{
    std::optional<std::string> jobId;
    {
        std::lock_guard lock(mutex_);
        const auto job = findJobFor(assetJobs_, assetId);
        if (job == assetJobs_.end()) return std::nullopt;
        jobId = job->first;
        assetJobs_.erase(job);
    }
    queue_.cancel(*jobId);
    return jobId;
}

void ProceduralGenerationTracker::forgetAsset(const std::string& assetId)
{
    std::vector<std::string> cancelled;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(assetJobs_, [&](const auto& job) {
            if (job.second != assetId) return false;
            cancelled.push_back(job.first);
            return true;
        });
        assetStates_.erase(assetId);
    }
    for (const std::string& jobId : cancelled)
        queue_.cancel(jobId);
}

void ProceduralGenerationTracker::cancelDraftJob()
{
    const std::string jobId = draftJobId();
    if (!jobId.empty()) queue_.cancel(jobId);
}

void ProceduralGenerationTracker::dropDraftJob()
{
    std::string jobId;
    {
        std::lock_guard lock(mutex_);
        jobId = std::exchange(draftJobId_, std::string());
    }
    if (!jobId.empty()) queue_.cancel(jobId);
}

void ProceduralGenerationTracker::forgetPresetPreview(const std::string& presetKey)
{
    std::optional<std::string> jobId;
    {
        std::lock_guard lock(mutex_);
        const auto job = findJobFor(presetJobs_, presetKey);
        if (job != presetJobs_.end()) {
            jobId = job->first;
            presetJobs_.erase(job);
        }
        presetStates_.erase(presetKey);
        presetResults_.erase(presetKey);
    }
    if (jobId) queue_.cancel(*jobId);
}

void ProceduralGenerationTracker::clearPresetPreviews()
{
    std::vector<std::string> cancelled;
    {
        std::lock_guard lock(mutex_);
        for (const auto& job : presetJobs_)
            cancelled.push_back(job.first);
        presetJobs_.clear();
        presetStates_.clear();
        presetResults_.clear();
    }
    for (const std::string& jobId : cancelled)
        queue_.cancel(jobId);
}

void ProceduralGenerationTracker::cancelJob(std::string_view jobId)
{
    queue_.cancel(jobId);
}

void ProceduralGenerationTracker::shutdown()
{
    queue_.shutdown();
}

// --- Reading ---

bool ProceduralGenerationTracker::hasAssetJob(const std::string& assetId) const
{
    std::lock_guard lock(mutex_);
    return findJobFor(assetJobs_, assetId) != assetJobs_.end();
}

bool ProceduralGenerationTracker::hasPresetPreview(const std::string& presetKey) const
{
    std::lock_guard lock(mutex_);
    return presetResults_.contains(presetKey) || findJobFor(presetJobs_, presetKey) != presetJobs_.end();
}

std::optional<ProceduralGenerationState> ProceduralGenerationTracker::assetState(const std::string& assetId) const
{
    std::lock_guard lock(mutex_);
    const auto state = assetStates_.find(assetId);
    if (state == assetStates_.end()) return std::nullopt;
    return state->second;
}

std::optional<ProceduralGenerationState>
ProceduralGenerationTracker::presetPreviewState(const std::string& presetKey) const
{
    std::lock_guard lock(mutex_);
    const auto state = presetStates_.find(presetKey);
    if (state == presetStates_.end()) return std::nullopt;
    return state->second;
}

const ProceduralGenerationResult* ProceduralGenerationTracker::presetPreviewResult(const std::string& presetKey) const
{
    std::lock_guard lock(mutex_);
    const auto result = presetResults_.find(presetKey);
    return result == presetResults_.end() ? nullptr : &result->second;
}

std::optional<ProceduralGenerationState> ProceduralGenerationTracker::activeDraftState() const
{
    std::lock_guard lock(mutex_);
    const bool active =
        draftState_.running || !draftState_.stage.empty() || !draftState_.error.empty() || !draftJobId_.empty();
    if (!active) return std::nullopt;
    return draftState_;
}

void ProceduralGenerationTracker::resetDraftState()
{
    std::lock_guard lock(mutex_);
    draftState_ = ProceduralGenerationState{};
}

std::string ProceduralGenerationTracker::draftJobId() const
{
    std::lock_guard lock(mutex_);
    return draftJobId_;
}

std::unordered_map<std::string, std::string> ProceduralGenerationTracker::assetJobs() const
{
    std::lock_guard lock(mutex_);
    return assetJobs_;
}

std::unordered_map<std::string, std::string> ProceduralGenerationTracker::presetPreviewJobs() const
{
    std::lock_guard lock(mutex_);
    return presetJobs_;
}

bool ProceduralGenerationTracker::idle() const
{
    std::lock_guard lock(mutex_);
    return assetJobs_.empty() && presetJobs_.empty() && draftJobId_.empty();
}

} // namespace kavro_engine
