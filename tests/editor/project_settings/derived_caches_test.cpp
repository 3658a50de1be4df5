// The runtime's derived caches: counting, clearing, pending mesh caches at save, OBJ export.

#include "editor/procedural/procedural_files_fixture.hpp"
#include "support/log_lines.hpp"

#include "document/project_normalization.hpp"
#include "document/utf8_path.hpp"
#include "editor/previews/preset_previews.hpp"
#include "editor/procedural/procedural_files.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::ProceduralFilesFixture;
using test::TempDir;

// A missing cache folder counts as an empty one: the statistics are zero and clearing reports
// success.
TEST(DerivedCaches, ClearingWithoutACacheFolderSucceeds)
{
    ProceduralFilesFixture fixture;
    fixture.addAsset("oak", "succeed");
    EXPECT_EQ(fixture->collectCacheStatistics().pngFiles, 0u);
    EXPECT_EQ(fixture->collectCacheStatistics().meshFiles, 0u);
    fixture->clearDerivedCaches(DerivedCacheKind::PngPreviews);
    EXPECT_EQ(logLineText(fixture->document.logLines.back()), "[info] PNG preview caches cleared");
    fixture->clearDerivedCaches(DerivedCacheKind::MeshCaches);
    EXPECT_EQ(logLineText(fixture->document.logLines.back()),
              "[info] Procedural mesh caches cleared; regeneration started");
    // Clearing meshes queues a generation even though there was no mesh to remove.
    EXPECT_TRUE(fixture->isProceduralGenerationPending("oak"));
}

TEST(DerivedCaches, ClearingMeshesRequeuesAllButMissingAssets)
{
    ProceduralFilesFixture fixture;
    // "hold" keeps oak's generation waiting at the fixture's gate, so it is still running when the
    // caches are cleared.
    fixture.addAsset("oak", "hold");
    fixture.addAsset("gone", "succeed");
    fixture->document.missingAssetIds.insert("gone");
    fixture->queueProceduralAsset(fixture.project().assets[0], false);
    // Without this wait the job might not have started, and the test would not cover a generation
    // under way.
    fixture.gate->waitUntilHolding(1);
    const std::string runningJob = fixture->proceduralGenerationState("oak")->jobId;
    test::writeFileText(fixture.folder / "cache" / "procedural" / "oak" / "latest.kavro-mesh", "{}");
    // A result that is only in memory has to go too; otherwise the next save would write the
    // cleared mesh back to disk.
    fixture->pendingMeshCaches["oak"] = test::oneTriangleResult();

    fixture->clearDerivedCaches(DerivedCacheKind::MeshCaches);
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "cache" / "procedural"));
    EXPECT_TRUE(fixture->pendingMeshCaches.empty());
    // The running generation is restarted; the missing asset is left alone.
    EXPECT_NE(fixture->proceduralGenerationState("oak")->jobId, runningJob);
    EXPECT_FALSE(fixture->isProceduralGenerationPending("gone"));
}

TEST(DerivedCaches, ClearingPngPreviewsResetsThePreviewState)
{
    ProceduralFilesFixture fixture;
    // One file in each of the three preview folders gives the count of 3. Empty files will do,
    // since counting does not depend on their content.
    test::writeFileText(fixture.folder / "cache" / "previews" / "oak" / "thumbnail.png", "");
    test::writeFileText(fixture.folder / "cache" / "preset-previews" / "1" / "thumbnail.png", "");
    test::writeFileText(fixture.folder / "cache" / "draft-previews" / "2" / "thumbnail.png", "");
    test::writeFileText(fixture.folder / "cache" / "procedural" / "oak" / "latest.kavro-mesh", "");
    EXPECT_EQ(fixture->collectCacheStatistics().pngFiles, 3u);
    fixture->generationTracker->failPresetPreview("preset", "unreadable");
    // The texture values 7, 8 and 9 only need to differ from 0, the value that the reset leaves.
    setPresetPreviewTexture(fixture->presetPreviews, "preset", 7);
    fixture->assetThumbnailTextures["oak"] = 8;
    fixture->draftTexture = 9;
    fixture->draftPreviewPath = "somewhere.png";

    fixture->clearDerivedCaches(DerivedCacheKind::PngPreviews);
    EXPECT_EQ(fixture->collectCacheStatistics().pngFiles, 0u);
    // The mesh file must survive, as the two kinds of cache are cleared separately.
    EXPECT_EQ(fixture->collectCacheStatistics().meshFiles, 1u);
    EXPECT_FALSE(fixture->generationTracker->presetPreviewState("preset"));
    // The preset's entry stays and only its texture is reset, so the lookup can be dereferenced.
    // Asset thumbnails, in contrast, are erased from their map.
    EXPECT_EQ(findPresetPreview(fixture->presetPreviews, "preset")->texture, 0u);
    EXPECT_TRUE(fixture->assetThumbnailTextures.empty());
    EXPECT_EQ(fixture->draftTexture, 0u);
    EXPECT_TRUE(fixture->draftPreviewPath.empty());
    EXPECT_TRUE(fixture->draftPreviewOutdated);
}

