/*
 * Exercises the queue that runs procedural generations on a worker thread, from submission to the
 * collected results. Jobs go in with a generator, a definition and a context, run one after
 * another, and come out through takeCompleted in the order they were submitted. Special generators
 * hold a job at a known point, spin until cancelled, throw, or use up memory, so that the tests
 * rarely depend on timing. Cancelled, failed and refused jobs also yield a result, and the tests
 * count on exactly one for each job.
 */
#include "procedural/procedural_job_queue.hpp"

#include "procedural/arbaro_tree_generator.hpp"
#include "test_generators.hpp"
// This test program counts its generations' heap as the programs do.
#include "document/load_budget_allocation.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <regex>
#include <stdexcept>
#include <thread>

namespace kavro_engine {
namespace {

using namespace std::chrono_literals;

// Collects results until `count` have arrived; the deadline only keeps a broken queue from hanging the run.
std::vector<ProceduralJobResult> waitForResults(ProceduralJobQueue& queue, size_t count)
{
    std::vector<ProceduralJobResult> results;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (results.size() < count && std::chrono::steady_clock::now() < deadline) {
        // Each call empties the queue's completed list, so the records have to be gathered across
        // polls. After the deadline the function returns fewer than asked for, which is why
        // callers assert the size before they index.
        for (ProceduralJobResult& record : queue.takeCompleted())
            results.push_back(std::move(record));
        if (results.size() < count) std::this_thread::sleep_for(1ms);
    }
    return results;
}

ProceduralGenerationContext contextWithKey(std::string key)
{
    ProceduralGenerationContext context;
    context.generationKey = std::move(key);
    return context;
}

// A generator that signals when it starts and then waits until the test releases it.
struct GatedGenerator {
    // Serves a single job, because setting this promise a second time would throw. The generator's
    // lambda holds a pointer to this struct, so the struct must stay where it is while the job
    // runs.
    std::promise<void> started;
    std::promise<void> release;
    // Has to be declared after "release", since members are initialised in declaration order and
    // this one takes its future from that promise.
    std::shared_future<void> released = release.get_future().share();
    std::shared_ptr<test::TestGenerator> generator = std::make_shared<test::TestGenerator>(
        "gated", [this](const ProceduralAssetDefinition&, ProceduralGenerationContext&) {
            started.set_value();
            released.wait();
            return test::oneTriangleResult();
        });
};

// A generator that runs until its job is cancelled, reporting progress as it goes.
std::shared_ptr<test::TestGenerator> untilCancelledGenerator()
{
    return std::make_shared<test::TestGenerator>(
        "spin", [](const ProceduralAssetDefinition&, ProceduralGenerationContext& context) {
            ProceduralGenerationResult result;
            // No callback is set by the tests that use this, so reportProgress turns false only
            // through the job's cancel flag. Without a cancellation this loop does not end.
            while (context.reportProgress({0.5f, true, "Waiting", ""}))
                std::this_thread::sleep_for(1ms);
            result.cancelled = true;
            return result;
        });
}

// The results are not awaited; the queue's destructor deals with whatever is still open.
TEST(ProceduralJobQueue, JobIdsAreUniqueAndCarryThePrefixAnd32HexDigits)
{
    ProceduralJobQueue queue;
    const auto generator = std::make_shared<test::TestGenerator>("tree");
    const std::regex pattern("procedural-job-[0-9a-f]{32}");
    const std::string first = queue.submit(generator, {}, {});
    const std::string second = queue.submit(generator, {}, {});
    EXPECT_TRUE(std::regex_match(first, pattern)) << first;
    EXPECT_TRUE(std::regex_match(second, pattern)) << second;
    EXPECT_NE(first, second);
}

TEST(ProceduralJobQueue, CompletesJobsInSubmissionOrderAndHandsEachResultOutOnce)
{
    ProceduralJobQueue queue;
    // Taking results from an idle queue returns at once with nothing; it does not wait.
    EXPECT_TRUE(queue.takeCompleted().empty());
    // Echoes the name and the seed as warnings, so each result shows which definition and context
    // reached the worker.
    const auto generator = std::make_shared<test::TestGenerator>(
        "tree", [](const ProceduralAssetDefinition& definition, ProceduralGenerationContext& context) {
            ProceduralGenerationResult result = test::oneTriangleResult();
            result.warnings = {definition.displayName, std::to_string(context.seed)};
            return result;
        });
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        ProceduralAssetDefinition definition;
        definition.displayName = "job " + std::to_string(i);
        ProceduralGenerationContext context = contextWithKey("key " + std::to_string(i));
        context.seed = static_cast<uint64_t>(i);
        ids.push_back(queue.submit(generator, definition, std::move(context)));
    }
    const std::vector<ProceduralJobResult> results = waitForResults(queue, 3);
    ASSERT_EQ(results.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].jobId, ids[i]);
        EXPECT_EQ(results[i].generationKey, "key " + std::to_string(i));
        EXPECT_TRUE(results[i].result.succeeded());
        EXPECT_EQ(results[i].result.warnings,
                  (std::vector<std::string>{"job " + std::to_string(i), std::to_string(i)}));
    }
    // The results were already handed out above, so a second call must not repeat them.
    EXPECT_TRUE(queue.takeCompleted().empty());
    EXPECT_EQ(generator->generateCalls.load(), 3);
}

