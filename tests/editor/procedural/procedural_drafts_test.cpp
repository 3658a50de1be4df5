// The procedural draft: opened from a preset, previewed in the background, closed.

#include "editor/procedural/procedural_fixture.hpp"
#include "support/log_lines.hpp"

#include "document/fnv1a.hpp"
#include "editor/procedural/procedural_workflow.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::ProceduralFixture;

// The preset is one that opens without trouble in edit mode, so the application mode alone can
// explain the refusal. The scene selection has to survive as well: a refused opening must not
// change anything on its way out.
TEST(ProceduralDrafts, PlaybackOpensNoDraft)
{
    ProceduralFixture fixture;
    fixture->document.mode = ApplicationMode::Playback;
    fixture->selection.selectedScene = 0;
    fixture->beginDraftFromPreset(fixture.writePreset("oak", "succeed"));
    EXPECT_FALSE(fixture->draftDefinition.has_value());
    EXPECT_EQ(fixture->selection.selectedScene, 0);
}

TEST(ProceduralDrafts, OpeningBuildsThePreviewDraftAndClearsTheSelection)
{
    ProceduralFixture fixture;
    fixture.writePreset("oak", "succeed", test::kScriptedGenerator, "");
    fixture->selection.selectedAsset = 2;
    fixture->selection.assetInspector = true;
    // A relative path with a detour is made absolute and normal. It is relative to the project folder,
    // made the working folder: a Windows temporary folder may lie on another drive than the test's.
    const std::filesystem::path working = std::filesystem::current_path();
    // The process-wide working folder is changed only for the one call that resolves the relative
    // path.
    std::filesystem::current_path(fixture.folder.path());
    fixture->beginDraftFromPreset(std::filesystem::path("presets") / "scripted" / "x" / ".." / "oak.kavro-preset.json");
    // Restored before the first ASSERT, because a failed ASSERT returns from the test and would
    // leave the rest of the process working in the temporary folder.
    std::filesystem::current_path(working);

    ASSERT_TRUE(fixture->draftDefinition.has_value());
    const ProceduralAssetDefinition& draft = *fixture->draftDefinition;
    const std::filesystem::path normal = fixture.folder.path() / "presets" / "scripted" / "oak.kavro-preset.json";
    // With this preset the draft is named after the preset's id, the generator and the file's base
    // name joined by a colon. Presets written with the fixture's defaults show "Preset" instead.
    EXPECT_EQ(draft.displayName, "scripted:oak");
    EXPECT_EQ(draft.quality, "preview");
    EXPECT_EQ(draft.seed, 7u);
    // The revision is held twice, in the reference to the preset file and in the snapshot of its
    // contents, and both must start from the file's value.
    EXPECT_EQ(draft.preset.revision, 3);
    EXPECT_EQ(draft.presetSnapshot.revision, 3);
    EXPECT_EQ(draft.parameters, nlohmann::json({{"mode", "succeed"}}));
    EXPECT_EQ(draft.preset.path, normal);
    EXPECT_EQ(fixture->draftPresetPath, normal);
    EXPECT_EQ(fixture->selection.selectedAsset, -1);
    EXPECT_FALSE(fixture->selection.assetInspector);
    EXPECT_TRUE(fixture->generationTracker->takeCompleted().empty()); // no preview is queued on opening
}

TEST(ProceduralDrafts, AnUnreadablePresetKeepsTheOpenDraft)
{
    ProceduralFixture fixture;
    fixture->beginDraftFromPreset(fixture.writePreset("oak", "succeed"));
    fixture->beginDraftFromPreset(fixture.folder.path() / "presets" / "missing.kavro-preset.json");
    EXPECT_EQ(fixture->draftDefinition->preset.id, "scripted:oak");
    // rfind with position 0 can only match at the start, so this is a prefix test. The rest of the
    // line is the reader's own message and is left open.
    EXPECT_EQ(logLineText(fixture->document.logLines.back()).rfind("[error] Cannot create procedural asset draft: ", 0),
              0u);

    const std::filesystem::path blank = fixture.folder.path() / "presets" / "blank.kavro-preset.json";
    // This file parses as JSON and fails only on its generatorId, so it takes a different route to
    // the same log prefix than the missing file does. Here the message is fixed, and the whole
    // line is compared.
    test::writeFileText(blank, R"({"format": 1, "id": "blank", "generatorId": "", "parameters": {}})");
    fixture->beginDraftFromPreset(blank);
    EXPECT_EQ(logLineText(fixture->document.logLines.back()),
              "[error] Cannot create procedural asset draft: preset generatorId is empty");
    EXPECT_EQ(fixture->draftDefinition->preset.id, "scripted:oak");
}