TEST(DerivedCaches, PendingMeshesAreWrittenInsideTheProjectOnly)
{
    ProceduralFilesFixture fixture;
    fixture.project() = createProject("Saved");
    fixture.addAsset("oak", "succeed");
    TempDir elsewhere;
    ProceduralAssetDefinition escaping = fixture.definition("succeed");
    // An absolute path: joining it to the project folder with the / operator yields the absolute
    // path itself, so joining does not keep it inside.
    escaping.cache.meshPath = elsewhere / "latest.kavro-mesh";
    fixture.addAsset("pine", escaping);
    fixture->pendingMeshCaches["oak"] = test::oneTriangleResult();
    fixture->pendingMeshCaches["pine"] = test::oneTriangleResult();
    // No asset has this id, so its mesh has no place to go and is dropped.
    fixture->pendingMeshCaches["deleted"] = test::oneTriangleResult();

    // The save succeeds even though pine's mesh is refused; that failure is only logged.
    ASSERT_TRUE(fixture->saveProject());
    // Loading the file back shows that it is a readable mesh cache, not just that a file exists.
    EXPECT_TRUE(
        ProceduralAssetSerializer::loadMeshCache(
            fixture.folder / "cache" / "procedural" / "oak" / "latest.kavro-mesh",
            ProjectFolder((fixture.folder / "cache" / "procedural" / "oak" / "latest.kavro-mesh").parent_path()))
            .succeeded());
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "latest.kavro-mesh"));
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "cache" / "procedural" / "deleted"));
    // Empty after the save, including the refused mesh and the one without an asset, so neither is
    // tried again.
    EXPECT_TRUE(fixture->pendingMeshCaches.empty());
    EXPECT_TRUE(fixture.logged("[error] Procedural mesh cache not written: mesh cache path lies outside the project "
                               "folder: " +
                               (elsewhere / "latest.kavro-mesh").string()));
}

TEST(DerivedCaches, ObjExportNeedsAFinishedMesh)
{
    ProceduralFilesFixture fixture;
    AssetRecord& asset = fixture.addAsset("asset-3fa2c9d0", "succeed");
    asset.name = "Oak tree";
    fixture->exportProceduralObj("asset-3fa2c9d0");
    EXPECT_EQ(logLineText(fixture->document.logLines.back()),
              "[error] Cannot export procedural OBJ before generation is ready: Oak tree");
    // A refused export does not even create the output folder.
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "assets" / "generated"));

    // A mesh cache on disk is enough to export; no generation has to run in this session.
    ProceduralAssetSerializer::saveMeshCache(test::oneTriangleResult(), fixture.folder / "cache" / "procedural" /
                                                                            "asset-3fa2c9d0" / "latest.kavro-mesh");
    // The file name joins the asset's name, its space turned into an underscore, with the first
    // eight characters of the id: "asset-3fa2c9d0" gives "asset-3f".
    const std::filesystem::path target = fixture.folder / "assets" / "generated" / "Oak_tree_asset-3f.obj";
    // An earlier export is overwritten under the same name, not numbered as new assets are.
    test::writeFileText(target, "old");
    fixture->exportProceduralObj("asset-3fa2c9d0");
    EXPECT_EQ(logLineText(fixture->document.logLines.back()), "[info] Procedural OBJ exported: " + pathToUtf8(target));
    // Vertex lines in an OBJ file start with "v ", which the old content does not contain.
    EXPECT_NE(test::readFileText(target).find("v "), std::string::npos);
}

TEST(DerivedCaches, ObjExportNeverReadsAMeshOutsideTheProject)
{
    ProceduralFilesFixture fixture;
    TempDir elsewhere;
    // The mesh is complete and readable, so only its place outside the project can stop the
    // export.
    ProceduralAssetSerializer::saveMeshCache(test::oneTriangleResult(), elsewhere / "latest.kavro-mesh");
    ProceduralAssetDefinition escaping = fixture.definition("succeed");
    escaping.cache.meshPath = elsewhere / "latest.kavro-mesh";
    fixture.addAsset("pine", escaping).name = "Pine";
    fixture->exportProceduralObj("pine");
    // The message is the same as for an asset with no finished mesh: the outside file counts as
    // absent.
    EXPECT_EQ(logLineText(fixture->document.logLines.back()),
              "[error] Cannot export procedural OBJ before generation is ready: Pine");
}

} // namespace
} // namespace kavro_engine
