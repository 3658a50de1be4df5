// New procedural assets: a generator's defaults, the draft saved as an asset, forks.

#include "document/project_layout.hpp"
#include "editor/procedural/procedural_files_fixture.hpp"
#include "support/log_lines.hpp"
#include "support/special_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace kavro_engine {
namespace {

using test::ProceduralFilesFixture;
using test::TempDir;

// Creates three trees in a row and follows the last one through its record, its definition file,
// the selection and the log. File names must be unique, so they get suffixes from _1 on, while the
// display name stays "Tree" for all three.
TEST(CreateProceduralAsset, NewTreesTakeTheFirstFreeNameAndTheDefaults)
{
    ProceduralFilesFixture fixture;
    // Set beforehand so the checks at the end can tell what creation touches: the preset selection
    // is cleared, the scene index stays at 0.
    fixture->selection.selectedScene = 0;
    fixture->selection.selectedPreset = "/somewhere/Oak.kavro-preset.json";
    for (int i = 0; i < 3; ++i)
        fixture->createProceduralAsset("tree");

    ASSERT_EQ(fixture.project().assets.size(), 3u);
    const char* names[] = {"Tree.kavro-proc.json", "Tree_1.kavro-proc.json", "Tree_2.kavro-proc.json"};
    for (std::size_t i = 0; i < 3; ++i) {
        const AssetRecord& asset = fixture.project().assets[i];
        EXPECT_EQ(asset.source, std::filesystem::path("assets") / "procedural" / names[i]);
        EXPECT_EQ(asset.name, "Tree");
        EXPECT_EQ(asset.type, AssetKind::Procedural);
        EXPECT_EQ(asset.generatorId, "tree");
    }
    const AssetRecord& last = fixture.lastAsset();
    const std::string written = test::readFileText(fixture.definitionFile(last));
    // 0.72f widened to double prints as 0.7200000286102295, so the default goes through a float
    // before it is written. A default held as a double would be written as 0.72 and fail here.
    EXPECT_NE(written.find("\"length\": 0.7200000286102295"), std::string::npos) << written;
    const ProceduralAssetDefinition definition = ProceduralAssetSerializer::load(
        fixture.definitionFile(last), ProjectFolder((fixture.definitionFile(last)).parent_path()));
    EXPECT_EQ(definition.seed, 1u);
    EXPECT_EQ(definition.quality, "preview");
    EXPECT_EQ(definition.displayName, "Tree");
    // The cache folder is keyed by the asset's id, not by its name, so the three assets called
    // "Tree" do not share one mesh file. The path is relative to the project folder.
    EXPECT_EQ(definition.cache.meshPath, std::filesystem::path("cache") / "procedural" / last.id / "latest.kavro-mesh");

    // The index counts from 0, so 2 is the third and newest asset.
    EXPECT_EQ(fixture->selection.selectedAsset, 2);
    EXPECT_EQ(fixture->selection.selectedScene, 0);
    EXPECT_TRUE(fixture->selection.selectedPreset.empty());
    EXPECT_TRUE(fixture->selection.assetInspector);
    // The definition file is already on disk, as the load above shows, yet the document still
    // counts as unsaved after the new record is added.
    EXPECT_TRUE(fixture->document.hasUnsavedChanges);
    EXPECT_TRUE(fixture.logged("[info] Procedural asset created"));
}

TEST(CreateProceduralAsset, TextAssetsHaveTheirSixParameters)
{
    ProceduralFilesFixture fixture;
    fixture->createProceduralAsset("text");
    const ProceduralAssetDefinition definition =
        ProceduralAssetSerializer::load(fixture.definitionFile(fixture.lastAsset()),
                                        ProjectFolder((fixture.definitionFile(fixture.lastAsset())).parent_path()));
    EXPECT_EQ(fixture.lastAsset().name, "Text");
    // The exact count makes this test fail when a text parameter is added or dropped, even if the
    // two values checked below still hold.
    EXPECT_EQ(definition.parameters.size(), 6u);
    EXPECT_EQ(definition.parameters.at("text"), "Kavro");
    // The expected value is widened from float as well: 1.2f becomes about 1.2000000477, which is
    // not equal to the double literal 1.2.
    EXPECT_EQ(definition.parameters.at("lineSpacing").get<double>(), static_cast<double>(1.2f));
    EXPECT_EQ(definition.seed, 1u);
    EXPECT_EQ(definition.quality, "preview");
}

TEST(CreateProceduralAsset, PlaybackEmptyIdsAndFolderErrorsChangeNothing)
{
    ProceduralFilesFixture fixture;
    // Both ids are tried before the mode changes, so it is the id alone that stops them. Null must
    // be handled like the empty string.
    fixture->createProceduralAsset("");
    fixture->createProceduralAsset(nullptr);
    // Now the id is a valid one and only the mode forbids the creation.
    fixture->document.mode = ApplicationMode::Playback;
    fixture->createProceduralAsset("tree");
    EXPECT_TRUE(fixture.project().assets.empty());
    EXPECT_FALSE(fixture->document.hasUnsavedChanges);

    // A file where the folder should be: the failure is a log line, not an exception.
    fixture->document.mode = ApplicationMode::Editor;
    test::writeFileText(fixture.folder / "assets", "not a folder");
    EXPECT_NO_THROW(fixture->createProceduralAsset("tree"));
    EXPECT_TRUE(fixture.project().assets.empty());
    // rfind with position 0 can only match at the start of the line, so this is a prefix test. The
    // rest of the message comes from the failure and is left open.
    EXPECT_EQ(
        logLineText(fixture->document.logLines.back()).rfind("[error] Procedural asset could not be created: ", 0), 0u);
}

// Adds a second temporary folder, so that a preset can lie outside the project, and a helper that
// opens a draft the way the editor does and then renames it.
struct DraftCase : ProceduralFilesFixture {
    TempDir outside;

