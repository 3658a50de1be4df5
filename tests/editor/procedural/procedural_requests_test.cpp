// Generation requests of procedural assets on the real job queue.

#include "editor/procedural/procedural_fixture.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::ProceduralFixture;

// The flag of queueProceduralAsset decides what happens to a job in flight: false keeps it and
// adds nothing, true puts a new job with a new id in its place.
TEST(ProceduralRequests, QueueingTwiceKeepsOneJobAndARestartDropsTheOldResult)
{
    ProceduralFixture fixture;
    AssetRecord& asset = fixture.addAsset("a", "hold");
    fixture->queueProceduralAsset(asset, false);
    fixture->queueProceduralAsset(asset, false);
    ASSERT_EQ(fixture->generationTracker->assetJobs().size(), 1u);
    // The job map is keyed by job id, so the key of its single entry is the id.
    const std::string firstJob = fixture->generationTracker->assetJobs().begin()->first;
    EXPECT_TRUE(fixture->isProceduralGenerationPending("a"));

    // The first job must have started before the restart. Cancelled while still waiting in the
    // queue, it might not reach the generator, and the count of two calls below would not be
    // certain.
    fixture.gate->waitUntilHolding(1);
    fixture->queueProceduralAsset(asset, true);
    ASSERT_EQ(fixture->generationTracker->assetJobs().size(), 1u);
    const std::string secondJob = fixture->generationTracker->assetJobs().begin()->first;
    EXPECT_NE(secondJob, firstJob);

    fixture.gate->release();
    fixture.pollUntilIdle();
    // The cancelled first job's result arrived too, but nothing knew its id any more.
    EXPECT_EQ(fixture.generator->generateCalls.load(), 2);
    const auto state = fixture->proceduralGenerationState("a");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->jobId, secondJob);
    EXPECT_EQ(state->stage, "Ready");
    // This warning belongs to a cancelled job that is still tracked. The replaced job is not, so
    // its result passes without a line in the log.
    EXPECT_FALSE(fixture.logged("[warning] Procedural generation cancelled: a"));
    EXPECT_FALSE(fixture->isProceduralGenerationPending("a"));
}

// The request stops before a job exists, yet it leaves a state behind so that the error can be
// shown for the asset.
TEST(ProceduralRequests, UnregisteredGeneratorLeavesAnErrorStateAndThePendingMark)
{
    ProceduralFixture fixture;
    ProceduralAssetDefinition definition = fixture.definition("succeed");
    definition.generatorId = "foo";
    AssetRecord& asset = fixture.addAsset("a", definition);
    fixture->queueProceduralAsset(asset, false);

    EXPECT_TRUE(fixture->generationTracker->assetJobs().empty());
    const auto state = fixture->proceduralGenerationState("a");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->error, "No registered generator: foo");
    // No job ran, so no stage was set; the error text alone describes the outcome.
    EXPECT_EQ(state->stage, "");
    EXPECT_FALSE(state->running);
    EXPECT_TRUE(fixture.logged("[error] No procedural generator registered: foo"));
    // The asset still has no mesh for its definition, so it goes on counting as work to be done.
    EXPECT_TRUE(fixture->isProceduralGenerationPending("a"));
}

TEST(ProceduralRequests, AnUnreadableDefinitionCannotStart)
{
    ProceduralFixture fixture;
    AssetRecord& asset = fixture.addAsset("a", "succeed");
    // addAsset has just written this file; removing it leaves a record whose source leads nowhere.
    std::filesystem::remove(fixture.folder.path() / asset.source);
    fixture->queueProceduralAsset(asset, false);

    const auto state = fixture->proceduralGenerationState("a");
    ASSERT_TRUE(state.has_value());
    // rfind with position 0 tests for a prefix. The rest of the message is left open and printed
    // on failure.
    EXPECT_EQ(state->error.rfind("Procedural asset file cannot be opened: ", 0), 0u) << state->error;
    EXPECT_TRUE(fixture.logged("[error] Procedural generation could not start: " + state->error));
    EXPECT_TRUE(fixture->generationTracker->assetJobs().empty());
}

TEST(ProceduralRequests, OlderGeneratorVersionIsStoredBackWithAnEmptyKey)
{
    ProceduralFixture fixture;
    // Version 1 against the registered 2 makes the definition outdated, and "hold" keeps its job
    // unfinished during the checks.
    AssetRecord& asset = fixture.addAsset("a", fixture.definition("hold", 1));
    ASSERT_TRUE(asset.generatorId.empty());
    fixture->queueProceduralAsset(asset, false);

    EXPECT_EQ(asset.generatorId, "scripted");
    ASSERT_TRUE(fixture->document.proceduralDefinitions.contains("a"));
    const ProceduralAssetDefinition& stored = fixture->document.proceduralDefinitions.at("a");
    EXPECT_EQ(stored.generatorVersion, test::kScriptedVersion);
    // The file was written with "key-1", so the empty key shows that the old one was not carried
    // over to the new generator version.
    EXPECT_EQ(stored.cache.generationKey, "");
    EXPECT_EQ(fixture->generationTracker->assetJobs().size(), 1u);
}