TEST(ProceduralJobQueue, ACancelledPendingJobCompletesWithoutRunning)
{
    ProceduralJobQueue queue;
    GatedGenerator gate;
    const auto waiting = std::make_shared<test::TestGenerator>("tree");
    const std::string runningId = queue.submit(gate.generator, {}, {});
    const std::string waitingId = queue.submit(waiting, {}, {});
    // Waits until the worker is inside the first job. Only then is the second one certain to be
    // still pending when it is cancelled.
    gate.started.get_future().wait();
    queue.cancel(waitingId);
    // A repeated cancel and an unknown id must neither throw nor add a further result.
    queue.cancel(waitingId);
    queue.cancel("procedural-job-unknown");
    gate.release.set_value();

    const std::vector<ProceduralJobResult> results = waitForResults(queue, 2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].jobId, runningId);
    EXPECT_TRUE(results[0].result.succeeded());
    // The cancelled job keeps its place in the order and is reported after the running one, even
    // though it was cancelled first.
    EXPECT_EQ(results[1].jobId, waitingId);
    EXPECT_TRUE(results[1].result.cancelled);
    EXPECT_TRUE(results[1].result.mesh.vertices.empty());
    EXPECT_EQ(waiting->generateCalls.load(), 0);

    queue.cancel(runningId); // completed: ignored
    EXPECT_TRUE(queue.takeCompleted().empty());
}

// Cancellation is cooperative: a generator that does not look at the flag runs to its end. The
// queue then sets the mark itself, as the generator's own result did not carry it. Callers must
// test "cancelled" and not whether a mesh is present.
TEST(ProceduralJobQueue, ARunningJobCancelledButFinishingKeepsItsMeshAndIsMarkedCancelled)
{
    ProceduralJobQueue queue;
    GatedGenerator gate;
    const std::string id = queue.submit(gate.generator, {}, {});
    gate.started.get_future().wait();
    queue.cancel(id);
    gate.release.set_value();
    const std::vector<ProceduralJobResult> results = waitForResults(queue, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].result.cancelled);
    EXPECT_EQ(results[0].result.mesh.vertices.size(), 3u);
}

TEST(ProceduralJobQueue, TheCallersCancelFlagIsReplacedByTheJobsOwn)
{
    ProceduralJobQueue queue;
    const auto generator = std::make_shared<test::TestGenerator>("tree");
    ProceduralGenerationContext context;
    // If the queue kept this flag, which is already set, the job would come back cancelled. A job
    // can thus be cancelled only through the queue.
    context.cancelFlag = std::make_shared<std::atomic<bool>>(true);
    queue.submit(generator, {}, std::move(context));
    const std::vector<ProceduralJobResult> results = waitForResults(queue, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].result.succeeded());
}