    // ASSERT_TRUE needs a function returning void and leaves only this helper when it fails. The
    // name is set after the draft has begun, because beginning it creates the definition that
    // holds the name.
    void openDraft(const std::filesystem::path& preset, const std::string& displayName)
    {
        runtime->beginDraftFromPreset(preset);
        ASSERT_TRUE(runtime->draftDefinition.has_value());
        runtime->draftDefinition->displayName = displayName;
    }
};

// One draft name yields two file names, one for the copied preset and one for the definition. Each
// is made unique in its own folder.
TEST(CreateAssetFromDraft, AnOutsidePresetIsCopiedUnderTheSanitisedName)
{
    DraftCase fixture;
    const std::filesystem::path source = fixture.writePresetFile(fixture.outside / "oak.kavro-preset.json", "Oak");
    const std::filesystem::path presets = fixture.folder / "presets" / "scripted";
    // The space and the exclamation mark each become an underscore, so "My Tree!" gives
    // "My_Tree_". With that name taken, "_2" is appended, which is where the double underscore in
    // "My_Tree__2" comes from. The content "taken" shows later that the file was not overwritten.
    test::writeFileText(presets / "My_Tree_.kavro-preset.json", "taken");
    fixture.openDraft(source, "My Tree!");
    // Changed on the open draft only, so finding 99 in the saved definition shows that the draft's
    // own values are stored.
    fixture->draftDefinition->seed = 99;
    fixture->selection.selectedScene = 0;
    fixture->createAssetFromDraft();

    const AssetRecord& asset = fixture.lastAsset();
    EXPECT_EQ(asset.name, "My Tree!");
    // No suffix here, although the preset needed one: no definition of that name exists yet.
    EXPECT_EQ(asset.source, std::filesystem::path("assets") / "procedural" / "My_Tree_.kavro-proc.json");
    EXPECT_EQ(test::readFileText(presets / "My_Tree_.kavro-preset.json"), "taken");
    const ProceduralPresetDefinition copied =
        ProceduralAssetSerializer::loadPreset(presets / "My_Tree__2.kavro-preset.json",
                                              ProjectFolder((presets / "My_Tree__2.kavro-preset.json").parent_path()));
    EXPECT_EQ(copied.id, "scripted:oak"); // written unchanged
    EXPECT_EQ(copied.displayName, "Oak");

    const ProceduralAssetDefinition definition = ProceduralAssetSerializer::load(
        fixture.definitionFile(asset), ProjectFolder((fixture.definitionFile(asset)).parent_path()));
    // The preset path is stored relative to the definition's folder: two steps up from
    // assets/procedural to the project folder, then down to the copy. It points at the copy, not
    // at the outside original, so the asset no longer depends on that file.
    EXPECT_EQ(definition.preset.path,
              std::filesystem::path("..") / ".." / "presets" / "scripted" / "My_Tree__2.kavro-preset.json");
    EXPECT_EQ(definition.displayName, "My Tree!");
    EXPECT_EQ(definition.seed, 99u);
    EXPECT_TRUE(definition.cache.generationKey.empty());

    // Success closes the draft completely: the definition, the preset path and the pending preview
    // all go. The failure test below checks that the definition stays when nothing could be
    // created.
    EXPECT_FALSE(fixture->draftDefinition.has_value());
    EXPECT_TRUE(fixture->draftPresetPath.empty());
    EXPECT_FALSE(fixture->pendingVulkanAssetPreview.has_value());
    // The scene index goes from 0 to -1 here, whereas createProceduralAsset leaves it as it was.
    EXPECT_EQ(fixture->selection.selectedScene, -1);
    EXPECT_TRUE(fixture->isProceduralGenerationPending(asset.id));
    EXPECT_TRUE(fixture.logged("[info] Procedural asset created from preset: My Tree!"));
}

// With an empty display name the record and the file fall back to different names: "scripted" for
// the asset, "scripted_asset" for the file.
TEST(CreateAssetFromDraft, NamesOfAnUnnamedDraftAndALocalPreset)
{
    DraftCase fixture;
    const std::filesystem::path local = fixture.writePreset("oak", "succeed");
    fixture.openDraft(local, "");
    fixture->createAssetFromDraft();

    const AssetRecord& asset = fixture.lastAsset();
    EXPECT_EQ(asset.name, "scripted");
    EXPECT_EQ(asset.source.filename(), "scripted_asset.kavro-proc.json");
    // The local preset is referenced where it lies; nothing is copied.
    EXPECT_EQ(ProceduralAssetSerializer::load(fixture.definitionFile(asset),
                                              ProjectFolder((fixture.definitionFile(asset)).parent_path()))
                  .preset.path,
              std::filesystem::path("..") / ".." / "presets" / "scripted" / "oak.kavro-preset.json");
    // Counts every entry of the folder, so a copy under any name would raise the total above the
    // one preset written at the start.
    std::size_t presetFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixture.folder / "presets" / "scripted")) {
        (void)entry;
        ++presetFiles;
    }
    EXPECT_EQ(presetFiles, 1u);

    // A second draft of the same name takes the next free definition name, counted from 2.
    fixture.openDraft(local, "");
    fixture->createAssetFromDraft();
    EXPECT_EQ(fixture.lastAsset().source.filename(), "scripted_asset_2.kavro-proc.json");
}