TEST(ProceduralDrafts, OnlyPreviewInputsMakeTheDraftOutdated)
{
    ProceduralFixture fixture;
    fixture->ui.autoRegenerateProceduralPreview = true;
    // The "hold" mode keeps the worker waiting at the fixture's gate, so the running state can be
    // examined without a race.
    fixture->beginDraftFromPreset(fixture.writePreset("oak", "hold"));

    ProceduralAssetDefinition renamed = *fixture->draftDefinition;
    renamed.displayName = "Renamed";
    // The name and the overrides are not among the inputs hashed by draftPreviewKey, which are
    // generator, parameters, quality and seed. Changing both must not queue a job even though
    // automatic regeneration is on.
    renamed.overrides = {{"mode", "fail"}};
    fixture->updateProceduralDraft(renamed);
    EXPECT_EQ(fixture->draftDefinition->displayName, "Renamed");
    EXPECT_FALSE(fixture->draftPreviewOutdated);
    EXPECT_TRUE(fixture->generationTracker->draftJobId().empty());

    ProceduralAssetDefinition reseeded = renamed;
    // The seed goes from 7 to 8 and is part of the preview key. The update itself submits the job,
    // so the job id is there at once, while the outdated flag stays set until the result has been
    // taken in.
    reseeded.seed = 8;
    fixture->updateProceduralDraft(reseeded);
    EXPECT_TRUE(fixture->draftPreviewOutdated);
    EXPECT_FALSE(fixture->generationTracker->draftJobId().empty());

    // The draft's stage lands before its submit, so the worker's report is never overwritten.
    fixture.gate->waitUntilHolding(1);
    const PresetBrowserPreview holding = fixture->draftPreview();
    EXPECT_TRUE(holding.running);
    EXPECT_EQ(holding.stage, "Growing");
    EXPECT_EQ(holding.detail, "half way");
    // One half has an exact float value, so plain equality is enough.
    EXPECT_EQ(holding.fraction, 0.5f);
    EXPECT_TRUE(holding.outdated);
    // The gate has to open before polling, since a held job never lets the tracker become idle.
    fixture.gate->release();
    fixture.pollUntilIdle();
    EXPECT_FALSE(fixture->draftPreviewOutdated);
    EXPECT_EQ(fixture->draftPreview().stage, "Ready");
}

TEST(ProceduralDrafts, ThePreviewKeyHashesTheCompactInputs)
{
    ProceduralAssetDefinition draft;
    draft.generatorId = "tree";
    draft.quality = "preview";
    draft.seed = 42;
    draft.parameters = {{"levels", 4}, {"name", "\xc3\xa9"}};
    draft.displayName = "ignored";
    const std::string text = "{\"generator\":\"tree\",\"parameters\":{\"levels\":4,\"name\":\"\xc3\xa9\"},"
                             "\"quality\":\"preview\",\"seed\":42}";
    EXPECT_EQ(draftPreviewKey(draft), "draft-preview:" + std::to_string(fnv1a64(text)));
    EXPECT_EQ(previewHash(""), "14695981039346656037");
}

TEST(ProceduralDrafts, AnUnchangedDraftReusesItsPicture)
{
    ProceduralFixture fixture;
    fixture->beginDraftFromPreset(fixture.writePreset("oak", "succeed"));
    fixture->regenerateDraftPreview();
    fixture.pollUntilIdle();
    const std::filesystem::path first = fixture->draftPreviewPath;
    ASSERT_TRUE(std::filesystem::exists(first));
    // The path follows from the project folder and the preview key alone, so an unchanged draft
    // writes to the same file again.
    EXPECT_EQ(first, draftPreviewPicturePath(fixture.folder.path(), draftPreviewKey(*fixture->draftDefinition)));
    EXPECT_TRUE(fixture->draftTextureRequested);
    ASSERT_TRUE(fixture->draftResult.has_value());

    // Stands for a texture already loaded from the first picture. Because the path stays the same,
    // a reset to 0 is what shows that the old texture is dropped.
    fixture->draftTexture = 5;
    fixture->regenerateDraftPreview();
    // Set after the submit, so that only taking in the finished result can clear it.
    fixture->pendingVulkanAssetPreview = AssetPreviewVulkanRequest{};
    fixture.pollUntilIdle();
    // The new result replaces the mesh a pending live preview may point at.
    EXPECT_FALSE(fixture->pendingVulkanAssetPreview.has_value());
    EXPECT_EQ(fixture->draftPreviewPath, first);
    EXPECT_EQ(fixture->draftTexture, 0u); // the rewritten picture loads again
    // What is reused is the picture's path, not the work: each of the two regenerate calls ran the
    // generator.
    EXPECT_EQ(fixture.generator->generateCalls.load(), 2);
    // The source preset is shown with the draft's mesh too.
    EXPECT_TRUE(std::filesystem::exists(fixture->presetPreviewThumbnailPath(fixture->draftPresetPath)));
}

