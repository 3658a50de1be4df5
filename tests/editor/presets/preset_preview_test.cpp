// Preset previews: keys, picture identities, lazy generation, invalidation and the PNG requests of the
// preview widget.

#include "editor/procedural/procedural_fixture.hpp"

#include "editor/previews/preset_previews.hpp"
#include "editor/procedural/procedural_workflow.hpp"
#include "render/kavro_renderer.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::ProceduralFixture;

// Follows a preset's preview from the request to the texture on its card. A file path becomes a
// key; asking for that key's preview records its state and starts a job on the generation tracker,
// and polling brings the result back. Presets written with "hold" wait until the fixture's gate is
// released, which lets a test look at a running job. Invalidating a preset clears its state and
// raises its revision, which also changes the path of its picture, so an old picture is not taken
// for the new one.
TEST(PresetPreview, OnePresetHasOneKeyWhateverTheForm)
{
    ProceduralFixture fixture;
    const std::filesystem::path root = fixture.folder.path();
    const std::string key = fixture->presetKey(root / "presets" / "tree" / "oak.kavro-preset.json");
    EXPECT_EQ(key, (root / "presets/tree/oak.kavro-preset.json").generic_string());
    const std::filesystem::path forms[] = {
        "presets/tree/oak.kavro-preset.json",
        "./presets/tree/../tree/oak.kavro-preset.json",
        root / "presets" / "." / "tree" / "oak.kavro-preset.json",
        root / "cache" / ".." / "presets" / "tree" / "oak.kavro-preset.json",
    };
    for (const std::filesystem::path& form : forms)
        EXPECT_EQ(fixture->presetKey(form), key) << form;
}

TEST(PresetPreview, TheIdentityFollowsFileRevisionAndTextMarker)
{
    const std::filesystem::path missing = "/nowhere/missing.kavro-preset.json";
    // For a missing file the identity ends in the largest unsigned 64-bit number, a 0 and the
    // revision passed in, so it is well defined even without a file.
    EXPECT_EQ(presetThumbnailIdentity("k", false, missing, 0), "k:thumbnail-v11:upright:18446744073709551615:0:0");
    EXPECT_EQ(presetThumbnailIdentity("k", true, missing, 1),
              "k:thumbnail-v11:upright:screen-y-v1:18446744073709551615:0:1");

    ProceduralFixture fixture;
    const std::filesystem::path gone = fixture.folder.path() / "presets" / "gone.kavro-preset.json";
    const std::string key = fixture->presetKey(gone);
    // The picture's path depends only on the project folder and the identity, and the identity
    // starts with the preset's key.
    EXPECT_EQ(fixture->presetPreviewThumbnailPath(gone),
              presetPreviewPicturePath(fixture.folder.path(), key + ":thumbnail-v11:upright:18446744073709551615:0:0"));
    // The file has not changed, being still missing, so the revision going from 0 to 1 is all that
    // changes the path.
    fixture->invalidatePresetPreview(gone);
    EXPECT_EQ(fixture->presetPreviewThumbnailPath(gone),
              presetPreviewPicturePath(fixture.folder.path(), key + ":thumbnail-v11:upright:18446744073709551615:0:1"));

    // A text preset carries the marker only once its copy is known, which asking for the preview does.
    const std::filesystem::path text = fixture.writePreset("hello", "succeed", "text");
    // Taken before the preview is asked for; afterwards the marker would already be in the path
    // and the two would be equal.
    const std::filesystem::path before = fixture->presetPreviewThumbnailPath(text);
    fixture->presetPreview(text);
    const std::filesystem::path after = fixture->presetPreviewThumbnailPath(text);
    EXPECT_NE(before, after);
    const std::string identity = presetThumbnailIdentity(fixture->presetKey(text), true, text, 0);
    EXPECT_NE(identity.find(":thumbnail-v11:upright:screen-y-v1:"), std::string::npos);
    EXPECT_EQ(after, presetPreviewPicturePath(fixture.folder.path(), identity));
}