TEST(CreateAssetFromDraft, AFailureKeepsTheDraftOpen)
{
    DraftCase fixture;
    fixture.openDraft(fixture.writePresetFile(fixture.outside / "oak.kavro-preset.json", "Oak"), "Oak");
    // Removed only after the draft is open, since opening it reads the preset. Creation then needs
    // the file again to copy it into the project, and fails there.
    std::filesystem::remove(fixture.outside / "oak.kavro-preset.json");
    fixture->createAssetFromDraft();
    EXPECT_TRUE(fixture->draftDefinition.has_value());
    // No record may be left behind for an asset whose preset could not be copied.
    EXPECT_TRUE(fixture.project().assets.empty());
    EXPECT_EQ(logLineText(fixture->document.logLines.back()).rfind("[error] Procedural asset creation failed: ", 0),
              0u);
}

TEST(ForkProceduralAsset, ForksAddFork)
{
    ProceduralFilesFixture fixture;
    // The name is set through the returned record. Left alone it would follow the id, as "Asset
    // elm Fork" shows in the next test.
    fixture.addAsset("oak", "succeed").name = "Oak";
    fixture->forkProceduralAsset("oak");
    // A copy, so that its id and name stay usable while the next fork adds another record to the
    // project.
    const AssetRecord first = fixture.lastAsset();
    EXPECT_EQ(first.name, "Oak Fork");
    // A fork's file is named after its id, not its display name, unlike assets created from a
    // generator or a draft.
    EXPECT_EQ(first.source,
              std::filesystem::path("assets") / "procedural" / ("procedural_" + first.id + ".kavro-proc.json"));
    const ProceduralAssetDefinition definition = ProceduralAssetSerializer::load(
        fixture.definitionFile(first), ProjectFolder((fixture.definitionFile(first)).parent_path()));
    EXPECT_EQ(definition.displayName, "Oak Fork");
    EXPECT_TRUE(definition.cache.generationKey.empty());
    EXPECT_EQ(definition.parameters, nlohmann::json({{"mode", "succeed"}}));
    // No mesh cache to copy: a generation is queued.
    EXPECT_TRUE(fixture->isProceduralGenerationPending(first.id));
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "cache" / "procedural" / first.id));
    EXPECT_TRUE(fixture.logged("[info] Procedural asset forked: Oak Fork"));

    // The suffix is added again without looking for an earlier one, so a fork of a fork is "Oak
    // Fork Fork".
    fixture->forkProceduralAsset(first.id);
    EXPECT_EQ(fixture.lastAsset().name, "Oak Fork Fork");
    fixture->forkProceduralAsset("missing");
    // Three are Oak and its two forks; the unknown id added nothing.
    EXPECT_EQ(fixture.project().assets.size(), 3u);
}