TEST(ProceduralJobQueue, ShutdownCancelsEveryJobInOrderAndThenRefusesNewJobs)
{
    ProceduralJobQueue queue;
    const auto spin = untilCancelledGenerator();
    const auto later = std::make_shared<test::TestGenerator>("tree");
    // The elements of a braced list are evaluated from left to right, so the jobs are submitted in
    // the order a, b, c.
    const std::vector<std::string> ids = {queue.submit(spin, {}, contextWithKey("a")),
                                          queue.submit(later, {}, contextWithKey("b")),
                                          queue.submit(later, {}, contextWithKey("c"))};
    // Has to raise the first job's flag, otherwise the spinning generator would block it forever.
    // It returns only when the worker is done, so the results can be taken next without polling.
    queue.shutdown();

    const std::vector<ProceduralJobResult> results = queue.takeCompleted();
    ASSERT_EQ(results.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].jobId, ids[i]);
        EXPECT_TRUE(results[i].result.cancelled);
    }
    EXPECT_EQ(results[2].generationKey, "c");
    // The pending jobs were completed as cancelled without being run.
    EXPECT_EQ(later->generateCalls.load(), 0);

    try {
        queue.submit(later, {}, {});
        ADD_FAILURE() << "submit after shutdown was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot submit a procedural job after queue shutdown");
    }
    // A second shutdown is allowed and produces no further results.
    queue.shutdown();
    EXPECT_TRUE(queue.takeCompleted().empty());
}

TEST(ProceduralJobQueue, RefusesAJobWithoutGenerator)
{
    ProceduralJobQueue queue;
    try {
        // The check happens in submit, on the caller's thread, so the mistake does not turn up
        // later as a failed job.
        queue.submit(nullptr, {}, {});
        ADD_FAILURE() << "a job without generator was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Cannot submit a procedural job without a generator");
    }
    // The refused submission must leave the queue usable.
    queue.submit(std::make_shared<test::TestGenerator>("tree"), {}, {});
    EXPECT_EQ(waitForResults(queue, 1).size(), 1u);
}

TEST(ProceduralJobQueue, AThrowingGeneratorFailsItsJobAndTheQueueKeepsWorking)
{
    ProceduralJobQueue queue;
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void, which does not fit the generator's signature.
    const auto throwing = std::make_shared<test::TestGenerator>(
        "broken", [](const ProceduralAssetDefinition&, ProceduralGenerationContext&) -> ProceduralGenerationResult {
            throw std::runtime_error("Tree stem count overflow");
        });
    // Throws an int, which a handler for std::exception does not catch; an escape from the worker
    // thread would end the program.
    const auto throwingOther = std::make_shared<test::TestGenerator>(
        "odd",
        [](const ProceduralAssetDefinition&, ProceduralGenerationContext&) -> ProceduralGenerationResult { throw 42; });
    const auto working = std::make_shared<test::TestGenerator>("tree");
    const std::string failedId = queue.submit(throwing, {}, contextWithKey("k"));
    queue.submit(throwingOther, {}, {});
    queue.submit(working, {}, {});

    const std::vector<ProceduralJobResult> results = waitForResults(queue, 3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].jobId, failedId);
    // Failed jobs still carry their id and generation key, so the caller can match the error to
    // its request.
    EXPECT_EQ(results[0].generationKey, "k");
    EXPECT_EQ(results[0].result.error, "Tree stem count overflow");
    EXPECT_FALSE(results[0].result.cancelled);
    EXPECT_FALSE(results[0].result.succeeded());
    // There is no message to take from an int, so a fixed text stands in for it.
    EXPECT_EQ(results[1].result.error, "Procedural generator failed with an unknown exception");
    EXPECT_TRUE(results[2].result.succeeded());

    queue.submit(throwing, {}, {});
    EXPECT_EQ(waitForResults(queue, 1).size(), 1u);
}

