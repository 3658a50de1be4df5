// A project folder from someone else cannot make the editor write, rename or delete outside it: not
// through a generator id, and not through a symbolic link inside the project. Each case leaves a file
// outside and checks that it is untouched.

#include "editor/procedural/procedural_files_fixture.hpp"
#include "support/log_lines.hpp"
#include "support/png_fixture.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::ProceduralFilesFixture;
using test::TempDir;

const std::string kRefused = "Refused: the path leads outside its folder";

bool loggedPart(ProceduralFilesFixture& fixture, const std::string& part)
{
    for (const std::string& line : shownLines(fixture->document.logLines))
        if (line.find(part) != std::string::npos) return true;
    return false;
}

TEST(ProjectEscapes, SaveAsPresetTakesOnlyAPlainGeneratorId)
{
    ProceduralFilesFixture fixture;
    for (const std::string id : {"../../../../outside/x", "..", "a/b"}) {
        ProceduralAssetDefinition hostile = fixture.definition("succeed");
        hostile.generatorId = id;
        fixture.addAsset("oak", hostile).name = "Oak";
        fixture->saveProceduralPresetToAppData("oak");
        EXPECT_EQ(logLineText(fixture->document.logLines.back()),
                  "[error] Procedural preset save failed: generator id is not a plain name: " + id);
        fixture.project().assets.clear();
        EXPECT_FALSE(std::filesystem::exists((fixture.userPresets("") / id).lexically_normal())) << id;
    }
}

TEST(ProjectEscapes, LinkedCacheFoldersAreNotClearedOrWritten)
{
    ProceduralFilesFixture fixture;
    TempDir outside;
    test::writeFileText(outside / "procedural" / "oak" / "latest.kavro-mesh", "mine");
    test::writeFileText(outside / "previews" / "oak" / "metadata.json", "mine");
    std::filesystem::create_directory_symlink(outside.path(), fixture.folder / "cache");
    fixture.addAsset("oak", "succeed");

    fixture->clearDerivedCaches(DerivedCacheKind::MeshCaches);
    EXPECT_TRUE(loggedPart(fixture, kRefused));
    fixture->document.logLines.clear();
    fixture->clearDerivedCaches(DerivedCacheKind::PngPreviews);
    // The preview folders' refusal is an error, as every other refusal of a path that leaves the project.
    EXPECT_TRUE(loggedPart(fixture, "[error] " + kRefused));
    EXPECT_EQ(test::readFileText(outside / "procedural" / "oak" / "latest.kavro-mesh"), "mine");
    EXPECT_EQ(test::readFileText(outside / "previews" / "oak" / "metadata.json"), "mine");

    // A finished mesh is not written through the link either, and deleting the asset keeps the files.
    fixture->pendingMeshCaches["oak"] = test::oneTriangleResult();
    fixture->writePendingProceduralMeshCaches();
    fixture->deleteAsset("oak");
    EXPECT_EQ(test::readFileText(outside / "procedural" / "oak" / "latest.kavro-mesh"), "mine");
    EXPECT_TRUE(std::filesystem::exists(outside / "procedural" / "oak"));
}

TEST(ProjectEscapes, LinkedAssetAndPresetFoldersGetNoNewFiles)
{
    ProceduralFilesFixture fixture;
    TempDir outside;
    test::writeFileText(outside / "keep.txt", "mine");
    fixture.addAsset("oak", "succeed");
    const std::size_t assetCount = fixture.project().assets.size();

    // "presets" links out: copying a preset into the project is refused.
    std::filesystem::create_directory_symlink(outside.path(), fixture.folder / "presets");
    const std::filesystem::path preset =
        fixture.writePresetFile(fixture.appData / "elsewhere" / "big.kavro-preset.json", "Big");
    fixture->copyPresetToProject(preset);
    EXPECT_TRUE(loggedPart(fixture, kRefused));

    // "assets/procedural" links out: new definitions and exports are refused.
    std::filesystem::remove_all(fixture.folder / "assets" / "procedural");
    std::filesystem::create_directory_symlink(outside.path(), fixture.folder / "assets" / "procedural");
    fixture->document.logLines.clear();
    fixture->createProceduralAsset(test::kScriptedGenerator);
    EXPECT_TRUE(loggedPart(fixture, kRefused));
    EXPECT_EQ(fixture.project().assets.size(), assetCount);

    std::vector<std::filesystem::path> outsideFiles;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outside.path()))
        outsideFiles.push_back(entry.path());
    EXPECT_EQ(outsideFiles, std::vector<std::filesystem::path>{outside / "keep.txt"});
    EXPECT_EQ(test::readFileText(outside / "keep.txt"), "mine");
}

// The editor reads no asset source the bake and the pack refuse: a picture above the project is not
// traced or previewed, a definition there is not loaded or generated; each says why in the bake's words.
TEST(ProjectEscapes, SourcesAboveTheProjectAreRefusedWithTheBakesMessage)
{
    ProceduralFilesFixture fixture;
    const std::filesystem::path project = fixture.folder / "project";
    std::filesystem::create_directories(project);
    fixture->document.projectPath = project / "project.kavro.json";
    ProceduralAssetSerializer::save(fixture.definition("succeed"),
                                    fixture.folder / "outside" / "victim.kavro-proc.json");
    test::RgbaPicture pictureFile(8, 8, test::kWhite);
    pictureFile.set(3, 3, test::kBlack);
    test::writePngFixture(fixture.folder / "outside" / "pic.png", pictureFile);

    AssetRecord picture;
    picture.id = "pic";
    picture.name = "pic";
    picture.type = AssetKind::Raster;
    picture.source = "../outside/pic.png";
    AssetRecord victim;
    victim.id = "victim";
    victim.name = "victim";
    victim.type = AssetKind::Procedural;
    victim.generatorId = test::kScriptedGenerator;
    victim.source = "../outside/victim.kavro-proc.json";
    fixture.project().assets = {picture, victim};

    fixture->rescanAssets();
    const std::string refused = "Refused: the path leads outside its folder through a link or \"..\": ";
    const std::string outsidePicture = (fixture.folder / "outside" / "pic.png").string();
    EXPECT_TRUE(loggedPart(fixture, "[error] Raster cache unavailable: pic | " + refused + outsidePicture));
    EXPECT_TRUE(loggedPart(fixture, "Procedural generation could not start: " + refused +
                                        (fixture.folder / "outside" / "victim.kavro-proc.json").string()));
    EXPECT_FALSE(fixture->generationTracker->hasAssetJob("victim"));
    EXPECT_THROW(fixture->proceduralDefinition(victim), std::runtime_error);
    const PreviewMesh* preview = fixture->previewMeshCache.getOrLoad(picture, project);
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(preview->statusText.find(refused + outsidePicture), std::string::npos) << preview->statusText;
    EXPECT_FALSE(std::filesystem::exists(project / "cache"));
}

} // namespace
} // namespace kavro_engine
