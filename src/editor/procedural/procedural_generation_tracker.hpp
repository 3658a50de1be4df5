#pragma once

// The editor's generation jobs and everything the worker thread's progress reports touch: the job
// queue, which job serves which asset, preset preview or the draft, and the progress state of each.
// The mutex is private: every read and write goes through a method.

#include "editor/procedural/procedural_workflow.hpp"
#include "procedural/procedural_job_queue.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

// Progress reports arrive on the worker thread and write states under the mutex; every other call is
// made on the main thread. The mutex is never held while the queue is called, so it never nests with
// the queue's own.
class ProceduralGenerationTracker {
public:
    ProceduralGenerationTracker() = default;
    ProceduralGenerationTracker(const ProceduralGenerationTracker&) = delete;
    ProceduralGenerationTracker& operator=(const ProceduralGenerationTracker&) = delete;

    // --- Submitting: each marks its state "Queued", installs the progress report on the context and
    //     submits the job; the queue's exceptions leave the call. A report counts only while its job
    //     is still the owner's (see the .cpp for the order that makes this hold). ---
    // The job is mapped to the asset.
    std::string submitAssetJob(const std::string& assetId, std::shared_ptr<ProceduralGenerator> generator,
                               ProceduralAssetDefinition definition, ProceduralGenerationContext context);
    // The job is mapped to the preset: a job cancelled by an edit can still report once it starts, and
    // would otherwise mark the forgotten preview running, so that asking for it again would never
    // queue a new job.
    std::string submitPresetPreviewJob(const std::string& presetKey, std::shared_ptr<ProceduralGenerator> generator,
                                       ProceduralAssetDefinition definition, ProceduralGenerationContext context);
    // The draft's state starts afresh; the job becomes the draft's current job.
    std::string submitDraftPreviewJob(std::shared_ptr<ProceduralGenerator> generator,
                                      ProceduralAssetDefinition definition, ProceduralGenerationContext context);

    // --- Requests that could not start ---
    void setAssetState(const std::string& assetId, ProceduralGenerationState state);
    // Not running, "Failed" and the error; the rest of the preset's state stays.
    void failPresetPreview(const std::string& presetKey, std::string error);
    // A fresh state with "Failed" and the error.
    void failDraftPreview(std::string error);

    // --- Finished jobs: each takes the result of its own kind of job, forgets the job and records the
    //     outcome in its state; a job that is not (or no longer) theirs is left to the next. ---
    std::vector<ProceduralJobResult> takeCompleted();
    bool finishDraftJob(const ProceduralJobResult& completed);
    std::optional<std::string> finishPresetPreviewJob(const ProceduralJobResult& completed); // the preset key
    std::optional<std::string> finishAssetJob(const ProceduralJobResult& completed);         // the asset id

    // --- Cancelling. A cancelled job still completes; once it is forgotten its result is dropped. ---
    // Raises the flag of the asset's job and returns its id; the job stays the asset's.
    std::optional<std::string> cancelAssetJob(const std::string& assetId);
    // Forgets the asset's job and cancels it; returns its id.
    std::optional<std::string> takeAssetJob(const std::string& assetId);
    // Forgets and cancels every job of the asset and forgets its state.
    void forgetAsset(const std::string& assetId);
    // Raises the flag of the draft's job; it stays the draft's current job.
    void cancelDraftJob();
    // Forgets and cancels the draft's job.
    void dropDraftJob();
    // The draft's state back to "nothing to say".
    void resetDraftState();
    // Forgets and cancels the preset's job, and forgets its state.
    void forgetPresetPreview(const std::string& presetKey);
    // The same for every preset.
    void clearPresetPreviews();
    // Raises the flag of any job by its id.
    void cancelJob(std::string_view jobId);
    // Stops the worker (see ProceduralJobQueue::shutdown).
    void shutdown();
    // The load budget of the jobs that start from now on (the program's own unless a test lowers it).
    void setGenerationBudget(uint64_t budgetBytes);

    // --- Reading ---
    bool hasAssetJob(const std::string& assetId) const;
    // A job is queued or running for the preset.
    bool hasPresetPreviewJob(const std::string& presetKey) const;
    // A job is queued or running for any preset.
    bool hasAnyPresetPreviewJob() const;
    std::optional<ProceduralGenerationState> assetState(const std::string& assetId) const;
    std::optional<ProceduralGenerationState> presetPreviewState(const std::string& presetKey) const;
    // The draft's state while it says anything (running, a stage, an error or a current job).
    std::optional<ProceduralGenerationState> activeDraftState() const;
    std::string draftJobId() const;
    std::unordered_map<std::string, std::string> assetJobs() const;         // job id -> asset id
    std::unordered_map<std::string, std::string> presetPreviewJobs() const; // job id -> preset key
    // No asset, preset or draft job is outstanding.
    bool idle() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::string> assetJobs_;                  // job id -> asset id
    std::unordered_map<std::string, ProceduralGenerationState> assetStates_;  // by asset id
    std::unordered_map<std::string, std::string> presetJobs_;                 // job id -> preset key
    std::unordered_map<std::string, ProceduralGenerationState> presetStates_; // by preset key
    std::string draftJobId_;
    ProceduralGenerationState draftState_;
    // Declared last so that it is destroyed first: its worker, whose reports write the state above,
    // is joined before that state goes.
    ProceduralJobQueue queue_;
};

} // namespace kavro_engine