TEST(PresetPreview, AskingQueuesOneJobAndTheResultGivesMeshAndPicture)
{
    ProceduralFixture fixture;
    const std::filesystem::path preset = fixture.writePreset("oak", "hold");
    // The record is taken before the request, so the first one shows no progress yet.
    const PresetBrowserPreview first = fixture->presetPreview(preset);
    EXPECT_EQ(first.displayName, "Preset");
    EXPECT_EQ(first.generatorId, "scripted");
    EXPECT_FALSE(first.running);
    EXPECT_TRUE(fixture->presetPreview(preset).running);
    // Two requests so far, but one job: a preset that is already running is not queued again.
    EXPECT_EQ(fixture->generationTracker->presetPreviewJobs().size(), 1u);

    EXPECT_EQ(fixture->presetPreviewTexture(preset), 0u);
    EXPECT_TRUE(requestedPresetPreviewTextures(fixture->presetPreviews).empty()); // no picture yet

    // Release the gate before polling, because the held job cannot finish while it is closed.
    fixture.gate->release();
    fixture.pollUntilIdle();
    const PresetBrowserPreview done = fixture->presetPreview(preset);
    EXPECT_NE(done.mesh, nullptr);
    EXPECT_EQ(done.stage, "Ready");
    EXPECT_EQ(fixture.generator->generateCalls.load(), 1);
    const std::string key = fixture->presetKey(preset);
    // Clear the flag, so that the request found below must come from the next call for the
    // texture.
    fixture->presetPreviews.byKey.at(key).textureRequested = false;
    // The first call returns 0 and notes the key as requested; only when a texture has been set
    // does a call return it.
    EXPECT_EQ(fixture->presetPreviewTexture(preset), 0u);
    EXPECT_EQ(requestedPresetPreviewTextures(fixture->presetPreviews), std::vector<std::string>{key});
    setPresetPreviewTexture(fixture->presetPreviews, key, 9);
    EXPECT_EQ(fixture->presetPreviewTexture(preset), 9u);
}

TEST(PresetPreview, AFailureWithAnErrorWaitsForAnInvalidationOneWithoutIsRetried)
{
    ProceduralFixture fixture;
    const std::filesystem::path failing = fixture.writePreset("bad", "fail");
    fixture->presetPreview(failing);
    fixture.pollUntilIdle();
    // This call finds the stored error and starts nothing, which the empty job list below
    // confirms.
    const PresetBrowserPreview failed = fixture->presetPreview(failing);
    EXPECT_EQ(failed.error, "bad parameters");
    EXPECT_EQ(failed.stage, "Failed");
    EXPECT_TRUE(fixture->generationTracker->presetPreviewJobs().empty());
    fixture->invalidatePresetPreview(failing);
    fixture->presetPreview(failing);
    EXPECT_EQ(fixture->generationTracker->presetPreviewJobs().size(), 1u);
    fixture.pollUntilIdle();

    const std::filesystem::path held = fixture.writePreset("held", "hold");
    fixture->presetPreview(held);
    ASSERT_EQ(fixture->generationTracker->presetPreviewJobs().size(), 1u);
    // The job list maps a job's id to its preset's key, so first is the id to cancel. The gate
    // stays closed, so the job ends by being cancelled and not by a result.
    fixture->generationTracker->cancelJob(fixture->generationTracker->presetPreviewJobs().begin()->first);
    fixture.pollUntilIdle();
    EXPECT_EQ(fixture->presetPreview(held).error, ""); // asking again queues it anew
    // A cancelled job leaves no error behind, and so the call above was free to start a new one
    // without an invalidation.
    EXPECT_EQ(fixture->generationTracker->presetPreviewJobs().size(), 1u);
}

TEST(PresetPreview, RequestsThatCannotStartFailInTheState)
{
    ProceduralFixture fixture;
    // No generator is registered as foo, so the request fails before a job exists.
    const std::filesystem::path unknown = fixture.writePreset("odd", "succeed", "foo");
    fixture->presetPreview(unknown);
    const PresetBrowserPreview failed = fixture->presetPreview(unknown);
    EXPECT_EQ(failed.error, "No generator registered for foo");
    EXPECT_EQ(failed.stage, "Failed");

    const PresetBrowserPreview missing = fixture->presetPreview(fixture.folder.path() / "none.kavro-preset.json");
    // Finding the text at position 0 means that the message starts with it; what follows may
    // differ between systems.
    EXPECT_EQ(missing.error.rfind("Procedural preset cannot be opened: ", 0), 0u) << missing.error;
    EXPECT_TRUE(fixture->generationTracker->presetPreviewJobs().empty());
}

