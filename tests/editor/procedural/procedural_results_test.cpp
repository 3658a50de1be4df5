// Collecting finished procedural jobs into editor state, and installing meshes from their cache files.

#include "editor/procedural/procedural_fixture.hpp"
#include "support/log_lines.hpp"

#include "editor/previews/preset_previews.hpp"
#include "procedural/procedural_mesh_cache.hpp"
#include "render/kavro_renderer.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace kavro_engine {
namespace {

using test::ProceduralFixture;

// Where the mesh of a definition without a meshPath of its own is stored: asset "a" gives
// cache/procedural/a/latest.kavro-mesh inside the project folder.
std::filesystem::path meshCacheFile(ProceduralFixture& fixture, const std::string& assetId)
{
    return fixture.folder.path() / "cache" / "procedural" / assetId / "latest.kavro-mesh";
}

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> pngSize(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height. Filled with zeros, so a missing file gives 0 by 0 and not
    // random numbers.
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // PNG stores numbers with the highest byte first: 00 00 04 00 is 4 << 8, or 1024. Each byte is
    // widened before the shift, so the top one cannot overflow a signed int.
    const auto word = [&](int at) {
        return (uint32_t{header[at]} << 24) | (uint32_t{header[at + 1]} << 16) | (uint32_t{header[at + 2]} << 8) |
               uint32_t{header[at + 3]};
    };
    return {word(16), word(20)};
}

// Runs one request to its end. It does not restart a job in flight, and a definition in "hold"
// mode would need its gate opened first.
void generate(ProceduralFixture& fixture, AssetRecord& asset)
{
    fixture->queueProceduralAsset(asset, false);
    fixture.pollUntilIdle();
}

// The definition stands on disk and was not changed in the editor, so its mesh goes straight into
// the cache file and is not parked in pendingMeshCaches.
TEST(ProceduralResults, ASuccessWritesTheCacheInstallsTheMeshAndClearsThePendingMark)
{
    ProceduralFixture fixture;
    AssetRecord& asset = fixture.addAsset("a", "succeed");
    generate(fixture, asset);

    const auto state = fixture->proceduralGenerationState("a");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->stage, "Ready");
    EXPECT_EQ(state->fraction, 1.0f);
    EXPECT_FALSE(state->running);
    EXPECT_FALSE(fixture->isProceduralGenerationPending("a"));
    EXPECT_TRUE(fixture.logged("[info] Procedural preview generated: a"));
    EXPECT_NE(fixture->previewMeshCache.find("a"), fixture->previewMeshCache.end());
    // Loading the file back shows more than its existence: the mesh in it is complete enough to be
    // read.
    EXPECT_TRUE(ProceduralAssetSerializer::loadMeshCache(meshCacheFile(fixture, "a"),
                                                         ProjectFolder((meshCacheFile(fixture, "a")).parent_path()))
                    .succeeded());
    EXPECT_TRUE(fixture->requestedAssetThumbnails.contains("a")); // its thumbnail is made again
}

TEST(ProceduralResults, UnsuccessfulResultsKeepThePreviousMeshAndThePendingMark)
{
    struct Case {
        const char* mode;
        const char* log; // the one line the result adds
    };
    // The "empty" line ends in a blank after the bar because such a result has no error text, and
    // logged compares the whole line.
    const Case cases[] = {
        {"fail", "[error] Procedural generation failed: a | bad parameters"},
        {"throw", "[error] Procedural generation failed: a | generator exploded"},
        {"empty", "[error] Procedural generation failed: a | "},
    };
    for (const Case& c : cases) {
        ProceduralFixture fixture;
        // A first success gives each case a mesh that it could lose.
        AssetRecord& asset = fixture.addAsset("a", "succeed");
        generate(fixture, asset);
        const auto before = fixture->previewMeshCache.find("a");
        ASSERT_NE(before, fixture->previewMeshCache.end());
        // Remembered as a number because the entry itself may be replaced; an equal generation
        // later means that the same mesh is still shown.
        const uint64_t shown = before->second.generation;

        // Changes the mode in the editor only; the file on disk still says "succeed". Automatic
        // regeneration is off, so the job comes from the generate call that follows.
        fixture->applyProceduralDefinition("a", fixture.definition(c.mode));
        generate(fixture, asset);
        EXPECT_TRUE(fixture.logged(c.log)) << c.mode << ": " << logLineText(fixture->document.logLines.back());
        EXPECT_EQ(fixture.stage("a"), "Failed") << c.mode;
        EXPECT_TRUE(fixture->isProceduralGenerationPending("a")) << c.mode;
        // This definition is unsaved, so a success would have been parked here; a failure must
        // leave nothing to be written by a later save.
        EXPECT_TRUE(fixture->pendingMeshCaches.empty()) << c.mode;
        const auto after = fixture->previewMeshCache.find("a");
        ASSERT_NE(after, fixture->previewMeshCache.end());
        EXPECT_EQ(after->second.generation, shown) << c.mode;
    }
}

// A cache file must match the definition on disk. While the editor holds one that is not saved,
// the mesh waits in pendingMeshCaches, though the preview shows it already.
TEST(ProceduralResults, AnUnsavedDefinitionParksItsMeshUntilTheSave)
{
    ProceduralFixture fixture;
    AssetRecord& asset = fixture.addAsset("a", "succeed");
    // The content equals the file, but applying it is enough for the definition to count as
    // unsaved.
    fixture->applyProceduralDefinition("a", fixture.definition("succeed"));
    generate(fixture, asset);

    EXPECT_FALSE(std::filesystem::exists(meshCacheFile(fixture, "a")));
    ASSERT_TRUE(fixture->pendingMeshCaches.contains("a"));
    EXPECT_TRUE(fixture->pendingMeshCaches.at("a").succeeded());
    EXPECT_NE(fixture->previewMeshCache.find("a"), fixture->previewMeshCache.end());
}