TEST(ProceduralJobQueue, DestroyingARunningQueueCancelsAndJoins)
{
    const auto spin = untilCancelledGenerator();
    {
        ProceduralJobQueue queue;
        queue.submit(spin, {}, {});
        queue.submit(spin, {}, {});
    }
    // The count is 0 if the queue was destroyed before the worker picked up the first job,
    // otherwise 1. The second job cannot start, because the first ends only on cancellation, which
    // reaches both.
    EXPECT_LE(spin->generateCalls.load(), 1);
}

} // namespace
} // namespace kavro_engine

namespace kavro_engine {
namespace {

// A generator that builds blocks of a megabyte until it is told to stop, or until it holds `limit` of them.
std::shared_ptr<test::TestGenerator> greedyGenerator(std::size_t limit)
{
    // Returns a good triangle even when it was stopped early, so a failure in the job's result
    // must come from the queue and not from here.
    return std::make_shared<test::TestGenerator>(
        "greedy", [limit](const ProceduralAssetDefinition&, ProceduralGenerationContext& context) {
            std::vector<std::vector<char>> blocks;
            while (blocks.size() < limit && !context.isCancelled())
                blocks.emplace_back(1u << 20, 'x');
            return test::oneTriangleResult();
        });
}

ProceduralAssetDefinition namedDefinition(std::string name)
{
    ProceduralAssetDefinition definition;
    definition.displayName = std::move(name);
    return definition;
}

// Past its budget a job stops as soon as it asks (no refusal has to be thrown at it), fails by name,
// and the next job, within the budget, generates: by the generator's own count, and by a tree's estimate.
TEST(ProceduralJobQueue, AJobPastItsLoadBudgetFailsByNameAndTheNextOneGenerates)
{
    // The limit of 16,000,000 bytes appears as "16 MB" in the messages, so a megabyte there is a
    // million bytes. The generator's blocks are 1,048,576 bytes: 15 of them fit and the 16th
    // passes the limit, long before the 4096 it would accept.
    ProceduralJobQueue queue(16'000'000);
    queue.submit(greedyGenerator(4096), namedDefinition("Greedy Oak"), contextWithKey("greedy-key"));
    // Without a display name the message falls back to the generation key.
    queue.submit(greedyGenerator(4096), {}, contextWithKey("nameless-key"));
    // Two blocks come to about 2.1 MB. Success here also shows that the memory counted for the two
    // refused jobs is not charged to this one.
    queue.submit(greedyGenerator(2), namedDefinition("Small"), {});

    ProceduralAssetDefinition willow = namedDefinition("Willow");
    willow.generatorId = "tree";
    // Uses the real tree generator with parameters for a tree too large for the budget; the
    // refusal must read the same as for a counted overrun.
    willow.parameters = {{"levels", 4}, {"branchesPerLevel", 12}, {"leafCount", 20}};
    queue.submit(std::make_shared<ArbaroTreeGenerator>(), willow, {});

    const std::vector<ProceduralJobResult> results = waitForResults(queue, 4);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].result.error, "Procedural generation refused: needs more than 16 MB of memory: Greedy Oak");
    // The generator stopped because isCancelled turned true, yet the job is reported as failed, so
    // that callers do not mistake it for a cancellation by the user.
    EXPECT_FALSE(results[0].result.cancelled);
    // The triangle the generator returned is dropped, unlike the mesh of a job that was cancelled
    // but finished.
    EXPECT_TRUE(results[0].result.mesh.vertices.empty());
    EXPECT_EQ(results[1].result.error, "Procedural generation refused: needs more than 16 MB of memory: nameless-key");
    EXPECT_TRUE(results[2].result.succeeded()) << results[2].result.error;
    EXPECT_EQ(results[3].result.error, "Procedural generation refused: needs more than 16 MB of memory: Willow");

    queue.setBudgetBytes(kProjectFileLoadBudget);
    // 24 blocks take 25,165,824 bytes, which the former budget would have refused, so success
    // proves that the new one applies to jobs submitted after the change.
    queue.submit(greedyGenerator(24), namedDefinition("Greedy Oak"), {});
    const std::vector<ProceduralJobResult> later = waitForResults(queue, 1);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_TRUE(later[0].result.succeeded()) << later[0].result.error;
}

} // namespace
} // namespace kavro_engine
