// Preset files of the runtime: listing, the local test, copying, importing, renaming, saving as a
// user preset and updating an asset from its preset.

#include "editor/procedural/procedural_files_fixture.hpp"
#include "support/hostile_paths.hpp"
#include "support/special_files.hpp"
#include "support/log_lines.hpp"

#include "document/project_normalization.hpp"
#include "document/utf8_path.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace kavro_engine {
namespace {

using test::ProceduralFilesFixture;
using test::ScopedEnvironment;
using test::TempDir;

// Drives the runtime's preset operations against real files in temporary folders and checks them
// by returned paths, file contents, selection and log lines. A test builds its own PresetCase,
// whose arrow operator reaches the runtime object while its dot members prepare files, assets and
// definitions. Refused operations are told apart by an empty path or by their log line. The
// working folder and the environment belong to the whole process, so scope guards change them and
// put them back when a test ends.
class ScopedWorkingFolder {
public:
    // The old folder is remembered before the change. If the change throws, the destructor does
    // not run, and nothing needs putting back.
    explicit ScopedWorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingFolder() { std::filesystem::current_path(previous_); }
    // A copy would restore the folder a second time, possibly in the middle of another guard's
    // scope.
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// The second temporary folder lies apart from the project's folder, so a preset written there is
// never project-local.
struct PresetCase : ProceduralFilesFixture {
    TempDir outside;