TEST(ProceduralDrafts, ClosingCancelsTheJobAndClearsEveryMember)
{
    ProceduralFixture fixture;
    fixture->beginDraftFromPreset(fixture.writePreset("oak", "hold"));
    fixture->regenerateDraftPreview();
    // Waits until the worker is inside the generator, so that closing meets a running job and not
    // one still in the queue.
    fixture.gate->waitUntilHolding(1);
    fixture->pendingVulkanAssetPreview = AssetPreviewVulkanRequest{};
    fixture->closeProceduralDraft();

    EXPECT_FALSE(fixture->draftDefinition.has_value());
    EXPECT_TRUE(fixture->draftPresetPath.empty());
    EXPECT_TRUE(fixture->generationTracker->draftJobId().empty());
    EXPECT_FALSE(fixture->draftResult.has_value());
    EXPECT_FALSE(fixture->draftPreviewOutdated);
    EXPECT_FALSE(fixture->pendingVulkanAssetPreview.has_value());
    EXPECT_EQ(fixture->draftPreview().stage, "");

    // The cancelled job still completes; its result changes nothing.
    std::vector<ProceduralJobResult> late;
    // The gate is never released in this test, so the job has to end through its cancellation. The
    // result is taken straight from the tracker, without the fixture's polling.
    while (late.empty())
        late = fixture->generationTracker->takeCompleted();
    EXPECT_TRUE(late.front().result.cancelled);
    EXPECT_FALSE(fixture->draftResult.has_value());
    EXPECT_TRUE(fixture->draftPreviewPath.empty());
}

TEST(ProceduralDrafts, UndoingADraftChangeStartsItsPreviewOver)
{
    ProceduralFixture fixture;
    fixture->beginDraftFromPreset(fixture.writePreset("oak", "hold"));
    // The snapshot is taken before the seed changes, so undo goes back to 7 and redo to 99.
    fixture->pushUndoSnapshot();
    ProceduralAssetDefinition reseeded = *fixture->draftDefinition;
    reseeded.seed = 99;
    fixture->updateProceduralDraft(reseeded);
    fixture->regenerateDraftPreview();
    ASSERT_FALSE(fixture->generationTracker->draftJobId().empty());

    fixture->undo();
    EXPECT_EQ(fixture->draftDefinition->seed, 7u);
    // Undo drops the job of the abandoned seed, whose result would not fit the restored draft, and
    // leaves the draft outdated with an empty stage.
    EXPECT_TRUE(fixture->generationTracker->draftJobId().empty());
    EXPECT_TRUE(fixture->draftPreviewOutdated);
    EXPECT_EQ(fixture->draftPreview().stage, "");

    // Switched on only for the redo, which then queues a new job by itself, without a call to
    // regenerateDraftPreview.
    fixture->ui.autoRegenerateProceduralPreview = true;
    fixture->redo();
    EXPECT_EQ(fixture->draftDefinition->seed, 99u);
    EXPECT_FALSE(fixture->generationTracker->draftJobId().empty());
}

TEST(ProceduralDrafts, ADraftErrorHidesThePresetsError)
{
    ProceduralFixture fixture;
    const std::filesystem::path preset = fixture.writePreset("oak", "fail");
    // Makes the preset's own preview fail first. The draft has no preview yet and therefore shows
    // the preset's error.
    fixture->presetPreview(preset);
    fixture.pollUntilIdle();
    fixture->beginDraftFromPreset(preset);
    EXPECT_EQ(fixture->draftPreview().error, "bad parameters");
    EXPECT_EQ(fixture->draftPreview().displayName, "Preset");

    ProceduralAssetDefinition unknown = *fixture->draftDefinition;
    unknown.generatorId = "nope";
    fixture->updateProceduralDraft(unknown);
    // An unknown generator is reported within this call, so the checks follow without polling. The
    // draft's own error now takes the place of "bad parameters", and the draft stays outdated
    // because no preview was made.
    fixture->regenerateDraftPreview();
    const PresetBrowserPreview preview = fixture->draftPreview();
    EXPECT_EQ(preview.error, "No generator registered for nope");
    EXPECT_EQ(preview.stage, "Failed");
    EXPECT_EQ(preview.generatorId, "nope");
    EXPECT_TRUE(preview.outdated);
}

TEST(ProceduralDrafts, AFreshDraftShowsThePresetsMeshUnderItsOwnName)
{
    ProceduralFixture fixture;
    const std::filesystem::path preset = fixture.writePreset("oak", "succeed");
    fixture->beginDraftFromPreset(preset);
    // Asking queues the preset's own preview.
    EXPECT_EQ(fixture->draftPreview().mesh, nullptr);
    fixture.pollUntilIdle();
    // A new name is not a preview input, so the preset's mesh still fits the draft. Mesh and stage
    // come from the preset's preview, the name from the draft.
    ProceduralAssetDefinition renamed = *fixture->draftDefinition;
    renamed.displayName = "Mine";
    fixture->updateProceduralDraft(renamed);
    const PresetBrowserPreview preview = fixture->draftPreview();
    EXPECT_NE(preview.mesh, nullptr);
    EXPECT_EQ(preview.displayName, "Mine");
    EXPECT_EQ(preview.stage, "Ready");
    EXPECT_EQ(fixture->draftPreviewTexture(), 0u);
    EXPECT_FALSE(fixture->draftTextureRequested); // no picture of the draft yet
}

} // namespace
} // namespace kavro_engine
