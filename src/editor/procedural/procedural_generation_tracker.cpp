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
    // The maps are keyed by job id, so finding a job by its owner takes a scan. The iterator is
    // only good while the caller holds mutex_. An owner submitted twice has two entries, and which
    // of them comes first is not defined.
    return std::find_if(jobs.begin(), jobs.end(), [&](const auto& job) { return job.second == value; });
}

} // namespace

// --- Submitting ---
//
// Every kind of job goes through the same three steps, in this order:
// 1. under the mutex, its state says "Queued" (before the job exists, so that the worker's first
//    report, which may arrive before submit returns, is never overwritten by it);
// 2. the job is submitted with a report that checks its ticket first;
// 3. under the mutex, the ticket gets the job id and the job is mapped to its owner.
// A report whose ticket is still empty comes from a job whose submit has not returned yet: it is the
// owner's current job, as nothing can forget it before then. Once the ticket is filled, a report
// counts only while the tracker still maps that job to its owner, so a late report of a cancelled or
// forgotten job changes nothing.

std::string ProceduralGenerationTracker::submitAssetJob(const std::string& assetId,
                                                        std::shared_ptr<ProceduralGenerator> generator,
                                                        ProceduralAssetDefinition definition,
                                                        ProceduralGenerationContext context)
{
    // Shared between this call and the report, because the job can go on reporting long after this
    // method has returned.
    auto ticket = std::make_shared<std::string>();
    // The report holds the tracker by pointer, so the tracker must outlive every job that can
    // still report. It answers true even when it ignores the progress: jobs are stopped through
    // queue_.cancel, not through this return value.
    context.progress = [this, assetId, ticket](const GenerationProgress& progress) {
        std::lock_guard lock(mutex_);
        if (!ticket->empty() && !assetJobs_.contains(*ticket)) return true;
        applyGenerationProgress(assetStates_[assetId], progress, false);
        return true;
    };
    {
        // The lock covers only this block. Held across submit, it would block a report that
        // arrives before submit returns.
        std::lock_guard lock(mutex_);
        markGenerationQueued(assetStates_[assetId], {});
    }
    const std::string jobId = queue_.submit(std::move(generator), std::move(definition), std::move(context));
    // The ticket and the map entry change under one lock. If the ticket were filled earlier, a
    // report in between would find a ticket with no mapped job and be dropped as if the job had
    // been forgotten.
    std::lock_guard lock(mutex_);
    *ticket = jobId;
    assetJobs_[jobId] = assetId;
    // Only the id is set here, because reports may already have moved the state on from "Queued".
    assetStates_[assetId].jobId = jobId;
    return jobId;
}

// Works as submitAssetJob does, with the preset key as owner and the preset maps in place of the
// asset maps.
std::string ProceduralGenerationTracker::submitPresetPreviewJob(const std::string& presetKey,
                                                                std::shared_ptr<ProceduralGenerator> generator,
                                                                ProceduralAssetDefinition definition,
                                                                ProceduralGenerationContext context)
{
    auto ticket = std::make_shared<std::string>();
    context.progress = [this, presetKey, ticket](const GenerationProgress& progress) {
        std::lock_guard lock(mutex_);
        if (!ticket->empty() && !presetJobs_.contains(*ticket)) return true;
        applyGenerationProgress(presetStates_[presetKey], progress, true);
        return true;
    };
    {
        std::lock_guard lock(mutex_);
        markGenerationQueued(presetStates_[presetKey], {});
    }
    const std::string jobId = queue_.submit(std::move(generator), std::move(definition), std::move(context));
    std::lock_guard lock(mutex_);
    *ticket = jobId;
    presetJobs_[jobId] = presetKey;
    presetStates_[presetKey].jobId = jobId;
    return jobId;
}

// The draft has a single slot instead of a map, so its reports are checked by comparing the ticket
// with draftJobId_. A later draft job takes over the slot, and from then on reports and results of
// the earlier one no longer match.
std::string ProceduralGenerationTracker::submitDraftPreviewJob(std::shared_ptr<ProceduralGenerator> generator,
                                                               ProceduralAssetDefinition definition,
                                                               ProceduralGenerationContext context)
{
    auto ticket = std::make_shared<std::string>();
    context.progress = [this, ticket](const GenerationProgress& progress) {
        std::lock_guard lock(mutex_);
        if (!ticket->empty() && draftJobId_ != *ticket) return true;
        applyGenerationProgress(draftState_, progress, true);
        return true;
    };
    {
        std::lock_guard lock(mutex_);
        // Starts from a blank state so that an error or result of the previous draft preview does
        // not show beside the new job.
        draftState_ = ProceduralGenerationState{};
        markGenerationQueued(draftState_, {});
    }
    const std::string jobId = queue_.submit(std::move(generator), std::move(definition), std::move(context));
    std::lock_guard lock(mutex_);
    *ticket = jobId;
    draftJobId_ = jobId;
    draftState_.jobId = jobId;
    return jobId;
}

// --- Requests that could not start ---

void ProceduralGenerationTracker::setAssetState(const std::string& assetId, ProceduralGenerationState state)
{
    // Replaces the whole state, including its jobId, but leaves assetJobs_ alone: a job still
    // mapped to the asset goes on reporting into the new state.
    std::lock_guard lock(mutex_);
    assetStates_[assetId] = std::move(state);
}

