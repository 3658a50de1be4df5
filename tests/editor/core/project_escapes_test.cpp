// A project folder from someone else cannot make the editor write, rename or delete outside it: not
// through a generator id, and not through a symbolic link inside the project. Each case leaves a file
// outside and checks that it is untouched.

#include "editor/procedural/procedural_files_fixture.hpp"
#include "support/log_lines.hpp"
#include "support/png_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

// Sources are the user's own files wherever they lie: a picture above the project is traced and
// previewed, a definition there (named by an absolute path) is read and generated. Only the trace's
// cache goes to disk, inside the project; nothing is written beside the sources.
TEST(ProjectEscapes, SourcesOutsideTheProjectAreReadTracedAndGenerated)
{
    ProceduralFilesFixture fixture;
    const std::filesystem::path project = fixture.folder / "project";
    const std::filesystem::path outside = fixture.folder / "outside";
    std::filesystem::create_directories(project);
    fixture->document.projectPath = project / "project.kavro.json";
    ProceduralAssetSerializer::save(fixture.definition("succeed"), outside / "tree.kavro-proc.json");
    test::RgbaPicture pictureFile(8, 8, test::kWhite);
    pictureFile.set(3, 3, test::kBlack);
    test::writePngFixture(outside / "pic.png", pictureFile);

    AssetRecord picture;
    picture.id = "pic";
    picture.name = "pic";
    picture.type = AssetKind::Raster;
    picture.source = "../outside/pic.png";
    AssetRecord tree;
    tree.id = "tree";
    tree.name = "tree";
    tree.type = AssetKind::Procedural;
    tree.generatorId = test::kScriptedGenerator;
    tree.source = outside / "tree.kavro-proc.json";
    fixture.project().assets = {picture, tree};

    fixture->rescanAssets();
    EXPECT_TRUE(loggedPart(fixture, "[info] Raster path cache rebuilt: pic"));
    EXPECT_FALSE(loggedPart(fixture, kRefused));
    EXPECT_FALSE(loggedPart(fixture, "could not start"));
    EXPECT_TRUE(fixture->generationTracker->hasAssetJob("tree"));
    EXPECT_EQ(fixture->proceduralDefinition(tree).generatorId, test::kScriptedGenerator);
    const PreviewMesh* preview = fixture->previewMeshCache.getOrLoad(picture, project);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->statusText, "");
    EXPECT_FALSE(preview->polylines.empty());
    EXPECT_TRUE(std::filesystem::exists(project / "cache" / "pic.raster-trace.json"));
    std::vector<std::filesystem::path> outsideFiles;
    for (const auto& entry : std::filesystem::directory_iterator(outside))
        outsideFiles.push_back(entry.path().filename());
    std::sort(outsideFiles.begin(), outsideFiles.end());
    EXPECT_EQ(outsideFiles, (std::vector<std::filesystem::path>{"pic.png", "tree.kavro-proc.json"}));
}

} // namespace
} // namespace kavro_engine
