// The generation tracker against its real worker: reports of forgotten jobs and the worker's lifetime.

#include "editor/procedural/procedural_generation_tracker.hpp"

#include "procedural/test_generators.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavro_engine {
namespace {

constexpr auto kPatience = std::chrono::seconds(30); // a safety limit only; no test relies on timing

// Waits (bounded) until the condition holds; false when it never did.
template <typename Condition> bool waitFor(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + kPatience;
    // The condition is tried before the clock, so one that already holds returns without sleeping.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Returns the first batch that is not empty. The vector is empty when nothing finished in time, so
// callers check its size before reading the first element.
std::vector<ProceduralJobResult> takeOne(ProceduralGenerationTracker& tracker)
{
    std::vector<ProceduralJobResult> results;
    waitFor([&] {
        // Overwriting loses nothing: the loop goes on only while the previous batch was empty.
        results = tracker.takeCompleted();
        return !results.empty();
    });
    return results;
}

// Forgetting a preview does not recall a job that already runs. Its result still comes out of
// takeCompleted under the id that submit returned, but finishPresetPreviewJob finds no preview for
// it and returns nothing.
TEST(ProceduralGenerationTracker, AForgottenPresetJobNeitherReportsNorFinishesIntoThePreview)
{
    ProceduralGenerationTracker tracker;
    // Both flags are shared pointers copied into the callback, so they stay valid for the worker
    // even when a failed ASSERT leaves the test early.
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto released = std::make_shared<std::atomic<bool>>(false);
    // Reports only once released, that is after the preview was forgotten.
    const auto generator = std::make_shared<test::TestGenerator>(
        "tree", [started, released](const ProceduralAssetDefinition&, ProceduralGenerationContext& context) {
            started->store(true);
            waitFor([&] { return released->load(); });
            context.reportProgress({0.5f, false, "Growing", "late"});
            return test::oneTriangleResult();
        });

    const std::string jobId = tracker.submitPresetPreviewJob("oak", generator, {}, {});
    ASSERT_TRUE(tracker.hasPresetPreviewJob("oak"));
    // The job must be inside the generator before it is forgotten; otherwise its report might not
    // come from a running job at all.
    ASSERT_TRUE(waitFor([&] { return started->load(); }));
    tracker.forgetPresetPreview("oak");
    released->store(true);

    const std::vector<ProceduralJobResult> results = takeOne(tracker);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].jobId, jobId);
    EXPECT_FALSE(tracker.finishPresetPreviewJob(results[0]));
    EXPECT_FALSE(tracker.presetPreviewState("oak")); // the late report did not bring the preview back
    EXPECT_FALSE(tracker.hasPresetPreviewJob("oak"));
    EXPECT_TRUE(tracker.idle());
}

// One table over the three kinds of job: how to submit one, forget it, and read its state.
struct JobKind {
    const char* name;
    // Returns the id of the new job, which the tests compare with the result and with the state.
    std::function<std::string(ProceduralGenerationTracker&, std::shared_ptr<ProceduralGenerator>)> submit;
    std::function<void(ProceduralGenerationTracker&)> forget;
    // An empty optional means that the tracker holds no state for this kind.
    std::function<std::optional<ProceduralGenerationState>(const ProceduralGenerationTracker&)> state;
};

std::vector<JobKind> jobKinds()
{
    // Each row uses one fixed key, "tree" for the asset and "oak" for the preset, so its submit,
    // forget and state calls meet the same entry. The draft has no key, as the tracker is asked
    // for the active one.
    return {
        {"asset", [](auto& t, auto g) { return t.submitAssetJob("tree", std::move(g), {}, {}); },
         [](auto& t) { t.forgetAsset("tree"); }, [](const auto& t) { return t.assetState("tree"); }},
        {"preset", [](auto& t, auto g) { return t.submitPresetPreviewJob("oak", std::move(g), {}, {}); },
         [](auto& t) { t.forgetPresetPreview("oak"); }, [](const auto& t) { return t.presetPreviewState("oak"); }},
        {"draft", [](auto& t, auto g) { return t.submitDraftPreviewJob(std::move(g), {}, {}); },
         [](auto& t) {
             // A draft needs two calls, one for the job and one for the shown state, where the
             // other kinds clear both with a single forget.
             t.dropDraftJob();
             t.resetDraftState();
         },
         [](const auto& t) { return t.activeDraftState(); }},
    };
}

// A generator that reports once when started and once more when released, then finishes.
struct GatedGenerator {
    // Both flags must be declared before generator, because its initializer copies them.
    std::shared_ptr<std::atomic<bool>> started = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    // Captures copies of the two pointers and not the struct itself. In the tests the struct is
    // declared after the tracker and so destroyed before it, while the job may still be running.
    std::shared_ptr<test::TestGenerator> generator = std::make_shared<test::TestGenerator>(
        "tree", [started = started, released = released](const ProceduralAssetDefinition&,
                                                         ProceduralGenerationContext& context) {
            context.reportProgress({0.25f, false, "Growing", "first"});
            // Set after the first report, so whoever sees started knows that the report has
            // already been delivered.
            started->store(true);
            waitFor([&] { return released->load(); });
            context.reportProgress({0.5f, false, "Growing", "late"});
            return test::oneTriangleResult();
        });
};