    // Only builds the path, without creating the folder. Presets lie in one subfolder per
    // generator id, and the scripted test generator is the default.
    std::filesystem::path projectPresets(const std::string& generatorId = test::kScriptedGenerator)
    {
        return folder / "presets" / generatorId;
    }
};

TEST(ScanProceduralPresets, ReachesEachFolderOnceAndTheUserFolder)
{
    PresetCase fixture;
    // Project, program and working folder share the ancestor holding presets/tree.
    fixture->document.projectPath = fixture.folder / "demo" / "project.kavro.json";
    // The program's folder is a sibling of "demo", so the searches from the project, the program
    // and the working folder all arrive at the same presets/tree. Shared must still be listed
    // once, which makes three files in all.
    fixture->resourcesBase = fixture.folder / "bin";
    // Declared after the fixture, so the working folder is restored before the fixture's temporary
    // folders are destroyed.
    ScopedWorkingFolder working(fixture.folder.path());
    fixture.writePresetFile(fixture.folder / "presets" / "tree" / "Shared.kavro-preset.json", "Shared", "tree");
    fixture.writePresetFile(fixture.folder / "demo" / "presets" / "tree" / "Local.kavro-preset.json", "Local", "tree");
    fixture.writePresetFile(fixture.userPresets("tree") / "Mine.kavro-preset.json", "Mine", "tree");

    const std::vector<std::filesystem::path> listed = fixture->scanProceduralPresets("tree");
    const std::vector<std::filesystem::path> expected = {
        fixture.folder / "demo" / "presets" / "tree" / "Local.kavro-preset.json",
        fixture.folder / "presets" / "tree" / "Shared.kavro-preset.json",
        fixture.userPresets("tree") / "Mine.kavro-preset.json"};
    // Only the expected list is sorted. The scan itself must return path order, and where the
    // temporary folders fall in that order differs from run to run.
    std::vector<std::filesystem::path> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(listed, sortedExpected);
    // An empty generator id matches no preset folder and must list nothing, rather than the
    // presets of every generator.
    EXPECT_TRUE(fixture->scanProceduralPresets("").empty());
}

TEST(ScanProceduralPresets, WithoutAUserFolderThereIsNoFourthFolder)
{
    PresetCase fixture;
    // Both variables have to go: outside Windows, HOME/.config stands in when XDG_CONFIG_HOME is
    // missing.
    ScopedEnvironment noConfig(test::applicationDataVariable(), std::nullopt);
    ScopedEnvironment noHome("HOME", std::nullopt);
    // The file does exist on disk, so the empty list below shows that the user folder was not
    // searched, not that it held nothing.
    fixture.writePresetFile(fixture.userPresets("tree") / "Mine.kavro-preset.json", "Mine", "tree");
    EXPECT_TRUE(fixture->scanProceduralPresets("tree").empty());

    fixture->saveProceduralPresetToAppData(fixture.addAsset("oak", "succeed").id);
    // The expected reason follows the platform: one text where the variable is APPDATA, another
    // where the folder comes from XDG_CONFIG_HOME or HOME.
    EXPECT_EQ(logLineText(fixture->document.logLines.back()),
              std::string("[error] Cannot save procedural preset: ") +
                  (std::string_view(test::applicationDataVariable()) == "APPDATA"
                       ? "APPDATA is not set"
                       : "the user configuration folder is not set (XDG_CONFIG_HOME or HOME/.config)"));
}

TEST(IsProjectLocalPreset, OnlyInTheEditorWithAProjectFile)
{
    PresetCase fixture;
    // The file is never created, so the answer depends on the path alone and not on what is on
    // disk.
    const std::filesystem::path local = fixture.projectPresets() / "oak.kavro-preset.json";
    EXPECT_TRUE(fixture->isProjectLocalPreset(local));
    EXPECT_FALSE(fixture->isProjectLocalPreset(fixture.outside / "presets" / "oak.kavro-preset.json"));
    fixture->document.mode = ApplicationMode::Playback;
    EXPECT_FALSE(fixture->isProjectLocalPreset(local));
    // Back to Editor before the project path is cleared, so that the last check fails for the
    // missing project file and not for the mode.
    fixture->document.mode = ApplicationMode::Editor;
    fixture->document.projectPath.clear();
    EXPECT_FALSE(fixture->isProjectLocalPreset(local));
}

TEST(CopyPresetToProject, CountsFromTwoAndIdsTheSanitisedBase)
{
    PresetCase fixture;
    const std::filesystem::path source =
        fixture.writePresetFile(fixture.outside / "big.kavro-preset.json", "Big Oak", "tree");
    // Occupies the first candidate name. The text is not a preset, so any overwrite shows up in
    // the comparison below.
    test::writeFileText(fixture.projectPresets("tree") / "Big_Oak.kavro-preset.json", "taken");
    // Staged, unsaved edits of the preset are part of the copy.
    ProceduralPresetDefinition edited =
        ProceduralAssetSerializer::loadPreset(source, ProjectFolder((source).parent_path()));
    edited.seed = 42;
    // Stages seed 42 in the runtime while the source file keeps its old seed, so a copy that
    // merely duplicated the file would fail the seed check.
    fixture->setPreset(source, edited);
    fixture->copyPresetToProject(source);

    // "Big Oak" becomes the file base Big_Oak. That name is taken, so the next candidate is
    // Big_Oak_2; there is no Big_Oak_1.
    const std::filesystem::path target = fixture.projectPresets("tree") / "Big_Oak_2.kavro-preset.json";
    const ProceduralPresetDefinition copied =
        ProceduralAssetSerializer::loadPreset(target, ProjectFolder((target).parent_path()));
    // The id is built from the base without the counter, so it stays tree:Big_Oak although the
    // file is Big_Oak_2.
    EXPECT_EQ(copied.id, "tree:Big_Oak");
    EXPECT_EQ(copied.displayName, "Big Oak");
    EXPECT_EQ(copied.seed, 42u);
    EXPECT_EQ(test::readFileText(fixture.projectPresets("tree") / "Big_Oak.kavro-preset.json"), "taken");
    EXPECT_TRUE(fixture.logged("[info] Procedural preset copied to project: " + pathToUtf8(target)));

    // A source that cannot be read ends in a log line. Only the prefix is compared, since the
    // reason after it comes from elsewhere.
    fixture->copyPresetToProject(fixture.outside / "missing.kavro-preset.json");
    EXPECT_EQ(logLineText(fixture->document.logLines.back()).rfind("[error] Procedural preset copy failed: ", 0), 0u);
}

// A preset name or project preset folder the file system refuses (a name too long, a link loop, a
// folder without permission) fails the copy with its reason in the log; listing goes on.
TEST(CopyPresetToProject, HostileNamesAndFoldersFailWithTheirReason)
{
    const char* const labels[] = {"name too long", "link loop", "folder without permission"};
    for (const std::string label : labels) {
        PresetCase fixture;
        std::string name = "Oak";
        const std::filesystem::path presets = fixture.folder / "presets";
        // Picks the check for each label: long names need a file system that refuses them, the
        // loop needs symbolic links, and the permission case passes here because it is probed
        // further down.
        const bool possible = label == "name too long" ? test::refusesTooLongNames(fixture.folder.path())
                                                       : label != "link loop" || test::canMakeSymbolicLinks();
        if (!possible) {
            std::cout << "[ SKIPPED  ] " << label << " (not possible for this system)\n";
            continue;
        }
        if (label == "name too long") name = test::tooLongName();
        if (label == "link loop") {
            std::filesystem::create_directories(presets);
            // The link's target is relative to its own folder, so presets/tree points at itself
            // and can never be resolved.
            std::filesystem::create_symlink("tree", presets / "tree");
        }
        if (label == "folder without permission") {
            std::filesystem::create_directories(presets);
            std::filesystem::permissions(presets, std::filesystem::perms::none);
            // Some users, such as root, can read a folder without any permission bits. If opening
            // it reports no error, the case proves nothing, so the permissions are restored and
            // the case is skipped.
            std::error_code probe;
            std::filesystem::directory_iterator readable(presets, probe);
            if (!probe) {
                std::filesystem::permissions(presets, std::filesystem::perms::owner_all);
                std::cout << "[ SKIPPED  ] " << label << " (permissions do not bind for this user)\n";
                continue;
            }
        }
        // The source file has a short name in a folder that works. Only the display name or the
        // project's presets folder is hostile, so the failure must come from the copy's target.
        const std::filesystem::path source =
            fixture.writePresetFile(fixture.outside / "oak.kavro-preset.json", name, "tree");
        EXPECT_NO_THROW(fixture->copyPresetToProject(source)) << label;
        EXPECT_NO_THROW(fixture->scanProceduralPresets("tree")) << label;
        // Read after the scan, so the copy's error must still be the last line: listing may
        // neither throw nor log anything after it.
        const std::string line = logLineText(fixture->document.logLines.back());
        EXPECT_EQ(line.rfind("[error] Procedural preset copy failed: ", 0), 0u) << label << ": " << line;
        std::error_code restored;
        // Gives the folder its permissions back before the fixture is destroyed. The overload with
        // an error code is needed because presets may not exist in the long name case.
        std::filesystem::permissions(presets, std::filesystem::perms::owner_all, restored);
    }
}

TEST(ImportProceduralPreset, ReusesAnExistingFileButTakesTheImportedValues)
{
    PresetCase fixture;
    // Has the file name that the imported display name "Oak" leads to, but other contents, so
    // reuse of the file and use of its values can be told apart.
    const std::filesystem::path existing =
        fixture.writePresetFile(fixture.projectPresets() / "Oak.kavro-preset.json", "Oak");
    const std::string before = test::readFileText(existing);
    ProceduralPresetDefinition imported;
    imported.id = "scripted:imported";
    imported.generatorId = test::kScriptedGenerator;
    imported.generatorVersion = test::kScriptedVersion;
    imported.displayName = "Oak";
    imported.revision = 5;
    imported.seed = 11;
    imported.parameters = {{"mode", "succeed"}, {"size", 2}};
    // The file name has nothing to do with the display name, which shows that the import names its
    // target after the preset and not after the source file.
    ProceduralAssetSerializer::savePreset(imported, fixture.outside / "anything.kavro-preset.json");
    fixture->selection.selectedScene = 0;
    fixture->importProceduralPreset(fixture.outside / "anything.kavro-preset.json");

    EXPECT_EQ(test::readFileText(existing), before);
    const AssetRecord& asset = fixture.lastAsset();
    EXPECT_EQ(asset.name, "Oak");
    EXPECT_EQ(asset.source.filename(), "procedural_" + asset.id + ".kavro-proc.json");
    const ProceduralAssetDefinition definition = ProceduralAssetSerializer::load(
        fixture.definitionFile(asset), ProjectFolder((fixture.definitionFile(asset)).parent_path()));
    // The reference is relative to the definition's own folder, two levels below the project
    // folder, hence the two steps up.
    EXPECT_EQ(definition.preset.path,
              std::filesystem::path("..") / ".." / "presets" / "scripted" / "Oak.kavro-preset.json");
    // Id, revision, snapshot, parameters and seed come from the imported preset, even though the
    // path refers to the older file that was left as it was.
    EXPECT_EQ(definition.preset.id, "scripted:imported");
    EXPECT_EQ(definition.preset.revision, 5);
    EXPECT_EQ(definition.presetSnapshot.revision, 5);
    EXPECT_EQ(definition.presetSnapshot.parameters, imported.parameters);
    EXPECT_EQ(definition.parameters, imported.parameters);
    EXPECT_EQ(definition.seed, 11u);
    EXPECT_EQ(definition.quality, "preview");
    // Importing adds an asset but must not disturb the selected scene.
    EXPECT_EQ(fixture->selection.selectedScene, 0);
    // The import also requests generation, which is still pending when the call returns.
    EXPECT_TRUE(fixture->isProceduralGenerationPending(asset.id));
    EXPECT_TRUE(fixture.logged("[info] Procedural preset imported: Oak"));
}

TEST(RenameProceduralPreset, OutsideTheProjectOnlyWarns)
{
    PresetCase fixture;
    const std::filesystem::path outside = fixture.writePresetFile(fixture.outside / "oak.kavro-preset.json", "Oak");
    // An empty path tells the caller that nothing was renamed. The file must stay where it was.
    EXPECT_TRUE(fixture->renameProceduralPreset(outside, "Pine").empty());
    EXPECT_EQ(logLineText(fixture->document.logLines.back()),
              "[warning] Only project-local procedural presets can be renamed");
    EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST(RenameProceduralPreset, MovesTheFileTheSelectionAndItsAssets)
{
    PresetCase fixture;
    // Replaces the whole project, so it has to come before the import, whose asset would otherwise
    // be lost.
    fixture.project() = createProject("Saved");
    const std::filesystem::path original =
        fixture.writePresetFile(fixture.projectPresets() / "Oak.kavro-preset.json", "Oak");
    fixture->importProceduralPreset(original); // an asset that uses the preset file itself
    const std::string user = fixture.lastAsset().id;
    // Selects the old path so that the rename has a selection to carry over to the new one.
    fixture->selectPreset(original);
    // A staged edit of the preset goes into the renamed file and must not come back at the next save.
    ProceduralPresetDefinition staged =
        ProceduralAssetSerializer::loadPreset(original, ProjectFolder((original).parent_path()));
    staged.revision = 9;
    fixture->setPreset(original, staged);

    const std::filesystem::path target = fixture->renameProceduralPreset(original, "Big Pine");
    EXPECT_EQ(target, fixture.projectPresets() / "Big_Pine.kavro-preset.json");
    EXPECT_FALSE(std::filesystem::exists(original));
    EXPECT_EQ(fixture->selection.selectedPreset, target);
    // The asset's reference follows the file. Without that, its definition would point at a path
    // that no longer exists.
    EXPECT_EQ(fixture->proceduralDefinition(fixture.lastAsset()).preset.path,
              std::filesystem::path("..") / ".." / "presets" / "scripted" / "Big_Pine.kavro-preset.json");
    // The redirected definition is held by the runtime at this point, before the project is saved.
    EXPECT_TRUE(fixture->hasProceduralDefinition(user));
    EXPECT_TRUE(fixture.logged("[info] Procedural preset renamed: " + pathToUtf8(target)));

    ASSERT_TRUE(fixture->saveProject()) << logLineText(fixture->document.logLines.back());
    // Saving writes staged presets, so an edit still filed under the old path would bring Oak
    // back.
    EXPECT_FALSE(std::filesystem::exists(original));
    const ProceduralPresetDefinition saved =
        ProceduralAssetSerializer::loadPreset(target, ProjectFolder((target).parent_path()));
    EXPECT_EQ(saved.displayName, "Big Pine");
    // Revision 9 existed only in the staged edit, so finding it in the file shows that the edit
    // moved along with the rename.
    EXPECT_EQ(saved.revision, 9);
    // A rename changes the file and display names but keeps the id, here still scripted:Oak.
    EXPECT_EQ(saved.id, "scripted:Oak");
}

TEST(RenameProceduralPreset, AnUnreadableDefinitionIsNamedInTheLog)
{
    PresetCase fixture;
    const std::filesystem::path oak =
        fixture.writePresetFile(fixture.projectPresets() / "Oak.kavro-preset.json", "Oak");
    AssetRecord broken;
    broken.id = "asset-broken";
    broken.name = "Broken";
    broken.type = AssetKind::Procedural;
    broken.generatorId = "tree";
    broken.source = "assets/procedural/broken.kavro-proc.json";
    // The asset record is valid but its definition cannot be parsed, so the rename cannot tell
    // whether it refers to the preset.
    test::writeFileText(fixture.folder.path() / broken.source, "not json");
    fixture.project().assets.push_back(broken);

    // One unreadable definition must not stop the rename, so a path is still returned.
    EXPECT_FALSE(fixture->renameProceduralPreset(oak, "Pine").empty());
    const std::vector<std::string> lines = shownLines(fixture->document.logLines);
    const std::string prefix = "[warning] Preset rename passed over an unreadable definition: Broken: ";
    // Exactly one warning is expected, naming the asset by its display name. The parser's own text
    // after the prefix is left open.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }),
        1);
}

TEST(RenameProceduralPreset, SameFileNamesRewriteAndClashesFail)
{
    PresetCase fixture;
    const std::filesystem::path oak =
        fixture.writePresetFile(fixture.projectPresets() / "Oak.kavro-preset.json", "Oak");
    fixture.writePresetFile(fixture.projectPresets() / "Pine.kavro-preset.json", "Pine");

    // The target is the preset's own file, which must not count as a clash with an existing
    // preset.
    EXPECT_EQ(fixture->renameProceduralPreset(oak, "Oak"), oak);
    EXPECT_EQ(ProceduralAssetSerializer::loadPreset(oak, ProjectFolder((oak).parent_path())).displayName, "Oak");

    struct Case {
        const char* name;
        const char* log;
    };
    // Both refusals return an empty path and leave Oak in place: Pine because the file exists, the
    // empty name because there is nothing to build a file name from.
    const Case cases[] = {{"Pine", "[error] Procedural preset rename failed: a preset with this name already exists"},
                          {"", "[error] Procedural preset rename failed: preset display name is empty"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(fixture->renameProceduralPreset(oak, c.name).empty()) << c.name;
        EXPECT_EQ(logLineText(fixture->document.logLines.back()), c.log);
    }
    EXPECT_TRUE(std::filesystem::exists(oak));
}

TEST(SaveProceduralPresetToAppData, CountsFromOneAndDropsTheSeed)
{
    PresetCase fixture;
    ProceduralAssetDefinition seeded = fixture.definition("succeed");
    seeded.seed = 77;
    fixture.addAsset("oak", seeded).name = "Oak";
    // Saved twice on purpose: the first call takes Oak, the second finds it occupied and takes
    // Oak_1, whereas a copy into the project goes on with _2.
    fixture->saveProceduralPresetToAppData("oak");
    fixture->saveProceduralPresetToAppData("oak");

    const std::filesystem::path folder = fixture.userPresets(test::kScriptedGenerator);
    for (const char* name : {"Oak.kavro-preset.json", "Oak_1.kavro-preset.json"}) {
        const ProceduralPresetDefinition saved =
            ProceduralAssetSerializer::loadPreset(folder / name, ProjectFolder((folder / name).parent_path()));
        // The asset's seed 77 is not carried into the preset; both files hold 0.
        EXPECT_EQ(saved.seed, 0u) << name;
        // The counter is only part of the file name, so both files share one id and display name.
        EXPECT_EQ(saved.id, "scripted:Oak") << name;
        EXPECT_EQ(saved.displayName, "Oak") << name;
        EXPECT_EQ(saved.parameters, nlohmann::json({{"mode", "succeed"}})) << name;
    }
    EXPECT_TRUE(fixture.logged("[info] Procedural preset saved: " + pathToUtf8(folder / "Oak_1.kavro-preset.json")));
    // The preset is written outside the project, so saving it must not mark the document as
    // changed.
    EXPECT_FALSE(fixture->document.hasUnsavedChanges);
}

TEST(UpdateAssetFromPreset, TakesTheNewRevisionUnderTheOverrides)
{
    PresetCase fixture;
    const std::filesystem::path file =
        fixture.writePresetFile(fixture.projectPresets() / "Oak.kavro-preset.json", "Oak");
    fixture->importProceduralPreset(file);
    const std::string assetId = fixture.lastAsset().id;
    // The asset overrides "size"; the preset moves on to revision 4.
    ProceduralAssetDefinition definition =
        ProceduralAssetSerializer::load(fixture.definitionFile(fixture.lastAsset()),
                                        ProjectFolder((fixture.definitionFile(fixture.lastAsset())).parent_path()));
    definition.parameters["size"] = 3;
    // Written straight to disk, past the runtime, so the update has to work from the definition
    // file as it now stands.
    ProceduralAssetSerializer::save(definition, fixture.definitionFile(fixture.lastAsset()));
    ProceduralPresetDefinition newer = ProceduralAssetSerializer::loadPreset(file, ProjectFolder((file).parent_path()));
    newer.revision = 4;
    newer.parameters = {{"mode", "succeed"}, {"size", 1}, {"leaves", 8}};
    ProceduralAssetSerializer::savePreset(newer, file);

    fixture->updateAssetFromPreset(assetId);
    const ProceduralAssetDefinition updated = fixture->proceduralDefinition(fixture.lastAsset());
    EXPECT_EQ(updated.preset.revision, 4);
    EXPECT_EQ(updated.presetSnapshot.revision, 4);
    // Size stays 3 because the asset's override wins over the preset's 1, while leaves 8 is new in
    // revision 4 and is taken over. Mode is the same on both sides.
    EXPECT_EQ(updated.parameters, nlohmann::json({{"mode", "succeed"}, {"size", 3}, {"leaves", 8}}));
    // After the update the asset is level with its preset, so it is no longer flagged as behind.
    EXPECT_FALSE(updated.presetChanged);
    EXPECT_TRUE(fixture.logged("[info] Procedural asset updated from preset: Oak"));

    // An asset without a preset reference: nothing happens, nothing is logged.
    fixture.addAsset("plain", "succeed");
    // The count is taken after the asset was added, so only lines from the update itself would
    // change it.
    const std::size_t lines = fixture->document.logLines.size();
    fixture->updateAssetFromPreset("plain");
    EXPECT_EQ(fixture->document.logLines.size(), lines);
    // Doing nothing also means that no definition is left behind in the runtime for this asset.
    EXPECT_FALSE(fixture->hasProceduralDefinition("plain"));
}

} // namespace
} // namespace kavro_engine
