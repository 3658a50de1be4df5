// The document state: display names of text assets, the write-back caches and saving them.

#include "editor/core/runtime_fixture.hpp"
#include "support/log_lines.hpp"
#include "document/utf8_path.hpp"

#include "document/project_file.hpp"
#include "procedural/procedural_asset_serializer.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>

namespace kavro_engine {
namespace {

using test::RuntimeFixture;

// Follows text assets from their files through the runtime's caches and back to disk. Edits enter
// by setProceduralDefinition, kept by asset id, and by setPreset, kept by preset path; reads then
// return the cached edit in place of the file's content. saveDocumentFiles writes the caches
// before the project file and drops what it has written, so a failure on the way leaves the edits
// in the session. Undo relies on the same state, since a document snapshot holds the project and
// both caches.
TEST(DocumentState, TextCaptions)
{
    const std::string forty(40, 'k');
    const std::string thirtyTwo(32, 'k');
    // 31 letters and a 3-byte character fit; the 33rd character makes the cut.
    const std::string euro = "\xE2\x82\xAC";
    struct Case {
        nlohmann::json parameters;
        std::string caption;
    };
    // Runs of blanks shrink to one space and the ends are trimmed. The limit is 32 characters, so
    // forty letters are cut to 32 plus "..." while exactly 32 stay whole. Blank text, a missing or
    // non-string "text" and parameters that are no object give "(empty)".
    const Case cases[] = {
        {{{"text", " \t two  \t\n words \t "}}, "two words"},
        {{{"text", forty}}, thirtyTwo + "..."},
        {{{"text", thirtyTwo}}, thirtyTwo},
        {{{"text", std::string(31, 'k') + euro + "z"}}, std::string(31, 'k') + euro + "..."},
        {{{"text", " \t\n "}}, "(empty)"},
        {{{"size", 3}}, "(empty)"},
        {{{"text", 5}}, "(empty)"},
        {nlohmann::json::array(), "(empty)"},
        {{{"text", "a\xC3"}}, "a\xC3"},   // a cut sequence counts as one byte
        {{{"text", "\xC3 b"}}, "\xC3 b"}, // a lead byte before a space is one byte too
    };
    // The failure message dumps with the replace handler because the default one throws on the
    // invalid UTF-8 in the last two cases.
    for (const Case& c : cases)
        EXPECT_EQ(textParameterCaption(c.parameters), c.caption)
            << c.parameters.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A project with one text asset. `text` is a copy of its record, so changing one does not change
// the other, and no definition or preset file exists until a test writes it.
struct ProceduralFixture : RuntimeFixture {
    AssetRecord text;

    ProceduralFixture()
    {
        project().projectId = "project-1";
        text.id = "asset-text";
        text.name = "Title";
        text.type = AssetKind::Procedural;
        text.generatorId = "text";
        text.source = "assets/procedural/title.kavro-proc.json";
        project().assets = {text};
    }

    // Writes straight to disk, past the runtime's caches, as if the file had been there already.
    ProceduralAssetDefinition writeDefinition(const std::string& words, bool withPreset)
    {
        ProceduralAssetDefinition definition;
        definition.generatorId = "text";
        definition.parameters = {{"text", words}};
        if (withPreset) {
            // The preset path is relative to the definition's folder: from assets/procedural two
            // steps up reach the project folder, and then the file that writePreset creates.
            definition.preset = {"text:bold", "../../presets/text/bold.kavro-preset.json", 1};
            // With revision 1 recorded here, a preset file at revision 1 counts as unchanged and
            // one at revision 2 as changed.
            definition.presetSnapshot.revision = 1;
            definition.presetSnapshot.parameters = {{"text", words}, {"size", 2}};
        }
        ProceduralAssetSerializer::save(definition, folder.path() / text.source);
        return definition;
    }

    void writePreset(int32_t revision)
    {
        const std::filesystem::path file = folder / "presets/text/bold.kavro-preset.json";
        std::error_code missing;
        // Must be read before savePreset replaces the stamp. On the first write there is no file,
        // `missing` is set and the value is not used.
        const std::filesystem::file_time_type before = std::filesystem::last_write_time(file, missing);
        ProceduralPresetDefinition preset;
        preset.generatorId = "text";
        preset.revision = revision;
        ProceduralAssetSerializer::savePreset(preset, file);
        // A rewrite is told by its file stamp; where the clock is coarse, two writes in one instant
        // would share one, so a rewrite is dated past the write before it.
        if (!missing) std::filesystem::last_write_time(file, before + std::chrono::seconds(2));
    }
};

TEST(DocumentState, TextAssetsAreListedByWhatTheyWrite)
{
    ProceduralFixture fixture;
    EXPECT_EQ(fixture->assetDisplayName(fixture.text), "Title"); // no definition file
    fixture.writeDefinition("Hello   world", false);
    EXPECT_EQ(fixture->assetDisplayName(fixture.text), "Hello world");

    // This is a local copy; the change to its text reaches the runtime only through
    // setProceduralDefinition.
    ProceduralAssetDefinition edited = fixture->proceduralDefinition(fixture.text);
    edited.parameters["text"] = "Edited";
    fixture->setProceduralDefinition(fixture.text.id, edited);
    EXPECT_TRUE(fixture->hasProceduralDefinition(fixture.text.id));
    EXPECT_EQ(fixture->assetDisplayName(fixture.text), "Edited");

    // Keeps the id, and with it the cached text "Edited", yet shows the record's name: the written
    // words serve as a name only for the text generator.
    AssetRecord tree = fixture.text;
    tree.generatorId = "tree";
    EXPECT_EQ(fixture->assetDisplayName(tree), "Title");
}

TEST(DocumentState, PresetFlagsComeFreshFromThePresetFile)
{
    ProceduralFixture fixture;
    fixture.writeDefinition("Hi", true);
    // The definition names a preset whose file does not exist yet. That is reported as missing and
    // not as an update.
    EXPECT_TRUE(fixture->proceduralDefinition(fixture.text).presetMissing);
    EXPECT_FALSE(fixture->hasPresetUpdate(fixture.text));

    fixture.writePreset(1);
    ProceduralAssetDefinition loaded = fixture->proceduralDefinition(fixture.text);
    EXPECT_FALSE(loaded.presetMissing);
    EXPECT_FALSE(loaded.presetChanged);
    // Size 2 can come only from the snapshot stored in the definition: the definition's own
    // parameters hold just the text, and the preset file is written without any.
    EXPECT_EQ(loaded.parameters, (nlohmann::json{{"size", 2}, {"text", "Hi"}}));

    // A cached edit keeps its parameters while the preset's revision moves on disk.
    loaded.parameters = {{"text", "Cached"}};
    fixture->setProceduralDefinition(fixture.text.id, loaded);
    fixture.writePreset(2);
    const ProceduralAssetDefinition cached = fixture->proceduralDefinition(fixture.text);
    EXPECT_TRUE(cached.presetChanged);
    EXPECT_EQ(cached.parameters, (nlohmann::json{{"text", "Cached"}}));
    EXPECT_TRUE(fixture->hasPresetUpdate(fixture.text));
}

TEST(DocumentState, OnePresetCacheEntryForEveryFormOfItsPath)
{
    ProceduralFixture fixture;
    fixture.writePreset(1);
    ProceduralPresetDefinition edit = fixture->preset("presets/text/bold.kavro-preset.json");
    edit.displayName = "Edited";
    // Names the same file with "." and ".." steps. The cache must bring the relative, roundabout
    // and absolute forms to one key, or an edit made under one form would be lost under another.
    fixture->setPreset("presets/./text/../text/bold.kavro-preset.json", edit);
    EXPECT_EQ(fixture->preset(fixture.folder / "presets/text/bold.kavro-preset.json").displayName, "Edited");
    EXPECT_EQ(fixture->document.presets.size(), 1u);
    fixture->removePreset(fixture.folder / "presets" / "text" / "bold.kavro-preset.json");
    EXPECT_TRUE(fixture->document.presets.empty());
    // The name is blank again because writePreset sets none; "Edited" lived only in the cache.
    EXPECT_EQ(fixture->preset("presets/text/bold.kavro-preset.json").displayName, "");
}

TEST(DocumentState, SaveWritesCachesThenProjectAndEmptiesThem)
{
    ProceduralFixture fixture;
    fixture.writeDefinition("Old", false);
    ProceduralAssetDefinition definition = fixture->proceduralDefinition(fixture.text);
    definition.parameters["text"] = "New";
    fixture->setProceduralDefinition(fixture.text.id, definition);
    // No asset has this id, so there is no path to write to. The save drops the entry without
    // failing.
    fixture->setProceduralDefinition("asset-removed", definition); // its asset left the project
    ProceduralPresetDefinition preset;
    preset.generatorId = "text";
    preset.displayName = "Saved";
    fixture->setPreset("presets/text/saved.kavro-preset.json", preset);

    fixture->saveDocumentFiles();
    // Reads the file through the serializer, so the result cannot come from the runtime's cache.
    EXPECT_EQ(
        ProceduralAssetSerializer::load(fixture.folder.path() / fixture.text.source,
                                        ProjectFolder((fixture.folder.path() / fixture.text.source).parent_path()))
            .parameters["text"],
        "New");
    EXPECT_EQ(ProceduralAssetSerializer::loadPreset(
                  fixture.folder / "presets/text/saved.kavro-preset.json",
                  ProjectFolder((fixture.folder / "presets/text/saved.kavro-preset.json").parent_path()))
                  .displayName,
              "Saved");
    EXPECT_EQ(loadProject(fixture.folder / "project.kavro.json").assets.size(), 1u);
    EXPECT_TRUE(fixture->document.proceduralDefinitions.empty());
    EXPECT_TRUE(fixture->document.presets.empty());
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "asset-removed"));
}

TEST(DocumentState, FailedDefinitionWriteKeepsCachesAndProjectFile)
{
    ProceduralFixture fixture;
    ProceduralAssetDefinition broken; // no generator id: the serializer refuses it
    fixture->setProceduralDefinition(fixture.text.id, broken);
    ProceduralPresetDefinition preset;
    preset.generatorId = "text";
    fixture->setPreset("presets/text/kept.kavro-preset.json", preset);
    // The exception leaves before the project file is written, so no saved project can refer to a
    // definition that failed. The preset stays cached too, although nothing is wrong with it.
    EXPECT_THROW(fixture->saveDocumentFiles(), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "project.kavro.json"));
    EXPECT_EQ(fixture->document.proceduralDefinitions.size(), 1u);
    EXPECT_EQ(fixture->document.presets.size(), 1u);
}