TEST(PresetPreview, InvalidatingForgetsThePreviewAndDropsItsJob)
{
    ProceduralFixture fixture;
    const std::filesystem::path preset = fixture.writePreset("oak", "hold");
    const std::string key = fixture->presetKey(preset);
    // Asking for the pose creates it, and the changed zoom shows later whether the invalidation
    // has reset it.
    fixture->ui.previewPose(key).zoom = 3.0f;
    fixture->presetPreview(preset);
    fixture->pendingVulkanAssetPreview = AssetPreviewVulkanRequest{};
    fixture->invalidatePresetPreview(preset);

    EXPECT_TRUE(fixture->generationTracker->presetPreviewJobs().empty());
    // The record itself stays, since its revision must outlive the invalidation; only its contents
    // are emptied.
    EXPECT_FALSE(findPresetPreview(fixture->presetPreviews, key)->definition.has_value());
    EXPECT_FALSE(fixture->pendingVulkanAssetPreview.has_value());
    EXPECT_EQ(presetPreviewRevision(fixture->presetPreviews, key), 1u);
    // The pose entry is reset in place and still carries its key.
    EXPECT_EQ(fixture->ui.previewPoses.at(key).zoom, 1.0f);
    EXPECT_EQ(fixture->ui.previewPoses.at(key).key, key);
    // Asking again queues a new job; the cancelled one's result is dropped when it arrives.
    fixture->presetPreview(preset);
    EXPECT_TRUE(fixture->presetPreview(preset).running);
    EXPECT_EQ(fixture->generationTracker->presetPreviewJobs().size(), 1u);
    fixture.gate->release();
    fixture.pollUntilIdle();
    EXPECT_EQ(fixture->presetPreview(preset).stage, "Ready");
}

TEST(PresetPreview, ApplyingStoresThePresetAndRestartsOnlyWhenAutomatic)
{
    for (const bool automatic : {false, true}) {
        ProceduralFixture fixture;
        fixture->ui.autoRegenerateProceduralPreview = automatic;
        const std::filesystem::path preset = fixture.writePreset("oak", "succeed");
        fixture->presetPreview(preset);
        fixture.pollUntilIdle();
        ProceduralPresetDefinition edited = fixture->preset(preset);
        edited.displayName = "Edited";
        // With hold the new generation cannot finish, so the job counts and the missing mesh below
        // do not depend on the worker's speed.
        edited.parameters = {{"mode", "hold"}};
        fixture->applyPreset(preset, edited);

        EXPECT_EQ(fixture->preset(preset).displayName, "Edited");
        // Applying starts a job by itself only when automatic regeneration is on.
        EXPECT_EQ(fixture->generationTracker->presetPreviewJobs().size(), automatic ? 1u : 0u);
        const PresetBrowserPreview shown = fixture->presetPreview(preset);
        EXPECT_EQ(shown.mesh, nullptr);
        EXPECT_EQ(shown.displayName, "Edited");
        // One job in both cases: the call above started it when automatic was off, and found it
        // running when it was on.
        EXPECT_EQ(fixture->generationTracker->presetPreviewJobs().size(), 1u);
    }
}

TEST(PresetPreview, PngRequestsGoToAssetsOrPresetFilesOnly)
{
    ProceduralFixture fixture;
    AssetRecord asset;
    asset.id = "a";
    asset.type = AssetKind::Gltf;
    fixture.project().assets.push_back(asset);
    const std::filesystem::path preset = fixture.writePreset("oak", "succeed");
    // Lives outside the lambda because the request holds only a pointer to it.
    const PreviewMesh mesh = test::oneTriangleResult().mesh;
    const auto request = [&](std::string key) {
        AssetPreviewPngRequest png;
        png.mesh = &mesh;
        png.key = std::move(key);
        png.rotationY = 0.5f;
        fixture->submitPreviewPng(png);
    };
    request("a");
    request(preset.string());
    request("no-such-id");
    request((fixture.folder.path() / "presets" / "missing.kavro-preset.json").string());

    const auto& queue = fixture->renderer.thumbnailQueue;
    // The id that matches no asset and the path without a file are dropped, so two of the four
    // requests remain, in the order sent.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].key, "a");
    // The prefix tells presets from assets in the shared queue, and refreshFinishedThumbnail is
    // given the same form when the picture is done.
    EXPECT_EQ(queue[1].key, "preset-preview:" + fixture->presetKey(preset));
    // The renderer writes to the very path where the preview later looks for its picture.
    EXPECT_EQ(queue[1].output, fixture->presetPreviewThumbnailPath(preset));
    EXPECT_EQ(queue[1].poseY, 0.5f);
}

