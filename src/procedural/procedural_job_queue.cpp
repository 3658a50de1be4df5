// The procedural job queue: submission, cancellation, the worker loop and shutdown.

#include "procedural/procedural_job_queue.hpp"

#include "document/ids.hpp"
#include "document/load_budget.hpp"
#include "platform/heap_block.hpp"
#include "procedural/procedural_constants.hpp"

#include <atomic>
#include <exception>
#include <optional>
#include <stdexcept>

namespace kavro_engine {

namespace {

// Job queue.
constexpr std::string_view kProceduralJobIdPrefix = "procedural-job";
constexpr std::string_view kProceduralJobNoGeneratorError = "Cannot submit a procedural job without a generator";
constexpr std::string_view kProceduralJobAfterShutdownError = "Cannot submit a procedural job after queue shutdown";
constexpr std::string_view kProceduralJobUnknownExceptionError =
    "Procedural generator failed with an unknown exception";

// A generator promises not to throw; one that does still completes its job, so whoever waits for
// the result (the bake waits without a time limit) gets it, and the worker keeps running.
ProceduralGenerationResult runGeneratorCaught(ProceduralJob& job)
{
    try {
        return job.generator->generate(job.definition, job.context);
    } catch (const std::exception& error) {
        ProceduralGenerationResult failed;
        failed.error = error.what();
        return failed;
    } catch (...) {
        ProceduralGenerationResult failed;
        failed.error = std::string(kProceduralJobUnknownExceptionError);
        return failed;
    }
}

// The generator runs under the budget, which it asks as it asks its cancel flag: past the budget it
// stops, and whatever it returned is dropped while the scope is still open.
ProceduralGenerationResult runGenerator(ProceduralJob& job, uint64_t budgetBytes)
{
    ProceduralGenerationResult result;
    const std::optional<uint64_t> refusedAt = loadBudgetRefusedAt(budgetBytes, [&](const LoadBudgetScope& scope) {
        job.context.budget = &scope;
        result = runGeneratorCaught(job);
        job.context.budget = nullptr;
        if (scope.exceeded()) result = ProceduralGenerationResult{};
    });
    job.context.budget = nullptr;
    if (!refusedAt) return result;
    ProceduralGenerationResult refused;
    refused.error = generationBudgetRefusal(*refusedAt, job.definition, job.context);
    return refused;
}

} // namespace

ProceduralJobQueue::ProceduralJobQueue(uint64_t budgetBytes) : budgetBytes_(budgetBytes)
{
    // Started here rather than in the initialiser list so that every member exists before the thread runs.
    worker_ = std::thread(&ProceduralJobQueue::workerLoop, this);
}

ProceduralJobQueue::~ProceduralJobQueue()
{
    shutdown();
}

std::string ProceduralJobQueue::submit(std::shared_ptr<ProceduralGenerator> generator,
                                       ProceduralAssetDefinition definition, ProceduralGenerationContext context)
{
    if (!generator) throw std::invalid_argument(std::string(kProceduralJobNoGeneratorError));

    ProceduralJob job;
    job.jobId = makeId(kProceduralJobIdPrefix);
    job.generationKey = context.generationKey;
    job.generator = std::move(generator);
    job.definition = std::move(definition);
    job.cancelFlag = std::make_shared<std::atomic<bool>>(false);
    context.cancelFlag = job.cancelFlag;
    job.context = std::move(context);
    std::string jobId = job.jobId;

    {
        std::lock_guard lock(mutex_);
        if (stopping_) throw std::runtime_error(std::string(kProceduralJobAfterShutdownError));
        activeJobs_.emplace(jobId, job.cancelFlag);
        pending_.push_back(std::move(job));
    }
    wake_.notify_one();
    return jobId;
}

void ProceduralJobQueue::cancel(std::string_view jobId)
{
    std::lock_guard lock(mutex_);
    const auto it = activeJobs_.find(std::string(jobId));
    if (it == activeJobs_.end()) return;
    it->second->store(true, std::memory_order_release);
}

std::vector<ProceduralJobResult> ProceduralJobQueue::takeCompleted()
{
    std::vector<ProceduralJobResult> results;
    std::lock_guard lock(mutex_);
    results.reserve(completed_.size());
    for (ProceduralJobResult& record : completed_)
        results.push_back(std::move(record));
    completed_.clear();
    return results;
}

void ProceduralJobQueue::shutdown()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        for (auto& [jobId, flag] : activeJobs_)
            flag->store(true, std::memory_order_release);
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ProceduralJobQueue::setBudgetBytes(uint64_t budgetBytes)
{
    budgetBytes_.store(budgetBytes, std::memory_order_relaxed);
}

void ProceduralJobQueue::workerLoop()
{
    for (;;) {
        ProceduralJob job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            // After shutdown the pending jobs are still taken: their flags are set, so each completes at once.
            if (pending_.empty()) return;
            job = std::move(pending_.front());
            pending_.pop_front();
        }

        ProceduralJobResult record;
        record.jobId = job.jobId;
        record.generationKey = job.generationKey;
        if (job.context.isCancelled()) {
            record.result.cancelled = true;
        } else {
            record.result = runGenerator(job, budgetBytes_.load(std::memory_order_relaxed));
            if (job.context.isCancelled()) record.result.cancelled = true;
        }
        // The generator's scratch is freed by now, most of it in this thread's own heap arena.
        job = ProceduralJob{};
        returnFreeHeapToSystem();

        std::lock_guard lock(mutex_);
        activeJobs_.erase(record.jobId);
        completed_.push_back(std::move(record));
    }
}

} // namespace kavro_engine