// Three sources, three outcomes: a valid cache in the project is copied, a path leading out is
// ignored, and a file of another kind is refused with a warning. The fork itself succeeds each
// time.
TEST(ForkProceduralAsset, CopiesOnlyAMeshCacheInsideTheProject)
{
    ProceduralFilesFixture fixture;
    ProceduralAssetDefinition cached = fixture.definition("succeed");
    cached.cache.meshPath = "cache/procedural/oak/latest.kavro-mesh";
    fixture.addAsset("oak", cached);
    // Written directly, with no generation run, so the fork's "Cached" stage can only come from
    // the copied file.
    ProceduralAssetSerializer::saveMeshCache(test::oneTriangleResult(),
                                             fixture.folder / cached.cache.meshPath.string());
    fixture->forkProceduralAsset("oak");
    const std::string forkId = fixture.lastAsset().id;
    EXPECT_TRUE(std::filesystem::exists(fixture.folder / "cache" / "procedural" / forkId / "latest.kavro-mesh"));
    EXPECT_EQ(fixture.stage(forkId), "Cached");
    EXPECT_FALSE(fixture->isProceduralGenerationPending(forkId));

    // A cache path that climbs out of the project is never read: nothing is copied.
    TempDir elsewhere;
    ProceduralAssetSerializer::saveMeshCache(test::oneTriangleResult(), elsewhere / "latest.kavro-mesh");
    ProceduralAssetDefinition escaping = fixture.definition("succeed");
    // A relative path that starts with ".." steps: it looks like an ordinary project path but
    // resolves to the other temporary folder. The mesh there is valid, so only its location rules
    // it out.
    escaping.cache.meshPath = std::filesystem::relative(elsewhere / "latest.kavro-mesh", fixture.folder.path());
    fixture.addAsset("pine", escaping);
    fixture->forkProceduralAsset("pine");
    const std::string pineFork = fixture.lastAsset().id;
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "cache" / "procedural" / pineFork));
    EXPECT_TRUE(fixture->isProceduralGenerationPending(pineFork));

    // A cache path naming a file that is no mesh cache: nothing is copied, the log names the file, and
    // the fork is generated afresh.
    const std::filesystem::path binary = fixture.folder / "assets" / "big.bin";
    // 3 << 20 is 3145728 bytes of one repeated value. The file lies inside the project, so it
    // passes the location rule and is turned down for its content.
    test::writeFileText(binary, std::string(std::size_t{3} << 20, '\x7f'));
    ProceduralAssetDefinition notACache = fixture.definition("succeed");
    notACache.cache.meshPath = "assets/big.bin";
    fixture.addAsset("elm", notACache);
    fixture->forkProceduralAsset("elm");
    const std::string elmFork = fixture.lastAsset().id;
    EXPECT_EQ(fixture.lastAsset().name, "Asset elm Fork");
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "cache" / "procedural" / elmFork));
    EXPECT_TRUE(fixture->isProceduralGenerationPending(elmFork));
    EXPECT_TRUE(fixture.logged("[warning] Procedural fork copied no mesh cache: mesh cache path names a file that "
                               "is not a mesh cache: " +
                               binary.string()));
}