TEST(DocumentState, DefinitionsAreNeverWrittenOutsideTheProjectFolder)
{
    test::TempDir outside;
    ProceduralFixture fixture;
    ProceduralAssetDefinition definition;
    definition.generatorId = "text";
    // Three ways out of the folder: a leading "..", a ".." hidden behind a real folder, and an
    // absolute path, which replaces the project folder when the two are joined with "/".
    const struct {
        std::string id;
        std::filesystem::path source;
    } escaping[] = {{"up", "../escaped.kavro-proc.json"},
                    {"deep", "assets/../../escaped.kavro-proc.json"},
                    {"absolute", outside / "absolute.kavro-proc.json"}};
    for (const auto& e : escaping) {
        AssetRecord asset = fixture.text;
        asset.id = e.id;
        asset.source = e.source;
        fixture.project().assets.push_back(asset);
        fixture->setProceduralDefinition(e.id, definition);
    }
    // One good definition among the refused ones: it must still be written.
    fixture->setProceduralDefinition(fixture.text.id, definition);

    // False reports a partial save. Unlike a definition the serializer rejects, an escaping path
    // does not throw, and the project file is still written.
    EXPECT_FALSE(fixture->saveDocumentFiles());
    EXPECT_TRUE(std::filesystem::exists(fixture.folder.path() / fixture.text.source));
    EXPECT_FALSE(std::filesystem::exists(fixture.folder.path().parent_path() / "escaped.kavro-proc.json"));
    EXPECT_FALSE(std::filesystem::exists(outside / "absolute.kavro-proc.json"));
    EXPECT_TRUE(std::filesystem::exists(fixture.folder / "project.kavro.json"));
    // The refused edits stay in the session and one line names each of them.
    EXPECT_EQ(fixture->document.proceduralDefinitions.size(), 3u);
    const std::string line = logLineText(fixture->document.logLines.back());
    EXPECT_EQ(line.rfind("[error] Procedural definitions outside the project folder not saved: ", 0), 0u) << line;
    for (const std::string& source :
         {std::string("../escaped.kavro-proc.json"), std::string("assets/../../escaped.kavro-proc.json"),
          pathToUtf8(outside / "absolute.kavro-proc.json")})
        EXPECT_NE(line.find(source), std::string::npos) << source;
}

TEST(DocumentState, SnapshotsCarryProjectAndBothCaches)
{
    ProceduralFixture fixture;
    ProceduralAssetDefinition definition;
    definition.generatorId = "text";
    fixture->setProceduralDefinition("a", definition);
    const EditorDocumentSnapshot before = fixture->captureDocument();
    fixture.project().name = "Changed";
    // The caches are changed in both directions, one emptied and one filled, so the restore has to
    // bring back entries and also remove newer ones.
    fixture->document.proceduralDefinitions.clear();
    fixture->setPreset("p.kavro-preset.json", {});
    fixture->restoreDocument(before);
    EXPECT_EQ(fixture.project().assets.size(), 1u);
    EXPECT_NE(fixture.project().name, "Changed");
    EXPECT_EQ(fixture->document.proceduralDefinitions.size(), 1u);
    EXPECT_TRUE(fixture->document.presets.empty());
}

} // namespace
} // namespace kavro_engine