// With automatic regeneration on, a changed definition queues a job by itself. Regenerating also
// stores a changed definition, so it must not end up with two jobs in that case.
TEST(ProceduralRequests, RegeneratingQueuesOneJobWhateverTheSetting)
{
    for (const bool automatic : {false, true}) {
        ProceduralFixture fixture;
        fixture->ui.autoRegenerateProceduralPreview = automatic;
        AssetRecord& asset = fixture.addAsset("a", "hold");
        fixture->queueProceduralAsset(asset, false);
        const std::string earlierJob = fixture->generationTracker->assetJobs().begin()->first;

        fixture->regenerateProceduralAsset("a");
        ASSERT_EQ(fixture->generationTracker->assetJobs().size(), 1u) << automatic;
        // A new id shows that the held job was replaced and not simply kept.
        EXPECT_NE(fixture->generationTracker->assetJobs().begin()->first, earlierJob);
        EXPECT_EQ(fixture->document.proceduralDefinitions.at("a").cache.generationKey, "");
        EXPECT_TRUE(fixture.logged("[info] Procedural regeneration queued: Asset a"));
        fixture.gate->release();
        fixture.pollUntilIdle();
        EXPECT_EQ(fixture.stage("a"), "Ready");
    }
}

// Cancelling is a request: the entry stays in the job map until the result has come back and been
// collected.
TEST(ProceduralRequests, CancellingAsksTheJobToStopAndKeepsItsEntry)
{
    ProceduralFixture fixture;
    AssetRecord& asset = fixture.addAsset("a", "hold");
    // Counted first, so that a cancel without a job can be shown to add no line.
    const std::size_t lines = fixture->document.logLines.size();
    fixture->cancelProceduralGeneration("a");
    EXPECT_EQ(fixture->document.logLines.size(), lines); // nothing in flight: nothing to say

    fixture->queueProceduralAsset(asset, false);
    fixture->cancelProceduralGeneration("a");
    EXPECT_TRUE(fixture.logged("[info] Procedural generation cancellation requested: a"));
    EXPECT_EQ(fixture->generationTracker->assetJobs().size(), 1u);
    // The gate stays shut, so the cancellation alone has to bring the job to its end.
    fixture.pollUntilIdle();

    const auto state = fixture->proceduralGenerationState("a");
    ASSERT_TRUE(state.has_value());
    // A cancelled job ends in the same stage as a failed one; the warning in the log tells the two
    // apart.
    EXPECT_EQ(state->stage, "Failed");
    EXPECT_FALSE(state->running);
    EXPECT_TRUE(fixture.logged("[warning] Procedural generation cancelled: a"));
    // No mesh came out of the job, so the asset is still waiting for one.
    EXPECT_TRUE(fixture->isProceduralGenerationPending("a"));
}

// An asset of another kind and an unknown id are both passed over without a stored definition, a
// pending mark or a state.
TEST(ProceduralRequests, ApplyingADefinitionStoresItOnlyForProceduralAssets)
{
    ProceduralFixture fixture;
    AssetRecord picture;
    picture.id = "p";
    picture.type = AssetKind::Raster;
    fixture.project().assets.push_back(picture);
    fixture->applyProceduralDefinition("p", fixture.definition("succeed"));
    fixture->applyProceduralDefinition("missing", fixture.definition("succeed"));
    EXPECT_TRUE(fixture->document.proceduralDefinitions.empty());
    EXPECT_TRUE(fixture->pendingProceduralAssets.empty());
    EXPECT_FALSE(fixture->proceduralGenerationState("p").has_value());

    fixture.addAsset("a", "succeed");
    fixture->applyProceduralDefinition("a", fixture.definition("hold"));
    EXPECT_TRUE(fixture->document.proceduralDefinitions.contains("a"));
    EXPECT_TRUE(fixture->isProceduralGenerationPending("a"));
    EXPECT_TRUE(fixture->generationTracker->assetJobs().empty()); // automatic regeneration is off

    fixture->ui.autoRegenerateProceduralPreview = true;
    // The same definition once more: the setting, not a change of content, makes the difference
    // between no job and one.
    fixture->applyProceduralDefinition("a", fixture.definition("hold"));
    EXPECT_EQ(fixture->generationTracker->assetJobs().size(), 1u);
}

} // namespace
} // namespace kavro_engine