TEST(ProceduralResults, LoadingTheCachedMeshNeedsACurrentSettledDefinition)
{
    ProceduralFixture fixture;
    AssetRecord& asset = fixture.addAsset("a", "succeed");
    generate(fixture, asset);
    ASSERT_TRUE(std::filesystem::exists(meshCacheFile(fixture, "a")));

    // Empties the cache in memory, so the load has to bring the mesh back from the file.
    fixture->previewMeshCache.invalidateAsset("a");
    EXPECT_TRUE(fixture->loadCachedProceduralMesh(asset));
    EXPECT_EQ(fixture.stage("a"), "Cached");
    EXPECT_NE(fixture->previewMeshCache.find("a"), fixture->previewMeshCache.end());

    // A pending mark says that the mesh on disk no longer fits the definition, so the load is
    // refused although the file is there.
    fixture->pendingProceduralAssets.insert("a");
    EXPECT_FALSE(fixture->loadCachedProceduralMesh(asset));
    fixture->pendingProceduralAssets.clear();

    // A definition of another generator version: the file is stale.
    fixture.addAsset("b", fixture.definition("succeed", 1));
    AssetRecord& older = fixture.project().assets.back();
    std::filesystem::create_directories(meshCacheFile(fixture, "b").parent_path());
    // A copy of the good file of "a", so that neither a missing nor a damaged file can be the
    // reason for the refusal, just version 1 against 2.
    std::filesystem::copy_file(meshCacheFile(fixture, "a"), meshCacheFile(fixture, "b"));
    EXPECT_FALSE(fixture->loadCachedProceduralMesh(older));
    // A refused load leaves no state behind, not even one with an error.
    EXPECT_EQ(fixture.stage("b"), "<none>");
}

// The path comes from the definition file, so both directions are checked: the mesh must not be
// saved there and must not be loaded from there.
TEST(ProceduralResults, AMeshCacheOutsideTheProjectIsNeitherWrittenNorRead)
{
    ProceduralFixture fixture;
    ProceduralAssetDefinition definition = fixture.definition("succeed");
    definition.cache.meshPath = "../escaped.kavro-mesh";
    AssetRecord& asset = fixture.addAsset("a", definition);
    // Normalizing drops the "..": /tmp/p/../escaped.kavro-mesh becomes /tmp/escaped.kavro-mesh.
    // The warning is expected with this form of the path.
    const std::filesystem::path outside = (fixture.folder.path() / "../escaped.kavro-mesh").lexically_normal();
    // A file left by an earlier run would make the check below fail for the wrong reason.
    std::filesystem::remove(outside);
    generate(fixture, asset);

    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(fixture.logged("[warning] Procedural preview cache was not saved: mesh cache path lies outside the "
                               "project folder: " +
                               outside.string()));
    // The mesh is still shown and the success logged.
    EXPECT_TRUE(fixture.logged("[info] Procedural preview generated: a"));
    EXPECT_NE(fixture->previewMeshCache.find("a"), fixture->previewMeshCache.end());

    // Puts a real mesh at the outside path, so the refused load cannot be explained by a missing
    // file.
    ProceduralAssetSerializer::saveMeshCache(test::oneTriangleResult(), outside);
    EXPECT_FALSE(fixture->loadCachedProceduralMesh(asset));
    // The file lies beside the project folder and not in it, so the test removes it itself.
    std::filesystem::remove(outside);
}

// The fixture has turned the GPU path off, so the picture is on disk as soon as the result was
// collected, its texture is requested under the key of the preset, and the renderer's queue stays
// empty.
TEST(ProceduralResults, CpuPicturesAre1024By768)
{
    ProceduralFixture fixture;
    const std::filesystem::path preset = fixture.writePreset("oak", "succeed");
    fixture->presetPreview(preset);
    fixture.pollUntilIdle();

    const std::filesystem::path picture = fixture->presetPreviewThumbnailPath(preset);
    ASSERT_TRUE(std::filesystem::exists(picture)) << picture;
    EXPECT_EQ(pngSize(picture), std::make_pair(1024u, 768u));
    EXPECT_EQ(requestedPresetPreviewTextures(fixture->presetPreviews),
              std::vector<std::string>{fixture->presetKey(preset)});
    EXPECT_TRUE(fixture->renderer.thumbnailQueue.empty());
}

TEST(ProceduralResults, TheGpuPathTakesPicturesWhenItIsOn)
{
    ProceduralFixture fixture;
    // Set before the preview is requested, so the whole way from job to picture sees the same
    // setting.
    fixture->ui.useVulkanAssetPreview = true;
    const std::filesystem::path preset = fixture.writePreset("oak", "succeed");
    fixture->presetPreview(preset);
    fixture.pollUntilIdle();

    // The path ends with the queued entry here: nothing draws it during the test, which is why the
    // output file does not exist yet.
    ASSERT_EQ(fixture->renderer.thumbnailQueue.size(), 1u);
    // The prefix marks the entry as a preset preview, and the rest is the key that the preset has
    // in the editor.
    EXPECT_EQ(fixture->renderer.thumbnailQueue.front().key, "preset-preview:" + fixture->presetKey(preset));
    EXPECT_EQ(fixture->renderer.thumbnailQueue.front().output, fixture->presetPreviewThumbnailPath(preset));
    EXPECT_FALSE(std::filesystem::exists(fixture->presetPreviewThumbnailPath(preset)));
}

} // namespace
} // namespace kavro_engine