void ProceduralGenerationTracker::failPresetPreview(const std::string& presetKey, std::string error)
{
    std::lock_guard lock(mutex_);
    // Only these three fields change, so whatever else the state held from an earlier preview
    // stays. failDraftPreview differs in starting from a blank state.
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
    // Results of all three kinds arrive in one list. Each finish method below claims only the job
    // ids it still tracks, so a result can be offered to them in turn.
    return queue_.takeCompleted();
}

bool ProceduralGenerationTracker::finishDraftJob(const ProceduralJobResult& completed)
{
    std::lock_guard lock(mutex_);
    // The empty test keeps a result without a job id from matching the slot when no draft job is
    // tracked.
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
    // Copied before the erase, which destroys the entry that holds it.
    std::string presetKey = job->second;
    presetJobs_.erase(job);
    // With the job unmapped under the same lock, a progress report that arrives later fails its
    // ticket check and cannot overwrite the finished state.
    finishGeneration(presetStates_[presetKey], completed.result);
    return presetKey;
}

std::optional<std::string> ProceduralGenerationTracker::finishAssetJob(const ProceduralJobResult& completed)
{
    std::lock_guard lock(mutex_);
    const auto job = assetJobs_.find(completed.jobId);
    // No entry means a job of another kind or one already taken or forgotten; its result leaves
    // the states untouched.
    if (job == assetJobs_.end()) return std::nullopt;
    std::string assetId = job->second;
    assetJobs_.erase(job);
    finishGeneration(assetStates_[assetId], completed.result);
    return assetId;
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
    // Outside the lock, like every call into queue_ in this class: the reports take mutex_
    // themselves, so holding it while calling the queue risks a deadlock.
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
        // Unmapping before the cancel makes late reports and the result of this job count for
        // nothing, while the asset's state stays as it was.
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
        // Removes every job of the asset, not just the first. A job left mapped would recreate the
        // erased state with its next report, because operator[] adds missing entries.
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
    // draftJobId() takes and releases the lock itself. The slot stays filled, so finishDraftJob
    // still recognises the cancelled job when it ends.
    const std::string jobId = draftJobId();
    if (!jobId.empty()) queue_.cancel(jobId);
}

void ProceduralGenerationTracker::dropDraftJob()
{
    std::string jobId;
    {
        std::lock_guard lock(mutex_);
        // Reading and clearing the slot in one locked step means no report can count between the
        // two. draftState_ is left alone; resetDraftState clears it.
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
        // Erased even when no job is running, so the outcome of a finished or failed preview goes
        // too.
        presetStates_.erase(presetKey);
    }
    if (jobId) queue_.cancel(*jobId);
}

void ProceduralGenerationTracker::clearPresetPreviews()
{
    std::vector<std::string> cancelled;
    {
        std::lock_guard lock(mutex_);
        // The ids are copied out first, since clearing the map would lose them before the queue
        // can be told.
        for (const auto& job : presetJobs_)
            cancelled.push_back(job.first);
        presetJobs_.clear();
        presetStates_.clear();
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
    // Stops only the queue; the maps and states are not cleared, so idle() can still be false
    // afterwards.
    queue_.shutdown();
}

void ProceduralGenerationTracker::setGenerationBudget(uint64_t budgetBytes)
{
    queue_.setBudgetBytes(budgetBytes);
}

// --- Reading ---

bool ProceduralGenerationTracker::hasAssetJob(const std::string& assetId) const
{
    std::lock_guard lock(mutex_);
    return findJobFor(assetJobs_, assetId) != assetJobs_.end();
}

bool ProceduralGenerationTracker::hasPresetPreviewJob(const std::string& presetKey) const
{
    std::lock_guard lock(mutex_);
    return findJobFor(presetJobs_, presetKey) != presetJobs_.end();
}

bool ProceduralGenerationTracker::hasAnyPresetPreviewJob() const
{
    std::lock_guard lock(mutex_);
    return !presetJobs_.empty();
}

std::optional<ProceduralGenerationState> ProceduralGenerationTracker::assetState(const std::string& assetId) const
{
    std::lock_guard lock(mutex_);
    const auto state = assetStates_.find(assetId);
    if (state == assetStates_.end()) return std::nullopt;
    // Returned as a copy made under the lock, so the caller can read it while the worker goes on
    // updating the original.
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

std::optional<ProceduralGenerationState> ProceduralGenerationTracker::activeDraftState() const
{
    std::lock_guard lock(mutex_);
    // A failed draft has no running job but still has its stage and error, so it stays active, and
    // visible, until resetDraftState or a new draft replaces it.
    const bool active =
        draftState_.running || !draftState_.stage.empty() || !draftState_.error.empty() || !draftJobId_.empty();
    if (!active) return std::nullopt;
    return draftState_;
}

void ProceduralGenerationTracker::resetDraftState()
{
    std::lock_guard lock(mutex_);
    // Clears what is shown, not the job: while draftJobId_ is set, the next report fills the state
    // again.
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
    // A snapshot: jobs may be added or finished as soon as the lock is released.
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
    // Counts tracked jobs, not the worker's activity: a job that was cancelled but is still mapped
    // keeps this false, while one that was dropped or forgotten no longer does, even if it has not
    // stopped yet.
    return assetJobs_.empty() && presetJobs_.empty() && draftJobId_.empty();
}

} // namespace kavro_engine
