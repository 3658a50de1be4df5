#pragma once

// Runs procedural generation jobs one at a time, in submission order, on one worker thread, and keeps
// their results until the owner collects them. The owner polls; nothing is pushed back.

#include "document/document_constants.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kavro_engine {

struct ProceduralJob {
    std::string jobId;
    std::string generationKey;
    std::shared_ptr<ProceduralGenerator> generator;
    ProceduralAssetDefinition definition;
    ProceduralGenerationContext context; // its cancelFlag is the job's flag
    CancelFlag cancelFlag;
};

struct ProceduralJobResult {
    std::string jobId;
    std::string generationKey;
    ProceduralGenerationResult result;
};

// Every accepted job produces exactly one result, also when it is cancelled, when the queue shuts
// down before it runs, or when its generator throws (the message becomes the result's error).
// Each job generates under a load budget on the worker thread: one that passes it stops as soon as the
// generator notices, its result is dropped, and it fails with kProceduralGenerationBudgetPrefix and the
// budget's refusal naming it; the next job starts afresh. The heap the job freed goes back to the system.
class ProceduralJobQueue {
public:
    // Starts the worker thread; throws std::system_error when it cannot be started.
    explicit ProceduralJobQueue(uint64_t budgetBytes = kProjectFileLoadBudget);
    // Runs shutdown. Must not run on the worker thread (from a progress callback).
    ~ProceduralJobQueue();
    ProceduralJobQueue(const ProceduralJobQueue&) = delete;
    ProceduralJobQueue& operator=(const ProceduralJobQueue&) = delete;

    // Returns the job id ("procedural-job-" and 32 hex digits). Throws std::invalid_argument for a null
    // generator and std::runtime_error after shutdown; the caller's cancel flag is replaced by the job's.
    std::string submit(std::shared_ptr<ProceduralGenerator> generator, ProceduralAssetDefinition definition,
                       ProceduralGenerationContext context);
    // Raises the job's flag; ids that are not pending or running are ignored.
    void cancel(std::string_view jobId);
    // Every finished result not yet collected, in completion order.
    std::vector<ProceduralJobResult> takeCompleted();
    // Cancels every job, lets the worker drain the pending ones as cancelled and joins it. Runs once.
    void shutdown();
    // The budget of the jobs that start from now on.
    void setBudgetBytes(uint64_t budgetBytes);

private:
    void workerLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<ProceduralJob> pending_;
    std::deque<ProceduralJobResult> completed_;
    std::unordered_map<std::string, CancelFlag> activeJobs_; // pending or running
    std::thread worker_;
    bool stopping_ = false;
    std::atomic<uint64_t> budgetBytes_;
};

} // namespace kavro_engine