TEST(PresetPreview, AFinishedRendererPictureReloadsThePresetTexture)
{
    ProceduralFixture fixture;
    const std::filesystem::path preset = fixture.writePreset("oak", "succeed");
    const std::string key = fixture->presetKey(preset);
    // The old picture was loaded while the renderer still had the new one queued.
    setPresetPreviewTexture(fixture->presetPreviews, key, 9);
    fixture->assetThumbnailTextures["a"] = 7;

    fixture->refreshFinishedThumbnail("a", nullptr);
    EXPECT_EQ(findPresetPreview(fixture->presetPreviews, key)->texture, 9u)
        << "an asset thumbnail leaves the presets alone";
    EXPECT_TRUE(requestedPresetPreviewTextures(fixture->presetPreviews).empty());
    EXPECT_TRUE(fixture->requestedAssetThumbnails.contains("a"));

    fixture->refreshFinishedThumbnail("preset-preview:" + key, nullptr);
    // The old texture is dropped and the key requested again, so the new file gets loaded.
    EXPECT_EQ(findPresetPreview(fixture->presetPreviews, key)->texture, 0u);
    EXPECT_EQ(requestedPresetPreviewTextures(fixture->presetPreviews), std::vector<std::string>{key});
    EXPECT_EQ(fixture->presetPreviewTexture(preset), 0u) << "nothing is shown until the new file has loaded";
}

TEST(PresetPreview, PresetsAreGeneratedOneAtATimeTheOthersWaitQueued)
{
    ProceduralFixture fixture;
    const std::filesystem::path held = fixture.writePreset("held", "hold");
    const std::filesystem::path next = fixture.writePreset("next", "succeed");
    fixture->presetPreview(held);
    // The first request for this preset already reports it as running, although the only job
    // belongs to the other one; its stage tells the two apart.
    const PresetBrowserPreview waiting = fixture->presetPreview(next);
    EXPECT_TRUE(waiting.running);
    EXPECT_EQ(waiting.stage, "Queued");
    ASSERT_EQ(fixture->generationTracker->presetPreviewJobs().size(), 1u);
    EXPECT_EQ(fixture->generationTracker->presetPreviewJobs().begin()->second, fixture->presetKey(held));

    fixture.gate->release();
    fixture.pollUntilIdle();
    // The held preset is done, so this request can give the waiting one its turn.
    fixture->presetPreview(next);
    fixture.pollUntilIdle();
    EXPECT_NE(fixture->presetPreview(held).mesh, nullptr);
    EXPECT_NE(fixture->presetPreview(next).mesh, nullptr);
    // One run for each preset: neither the waiting nor the repeated requests caused another.
    EXPECT_EQ(fixture.generator->generateCalls.load(), 2);
}

// A tree whose preview passes the generation's load budget fails by its name, and the editor goes on:
// the next preset's preview is generated.
TEST(PresetPreview, APreviewPastTheLoadBudgetIsRefusedByNameAndTheNextIsGenerated)
{
    ProceduralFixture fixture;
    // The budget is in bytes and the message counts a megabyte as 1,000,000 of them, hence the 8
    // MB below.
    fixture->generationTracker->setGenerationBudget(8'000'000);
    ProceduralPresetDefinition tree;
    tree.id = "tree:big";
    tree.generatorId = "tree";
    tree.displayName = "Big Oak";
    tree.parameters = {{"levels", 4}, {"branchesPerLevel", 12}, {"leafCount", 20}};
    const std::filesystem::path big = fixture.folder.path() / "presets" / "tree" / "big.kavro-preset.json";
    // Saved directly, because this test needs the real tree generator with its own parameters and
    // not the scripted one.
    ProceduralAssetSerializer::savePreset(tree, big);
    const std::filesystem::path small = fixture.writePreset("small", "succeed");

    fixture->presetPreview(big);
    fixture.pollUntilIdle();
    const PresetBrowserPreview refused = fixture->presetPreview(big);
    EXPECT_EQ(refused.error, "Procedural generation refused: needs more than 8 MB of memory: Big Oak");
    EXPECT_EQ(refused.stage, "Failed");
    EXPECT_EQ(refused.mesh, nullptr);

    fixture->presetPreview(small);
    fixture.pollUntilIdle();
    EXPECT_NE(fixture->presetPreview(small).mesh, nullptr);
    // The error is still there after another preset has succeeded, so a refusal is kept like any
    // other failure with an error.
    EXPECT_EQ(fixture->presetPreview(big).error, refused.error) << "a refusal waits for the preset to change";
}

} // namespace
} // namespace kavro_engine