// A mesh cache or a definition in the project that is a link to a file outside it is not read: the
// fork fails naming it, as the pack would, and writes nothing.
TEST(ForkProceduralAsset, ReadsNoFileALinkTakesOutOfTheProject)
{
    if (!test::canMakeSymbolicLinks()) GTEST_SKIP() << "no symbolic links here";
    ProceduralFilesFixture fixture;
    TempDir elsewhere;
    ProceduralAssetSerializer::saveMeshCache(test::oneTriangleResult(), elsewhere / "latest.kavro-mesh");
    ProceduralAssetDefinition cached = fixture.definition("succeed");
    cached.cache.meshPath = "cache/procedural/oak/latest.kavro-mesh";
    fixture.addAsset("oak", cached);
    // By its text this path lies inside the project; only following the link shows that the file
    // is elsewhere. A check of the path's spelling alone would let it through.
    const std::filesystem::path cacheFile = fixture.folder / cached.cache.meshPath.string();
    // create_symlink does not make missing parent folders.
    std::filesystem::create_directories(cacheFile.parent_path());
    std::filesystem::create_symlink(elsewhere / "latest.kavro-mesh", cacheFile);
    // A valid definition, so the fork cannot fail over its content and the link remains the only
    // reason.
    ProceduralAssetSerializer::save(fixture.definition("succeed"), elsewhere / "pine.kavro-proc.json");
    const AssetRecord pine = fixture.addAsset("pine", "succeed");
    // addAsset has written a real definition here, and create_symlink fails when the name already
    // exists.
    std::filesystem::remove(fixture.definitionFile(pine));
    std::filesystem::create_symlink(elsewhere / "pine.kavro-proc.json", fixture.definitionFile(pine));

    const std::string leaves = "[error] Procedural fork failed: Refused: the path leads outside its folder through a "
                               "link or \"..\": ";
    // Normalising works on the text and does not follow the link, so the expected message names
    // the link in the project, not its target. The explicit std::string gives both pairs the same
    // type, which the braced list needs.
    for (const auto& [id, named] : {std::pair{std::string("oak"), cacheFile.lexically_normal()},
                                    std::pair{std::string("pine"), fixture.definitionFile(pine)}}) {
        SCOPED_TRACE(id);
        fixture->forkProceduralAsset(id);
        EXPECT_EQ(fixture.project().assets.size(), 2u);
        EXPECT_EQ(logLineText(fixture->document.logLines.back()), leaves + named.string());
    }
    // Two entries are oak's definition and pine's link. A third would be a definition left behind
    // by a failed fork, which the record count above cannot show.
    std::size_t definitions = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(fixture.folder / "assets" / "procedural"))
        ++definitions;
    EXPECT_EQ(definitions, 2u);
}

// Deleting a procedural asset removes the cache folder its generations write to, whatever its id: one
// kept as it is, one too long for a file name, and one that spells another id's hashed name.
TEST(DeleteProceduralAsset, RemovesItsCacheFolderWhateverItsId)
{
    for (const std::string& id : {std::string("oak"), std::string(300, 'o'), hashedNameForId("pine")}) {
        ProceduralFilesFixture fixture;
        // The record is added under a short id and given the tested one afterwards, so the fixture
        // never has to handle the 300-character id itself.
        fixture.addAsset("tree", "succeed").id = id;
        // Asks the same function for the folder instead of spelling out the path, because an id
        // that cannot serve as a folder name is mapped to another one.
        const std::filesystem::path cache = fixture.folder.path() / proceduralCacheRelativeFolder(id);
        ProceduralAssetSerializer::saveMeshCache(test::oneTriangleResult(), cache / "latest.kavro-mesh");
        // A file in a subfolder, so removing latest.kavro-mesh alone, or only an empty folder,
        // would not pass.
        test::writeFileText(cache / "tmp" / "part.kavro-mesh", "");
        fixture->deleteAsset(id);
        EXPECT_TRUE(fixture.project().assets.empty()) << id.size();
        EXPECT_FALSE(std::filesystem::exists(cache)) << id.size();
    }
}

} // namespace
} // namespace kavro_engine