TEST(ProceduralGenerationTracker, ALateReportOfAForgottenJobChangesNothing)
{
    for (const JobKind& kind : jobKinds()) {
        SCOPED_TRACE(kind.name);
        // A new tracker for each kind, so that no state of the previous row can satisfy or spoil
        // the checks.
        ProceduralGenerationTracker tracker;
        GatedGenerator gated;
        const std::string jobId = kind.submit(tracker, gated.generator);
        ASSERT_TRUE(waitFor([&] { return gated.started->load(); }));
        kind.forget(tracker);
        gated.released->store(true);

        const std::vector<ProceduralJobResult> results = takeOne(tracker);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].jobId, jobId);
        // The result is offered to all three finish calls whatever its kind, as a forgotten job
        // must not be claimed by a wrong one either.
        EXPECT_FALSE(tracker.finishDraftJob(results[0]));
        EXPECT_FALSE(tracker.finishPresetPreviewJob(results[0]));
        EXPECT_FALSE(tracker.finishAssetJob(results[0]));
        EXPECT_FALSE(kind.state(tracker)); // the late report did not bring the state back
        EXPECT_TRUE(tracker.idle());
    }
}

// The worker may report before submit has returned. If submit stored its initial state after that
// report, the stage would no longer read "Growing", and this holds for all three kinds.
TEST(ProceduralGenerationTracker, TheFirstReportIsNeverOverwrittenByQueued)
{
    for (const JobKind& kind : jobKinds()) {
        SCOPED_TRACE(kind.name);
        ProceduralGenerationTracker tracker;
        GatedGenerator gated;
        const std::string jobId = kind.submit(tracker, gated.generator);
        // Without this wait the state could still be the one from before the report, and the
        // checks below would depend on timing.
        ASSERT_TRUE(waitFor([&] { return gated.started->load(); }));
        // The worker reported before (or while) submit returned: the state shows that report, and
        // knows its job.
        const std::optional<ProceduralGenerationState> state = kind.state(tracker);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->stage, "Growing");
        EXPECT_EQ(state->detail, "first");
        EXPECT_EQ(state->jobId, jobId);
        // Lets the job run to its end before the tracker goes; the result itself is not looked at.
        gated.released->store(true);
        takeOne(tracker);
    }
}

// Three jobs of different kinds share one tracker here, so a lookup that mixed up the kinds would
// claim a foreign result.
TEST(ProceduralGenerationTracker, EachKindOfJobFinishesIntoItsOwnState)
{
    ProceduralGenerationTracker tracker;
    const auto generator = std::make_shared<test::TestGenerator>(
        "tree", [](const ProceduralAssetDefinition&, ProceduralGenerationContext& context) {
            context.reportProgress({0.5f, false, "Growing", "half way"});
            return test::oneTriangleResult();
        });
    const std::string assetJob = tracker.submitAssetJob("tree", generator, {}, {});
    const std::string presetJob = tracker.submitPresetPreviewJob("oak", generator, {}, {});
    const std::string draftJob = tracker.submitDraftPreviewJob(generator, {}, {});
    EXPECT_EQ(tracker.draftJobId(), draftJob);

    std::vector<ProceduralJobResult> results;
    ASSERT_TRUE(waitFor([&] {
        // The three results may come in one batch or spread over several calls, so they are
        // gathered until there are 3.
        for (ProceduralJobResult& result : tracker.takeCompleted())
            results.push_back(std::move(result));
        return results.size() == 3;
    }));
    // Every result is claimed by its own kind only, whatever order it is offered in.
    for (const ProceduralJobResult& result : results) {
        const bool draft = tracker.finishDraftJob(result);
        const std::optional<std::string> preset = tracker.finishPresetPreviewJob(result);
        const std::optional<std::string> asset = tracker.finishAssetJob(result);
        // For the preset job, for example, the three answers are false, "oak" and nullopt: a
        // claimed preset or asset result gives back the key it was submitted under, a draft just
        // true.
        EXPECT_EQ(draft, result.jobId == draftJob) << result.jobId;
        EXPECT_EQ(preset, result.jobId == presetJob ? std::optional<std::string>("oak") : std::nullopt);
        EXPECT_EQ(asset, result.jobId == assetJob ? std::optional<std::string>("tree") : std::nullopt);
    }
    EXPECT_TRUE(tracker.idle());
    // The tracker is idle by now, yet each state is still there: finishing a job removes the job
    // and leaves its state readable.
    EXPECT_EQ(tracker.assetState("tree")->stage, "Ready");
    EXPECT_EQ(tracker.presetPreviewState("oak")->stage, "Ready");
    EXPECT_EQ(tracker.activeDraftState()->stage, "Ready");
    // The generator reported nothing beyond 0.5, so the 1.0 comes from finishing the job.
    EXPECT_EQ(tracker.assetState("tree")->fraction, 1.0f);
}

// The worker's reports write the tracker's own maps: destroying the tracker while a job still
// reports must join the worker before those maps go (the sanitizers see it otherwise).
TEST(ProceduralGenerationTracker, DestroyingItWhileAJobReportsStopsTheWorkerFirst)
{
    // Held by pointer so that the test picks the moment of destruction.
    auto tracker = std::make_unique<ProceduralGenerationTracker>();
    const auto generator = std::make_shared<test::TestGenerator>(
        "tree", [](const ProceduralAssetDefinition&, ProceduralGenerationContext& context) {
            ProceduralGenerationResult result;
            // Reports without a pause until it is cancelled, which makes it very likely that
            // destruction meets a report. It also means that destroying the tracker has to cancel
            // the job, since joining alone would wait for ever.
            while (!context.isCancelled())
                context.reportProgress({0.5f, false, "Growing", "still"});
            result.cancelled = true;
            return result;
        });
    tracker->submitAssetJob("tree", generator, {}, {});
    // Once "Growing" is visible, the worker is inside the loop and has written to the map at least
    // once.
    ASSERT_TRUE(waitFor([&] {
        const std::optional<ProceduralGenerationState> state = tracker->assetState("tree");
        return state && state->stage == "Growing";
    }));
    // No expectation follows: the test passes when this returns and no sanitizer complains.
    tracker.reset();
}

} // namespace
} // namespace kavro_engine
