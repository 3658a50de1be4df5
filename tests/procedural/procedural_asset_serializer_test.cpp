/*
 * Pins how procedural assets and presets are read from and written to JSON, along with the merge
 * and diff helpers behind that. Most tests write a file into a temporary folder, load it with that
 * file's own folder as the project folder, and compare the definition or the error text. The
 * central path runs from the preset through the stored snapshot and the overrides to the effective
 * parameters. Saving goes the other way and reduces the parameters to their difference from the
 * snapshot. The failure tests check that a refused or broken save leaves the old file's bytes in
 * place.
 */
#include "document/atomic_file.hpp"
#include "procedural/procedural_asset_serializer.hpp"

#include "platform/file_name_limit.hpp"
#include "support/file_size_limit.hpp"
#include "support/long_file_names.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kavro_engine {
namespace {

using nlohmann::json;

// Parses strictly, so a saved file that is not valid JSON throws here and fails the calling test.
json readJsonFile(const std::filesystem::path& path)
{
    return json::parse(test::readFileText(path));
}

// Turns a throw into its message so that tests can compare text. An action that throws nothing
// gives an empty string, which then fails a comparison with an expected message. Something thrown
// that is not a std::exception passes through.
std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// The shared fixture has one value of each shape that merging treats differently: a plain number,
// a nested object and a list. Several tests rely on revision 3 and on these exact values.
ProceduralPresetDefinition oakPreset()
{
    ProceduralPresetDefinition preset;
    preset.id = "tree:oak";
    preset.generatorId = "tree";
    preset.revision = 3;
    preset.displayName = "Oak";
    preset.parameters = {{"levels", 3}, {"trunk", {{"radius", 0.2}, {"taper", 1.0}}}, {"lengths", {1, 0.5, 0.25}}};
    return preset;
}

// A definition made from the oak preset: reference and snapshot at revision 3.
ProceduralAssetDefinition definitionFromOak()
{
    ProceduralAssetDefinition definition;
    definition.generatorId = "tree";
    definition.preset = {"tree:oak", "presets/oak.kavro-preset.json", 3};
    definition.presetSnapshot = {3, oakPreset().parameters};
    // Parameters start equal to the snapshot, so saving this definition untouched yields empty
    // overrides. Tests change the parameters afterwards to produce a known difference.
    definition.parameters = oakPreset().parameters;
    return definition;
}

// A file with no format field and with "parameters" instead of "overrides" is upgraded in memory
// at load, and written in the current form at the next save.
TEST(ProceduralAssetSerializer, LegacyParametersLoadAndSaveAsOverridesInTheCurrentFormat)
{
    test::TempDir dir;
    const auto path = dir / "tree.kavro-proc.json";
    test::writeFileText(path, R"({"generatorId": "tree", "parameters": {"levels": 2, "name": "é"}})");

    ProceduralAssetDefinition definition = ProceduralAssetSerializer::load(path, ProjectFolder((path).parent_path()));
    // With no preset there is nothing to merge onto, so the effective parameters and the overrides
    // are the same object.
    const json expected = {{"levels", 2}, {"name", "é"}};
    EXPECT_EQ(definition.format, 2);
    EXPECT_EQ(definition.parameters, expected);
    EXPECT_EQ(definition.overrides, expected);
    EXPECT_EQ(definition.quality, "final");
    EXPECT_EQ(definition.generatorVersion, 1u);
    EXPECT_FALSE(definition.presetMissing);
    EXPECT_FALSE(definition.presetChanged);

    ProceduralAssetSerializer::save(definition, path);
    // Compares the exact bytes: two-space indent, a closing newline, non-ASCII text written as it
    // is, and keys in alphabetical order because nlohmann::json keeps objects sorted by default.
    // The old "parameters" key is gone at the top level, and no "preset" or "cache" entry is
    // written for a definition that has neither. A new field in the format changes this text.
    EXPECT_EQ(test::readFileText(path), "{\n"
                                        "  \"dependencies\": [],\n"
                                        "  \"displayName\": \"\",\n"
                                        "  \"format\": 2,\n"
                                        "  \"generatorId\": \"tree\",\n"
                                        "  \"generatorVersion\": 1,\n"
                                        "  \"overrides\": {\n"
                                        "    \"levels\": 2,\n"
                                        "    \"name\": \"é\"\n"
                                        "  },\n"
                                        "  \"presetSnapshot\": {\n"
                                        "    \"parameters\": {},\n"
                                        "    \"revision\": 0\n"
                                        "  },\n"
                                        "  \"quality\": \"final\",\n"
                                        "  \"seed\": 0\n"
                                        "}\n");
    // A successful save must leave no temporary file beside the target.
    EXPECT_TRUE(temporaryPathsOf(dir / "tree.kavro-proc.json").empty());
}

// Some malformed parts are tolerated and read as empty, in contrast to the wrong types that the
// next test expects to be rejected.
TEST(ProceduralAssetSerializer, ReadsTheStoredParameterSourceAndLenientSubRecords)
{
    struct Case {
        const char* text;
        json parameters;
    };
    // In the first row both keys are present and "overrides" wins, so "b" is dropped. A value that
    // is not an object becomes an empty object. A preset given as a string, a cache given as a
    // number, and a preset with an id but no path are passed over without an error.
    const Case cases[] = {
        {R"({"overrides": {"a": 1}, "parameters": {"b": 2}})", {{"a", 1}}},
        {R"({"overrides": 5})", json::object()},
        {R"({"parameters": [1, 2]})", json::object()},
        {R"({"format": 1, "preset": "tree:oak", "cache": 3, "overrides": {"a": 1}})", {{"a", 1}}},
        {R"({"preset": {"id": "tree:oak"}, "overrides": {"a": 1}})", {{"a", 1}}},
    };
    test::TempDir dir;
    const auto path = dir / "a.kavro-proc.json";
    for (const Case& c : cases) {
        test::writeFileText(path, c.text);
        const ProceduralAssetDefinition definition =
            ProceduralAssetSerializer::load(path, ProjectFolder((path).parent_path()));
        EXPECT_EQ(definition.parameters, c.parameters) << c.text;
        // The loaded definition reports the current format even for the row whose file says 1.
        EXPECT_EQ(definition.format, 2) << c.text;
        // A preset reference without a usable path counts neither as missing nor as changed, so
        // the overrides alone form the parameters.
        EXPECT_FALSE(definition.presetMissing) << c.text;
        EXPECT_FALSE(definition.presetChanged) << c.text;
    }
}

TEST(ProceduralAssetSerializer, RejectsWrongTypesWithTheFileName)
{
    // Covers a root that is not an object, a seed that is text or negative, wrong dependency and
    // snapshot types, a null id, and text that strict JSON forbids, namely a comment and trailing
    // characters. Here a numeric presetSnapshot is an error, whereas a numeric cache is ignored.
    const char* invalid[] = {
        R"([1, 2])",
        R"({"seed": "x"})",
        R"({"seed": -1})",
        R"({"dependencies": {}})",
        R"({"dependencies": [3]})",
        R"({"presetSnapshot": 3})",
        R"({"generatorId": null})",
        R"({"generatorId": "tree" /* comment */})",
        R"({"generatorId": "tree"} trailing)",
    };
    test::TempDir dir;
    const auto path = dir / "bad.kavro-proc.json";
    for (const char* text : invalid) {
        test::writeFileText(path, text);
        const std::string message =
            errorOf([&] { ProceduralAssetSerializer::load(path, ProjectFolder((path).parent_path())); });
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // check. The detail after the line break is left open because its wording depends on the
        // kind of error.
        EXPECT_EQ(message.rfind("Procedural asset JSON is invalid: " + path.string() + "\n", 0), 0u) << text << message;
    }
    // A file that cannot be opened has its own message, separate from invalid content, and it is
    // compared in full.
    EXPECT_EQ(errorOf([&] {
                  ProceduralAssetSerializer::load(dir / "none.kavro-proc.json",
                                                  ProjectFolder((dir / "none.kavro-proc.json").parent_path()));
              }),
              "Procedural asset file cannot be opened: " + (dir / "none.kavro-proc.json").string());
}

TEST(ProceduralAssetSerializer, ReadsDependenciesCacheAndSnapshotAndWritesThemBack)
{
    test::TempDir dir;
    const auto path = dir / "a.kavro-proc.json";
    // The seed is 2^64 - 1, the largest unsigned 64-bit value, which a detour through a signed
    // integer or a double would not keep. The first dependency gives only its id, to show the
    // defaults.
    test::writeFileText(path, R"({"generatorId": "text", "seed": 18446744073709551615, "quality": "preview",
        "dependencies": [{"assetId": "asset-1"}, {"assetId": "asset-2", "role": "font", "required": false}],
        "cache": {"generationKey": "k1", "meshPath": "cache/x/latest.kavro-mesh"},
        "presetSnapshot": {"revision": 4, "parameters": 7}, "overrides": {}})");
    const ProceduralAssetDefinition definition =
        ProceduralAssetSerializer::load(path, ProjectFolder((path).parent_path()));
    EXPECT_EQ(definition.seed, 18446744073709551615u);
    ASSERT_EQ(definition.dependencies.size(), 2u);
    // A dependency that names no role gets "dependency", and one that does not say otherwise is
    // required.
    EXPECT_EQ(definition.dependencies[0].role, "dependency");
    EXPECT_TRUE(definition.dependencies[0].required);
    EXPECT_EQ(definition.dependencies[1].role, "font");
    EXPECT_FALSE(definition.dependencies[1].required);
    EXPECT_EQ(definition.cache.generationKey, "k1");
    EXPECT_EQ(definition.cache.meshPath, std::filesystem::path("cache/x/latest.kavro-mesh"));
    EXPECT_EQ(definition.presetSnapshot.revision, 4);
    // The snapshot's parameters were the number 7. They are replaced by an empty object while
    // revision 4 beside them is kept.
    EXPECT_EQ(definition.presetSnapshot.parameters, json::object());

    ProceduralAssetSerializer::save(definition, path);
    const json saved = readJsonFile(path);
    EXPECT_EQ(saved["seed"].get<uint64_t>(), 18446744073709551615u);
    EXPECT_EQ(saved["quality"], "preview");
    EXPECT_EQ(saved["cache"], json({{"generationKey", "k1"}, {"meshPath", "cache/x/latest.kavro-mesh"}}));
    EXPECT_EQ(saved["dependencies"][1], json({{"assetId", "asset-2"}, {"role", "font"}, {"required", false}}));
    // No preset was read, so none is written, and parameters are stored only under "overrides".
    EXPECT_FALSE(saved.contains("preset"));
    EXPECT_FALSE(saved.contains("parameters"));
}

// Loading resolves the preset path against the project folder, fills an absent snapshot from the
// preset file and then lays the overrides on top.
TEST(ProceduralAssetSerializer, ResolvesThePresetIntoAnEmptySnapshotAndMergesTheOverrides)
{
    test::TempDir dir;
    // Nothing has created the "presets" folder before this call, so the save has to create it.
    ProceduralAssetSerializer::savePreset(oakPreset(), dir / "presets" / "oak.kavro-preset.json");
    const auto path = dir / "a.kavro-proc.json";
    test::writeFileText(path, R"({"generatorId": "tree",
        "preset": {"id": "tree:oak", "path": "presets/oak.kavro-preset.json", "revision": 2},
        "overrides": {"trunk": {"radius": 0.5}}})");

    const ProceduralAssetDefinition definition =
        ProceduralAssetSerializer::load(path, ProjectFolder((path).parent_path()));
    EXPECT_TRUE(definition.presetChanged); // the file said revision 2, the preset is at 3
    EXPECT_FALSE(definition.presetMissing);
    // The reference moves up to the revision found in the preset file, so saving this definition
    // would record 3 instead of 2.
    EXPECT_EQ(definition.preset.revision, 3);
    EXPECT_EQ(definition.presetSnapshot.revision, 3);
    EXPECT_EQ(definition.presetSnapshot.parameters, oakPreset().parameters);
    // The merge goes into nested objects: radius becomes 0.5 from the override, while taper keeps
    // 1.0 from the preset.
    json expected = oakPreset().parameters;
    expected["trunk"]["radius"] = 0.5;
    EXPECT_EQ(definition.parameters, expected);
    // The overrides stay as small as they were stored; the merged result goes only into the
    // parameters.
    EXPECT_EQ(definition.overrides, json({{"trunk", {{"radius", 0.5}}}}));

    // A stored snapshot stays as it was, even though the preset has moved on.
    test::writeFileText(path, R"({"generatorId": "tree",
        "preset": {"id": "tree:oak", "path": "presets/oak.kavro-preset.json", "revision": 3},
        "presetSnapshot": {"revision": 1, "parameters": {"levels": 1}}, "overrides": {"extra": true}})");
    const ProceduralAssetDefinition stored = ProceduralAssetSerializer::load(path, ProjectFolder((path).parent_path()));
    // The changed flag compares the reference's revision with the preset file, 3 against 3 here.
    // The snapshot's older revision 1 does not count.
    EXPECT_FALSE(stored.presetChanged);
    EXPECT_EQ(stored.presetSnapshot.revision, 1);
    // The value of "levels" is 1 from the stored snapshot and not 3 from the preset, so an asset
    // keeps its look when its preset is edited.
    EXPECT_EQ(stored.parameters, json({{"levels", 1}, {"extra", true}}));
}

// A preset file that is not there is no error for the asset. The snapshot is not merged in that
// case: "levels" is absent from the parameters although the file stores it.
TEST(ProceduralAssetSerializer, AMissingPresetSetsTheFlagAndKeepsOnlyTheOverrides)
{
    test::TempDir dir;
    const auto path = dir / "a.kavro-proc.json";
    test::writeFileText(path, R"({"generatorId": "tree",
        "preset": {"id": "tree:oak", "path": "presets/gone.kavro-preset.json"},
        "presetSnapshot": {"revision": 1, "parameters": {"levels": 1}}, "overrides": {"extra": true}})");
    const ProceduralAssetDefinition definition =
        ProceduralAssetSerializer::load(path, ProjectFolder((path).parent_path()));
    EXPECT_TRUE(definition.presetMissing);
    EXPECT_FALSE(definition.presetChanged);
    EXPECT_EQ(definition.parameters, json({{"extra", true}}));
}

// A preset that exists but cannot be read does fail the load, unlike one that is absent. The
// preset's message is nested under the asset's, so the user sees which asset led to which broken
// preset.
TEST(ProceduralAssetSerializer, AnInvalidPresetNamesBothFiles)
{
    test::TempDir dir;
    test::writeFileText(dir / "oak.kavro-preset.json", R"({"revision": "three"})");
    const auto path = dir / "a.kavro-proc.json";
    test::writeFileText(path, R"({"preset": {"id": "tree:oak", "path": "oak.kavro-preset.json"}})");
    const std::string message =
        errorOf([&] { ProceduralAssetSerializer::load(path, ProjectFolder((path).parent_path())); });
    const std::string expectedStart = "Procedural asset JSON is invalid: " + path.string() + "\n" +
                                      "Procedural preset JSON is invalid: " + (dir / "oak.kavro-preset.json").string() +
                                      "\n";
    EXPECT_EQ(message.rfind(expectedStart, 0), 0u) << message;
    // Some detail about the actual fault must follow the two file names.
    EXPECT_GT(message.size(), expectedStart.size());
}

TEST(ProceduralAssetSerializer, SavesOnlyTheDifferenceFromTheSnapshot)
{
    test::TempDir dir;
    const auto path = dir / "a.kavro-proc.json";

    ProceduralAssetDefinition unchanged = definitionFromOak();
    // JSON numbers compare by value across integer and floating point, so this must not show up as
    // an override.
    unchanged.parameters["levels"] = 3.0; // equal to the integer 3
    ProceduralAssetSerializer::save(unchanged, path);
    json saved = readJsonFile(path);
    EXPECT_EQ(saved["overrides"], json::object());
    EXPECT_EQ(saved["preset"], json({{"id", "tree:oak"}, {"path", "presets/oak.kavro-preset.json"}, {"revision", 3}}));
    EXPECT_EQ(saved["presetSnapshot"]["parameters"], oakPreset().parameters);

    ProceduralAssetDefinition changed = definitionFromOak();
    // Makes one change of each kind: a list element, a nested value, a removed key and a new key.
    changed.parameters["lengths"][1] = 0.75;
    changed.parameters["trunk"]["taper"] = 2.0;
    changed.parameters.erase("levels");
    changed.parameters["added"] = "x";
    ProceduralAssetSerializer::save(changed, path);
    saved = readJsonFile(path);
    // The list is stored whole, as {1, 0.75, 0.25}, because lists are not compared element by
    // element. From "trunk" only the changed taper is kept. The removed "levels" leaves no trace,
    // since the difference cannot express a deletion.
    EXPECT_EQ(saved["overrides"], json({{"lengths", {1, 0.75, 0.25}}, {"trunk", {{"taper", 2.0}}}, {"added", "x"}}));

    // Without a preset id the whole parameter set is stored.
    ProceduralAssetDefinition loose = definitionFromOak();
    // The path, revision and snapshot stay filled in, so it is the id alone that decides whether a
    // difference is taken.
    loose.preset.id.clear();
    ProceduralAssetSerializer::save(loose, path);
    saved = readJsonFile(path);
    EXPECT_EQ(saved["overrides"], oakPreset().parameters);
    EXPECT_EQ(saved["preset"]["id"], "");
}

// Follows from overrides having no way to record a removal: the save writes empty overrides, and
// the next load merges them onto the snapshot, which brings "levels" back as 3.
TEST(ProceduralAssetSerializer, ADeletedParameterReturnsFromTheSnapshotOnTheNextLoad)
{
    test::TempDir dir;
    ProceduralAssetSerializer::savePreset(oakPreset(), dir / "presets" / "oak.kavro-preset.json");
    const auto path = dir / "a.kavro-proc.json";
    ProceduralAssetDefinition definition = definitionFromOak();
    definition.parameters.erase("levels");
    ProceduralAssetSerializer::save(definition, path);
    const ProceduralAssetDefinition loaded = ProceduralAssetSerializer::load(path, ProjectFolder((path).parent_path()));
    EXPECT_EQ(loaded.parameters, oakPreset().parameters);
    EXPECT_FALSE(loaded.presetChanged);
}

// The id is checked before anything on disk is touched, for assets and presets alike.
TEST(ProceduralAssetSerializer, AnEmptyGeneratorIdRefusesToSaveAndTouchesNothing)
{
    test::TempDir dir;
    const auto path = dir / "sub" / "a.kavro-proc.json";
    ProceduralAssetDefinition definition;
    EXPECT_EQ(errorOf([&] { ProceduralAssetSerializer::save(definition, path); }),
              "Procedural asset generatorId cannot be empty: " + path.string());
    // The missing parent folder must not have been created by the refused save.
    EXPECT_FALSE(std::filesystem::exists(dir / "sub"));

    test::writeFileText(dir / "p.kavro-preset.json", "old");
    EXPECT_EQ(errorOf([&] {
                  ProceduralAssetSerializer::savePreset(ProceduralPresetDefinition{}, dir / "p.kavro-preset.json");
              }),
              "Procedural preset generatorId cannot be empty: " + (dir / "p.kavro-preset.json").string());
    // The old content is deliberately not JSON, which shows that saving neither reads nor
    // truncates the existing file.
    EXPECT_EQ(test::readFileText(dir / "p.kavro-preset.json"), "old");
}

TEST(ProceduralAssetSerializer, AFailedWriteKeepsTheOldFile)
{
    test::TempDir dir;
    ProceduralAssetDefinition definition;
    definition.generatorId = "tree";
    // A name one past the longest the folder takes: no temporary file of it can be created.
    const auto tooLong = dir / test::fileNameOfLength(fileNameLimit(dir.path()) + 1, ".kavro-proc.json");
    // The message names the temporary file, whose path is the target's path followed by a dot, a
    // part left open here, and ".tmp". It therefore lies in the same folder as the target and has
    // a longer name.
    std::string failure = errorOf([&] { ProceduralAssetSerializer::save(definition, tooLong); });
    EXPECT_EQ(failure.rfind("Procedural asset temporary file cannot be opened: " + tooLong.string() + ".", 0), 0u)
        << failure;
    EXPECT_TRUE(failure.ends_with(".tmp")) << failure;

    const auto shortPath = dir / "a.kavro-proc.json";
    test::writeFileText(shortPath, "old");
    definition.displayName = "\xff\xfe"; // not UTF-8: refused before any file is opened
    // The JSON library throws when it turns invalid UTF-8 into text, and its own exception type
    // comes through without the serializer's wording.
    EXPECT_THROW(ProceduralAssetSerializer::save(definition, shortPath), nlohmann::json::exception);
    EXPECT_EQ(test::readFileText(shortPath), "old");
    EXPECT_TRUE(temporaryPathsOf(shortPath).empty());
}

// Covers a failure after the temporary file was opened, when only part of the content fits.
TEST(ProceduralAssetSerializer, AWriteThatFailsOnTheWayReplacesNothing)
{
    test::TempDir dir;
    ProceduralAssetDefinition definition;
    definition.generatorId = "tree";
    const auto path = dir / "tree.kavro-proc.json";
    test::writeFileText(path, "old");
    {
        // The saved JSON is far longer than 16 bytes, so the write breaks off midway. The inner
        // scope ends the limit before the checks below run.
        test::ScopedFileSizeLimit full(16);
        if (!full.active()) GTEST_SKIP() << "no limit on the size of written files can be set here to fill the disk";
        const std::string failure = errorOf([&] { ProceduralAssetSerializer::save(definition, path); });
        // The wording "cannot be written" separates this from the failure to open the temporary
        // file.
        EXPECT_EQ(failure.rfind("Procedural asset temporary file cannot be written: " + path.string() + ".", 0), 0u)
            << failure;
    }
    // The target is replaced only after a complete write, and the partial temporary file is
    // removed.
    EXPECT_EQ(test::readFileText(path), "old");
    EXPECT_TRUE(temporaryPathsOf(path).empty());
}

// The id is built from the generator id, a colon and the file name without ".kavro-preset.json",
// so "oak.kavro-preset.json" for "tree" gives "tree:oak". Renaming such a file therefore changes
// its id.
TEST(ProceduralAssetSerializer, PresetIdComesFromTheFileNameWhenAbsent)
{
    test::TempDir dir;
    const auto path = dir / "oak.kavro-preset.json";
    test::writeFileText(path, R"({"generatorId": "tree", "parameters": 4, "revision": 2.9})");
    const ProceduralPresetDefinition preset =
        ProceduralAssetSerializer::loadPreset(path, ProjectFolder((path).parent_path()));
    EXPECT_EQ(preset.id, "tree:oak");
    // A fractional revision is cut off, not rounded: 2.9 reads as 2.
    EXPECT_EQ(preset.revision, 2);
    EXPECT_EQ(preset.parameters, json::object());
    EXPECT_EQ(preset.format, 1);

    // Loading a preset directly throws when the file is absent; only loading an asset turns that
    // into the presetMissing flag.
    EXPECT_EQ(errorOf([&] {
                  ProceduralAssetSerializer::loadPreset(dir / "none.kavro-preset.json",
                                                        ProjectFolder((dir / "none.kavro-preset.json").parent_path()));
              }),
              "Procedural preset cannot be opened: " + (dir / "none.kavro-preset.json").string());
}

TEST(ProceduralAssetSerializer, SavedPresetsCarryFormatOneAndLoadBack)
{
    test::TempDir dir;
    const auto path = dir / "oak.kavro-preset.json";
    ProceduralPresetDefinition preset = oakPreset();
    // The saver writes its own format number and ignores the one in the definition, so the 9 must
    // not reach the file.
    preset.format = 9;
    preset.seed = 77;
    ProceduralAssetSerializer::savePreset(preset, path);
    const json saved = readJsonFile(path);
    EXPECT_EQ(saved["format"], 1);
    // Pins the number of top-level keys, so a field added to or dropped from the preset format has
    // to be matched here.
    EXPECT_EQ(saved.size(), 8u);
    const ProceduralPresetDefinition loaded =
        ProceduralAssetSerializer::loadPreset(path, ProjectFolder((path).parent_path()));
    EXPECT_EQ(loaded.id, "tree:oak");
    EXPECT_EQ(loaded.seed, 77u);
    EXPECT_EQ(loaded.revision, 3);
    EXPECT_EQ(loaded.displayName, "Oak");
    EXPECT_EQ(loaded.parameters, oakPreset().parameters);
}

// Tests the helpers directly with the rules that the asset tests depend on: objects merge key by
// key, and other values are replaced whole.
TEST(JsonObjectMerge, MergesObjectsAndReplacesEverythingElse)
{
    const json base = {{"a", 1}, {"o", {{"x", 1}, {"y", 2}}}, {"list", {1, 2, 3}}};
    // Here "y" becomes 5 while "x" stays, and the list turns into {9}. A null in the overlay is
    // stored as a value; it does not delete the key as it would in a JSON merge patch.
    EXPECT_EQ(mergeJsonObjects(base, json({{"o", {{"y", 5}}}, {"list", {9}}, {"n", nullptr}})),
              json({{"a", 1}, {"o", {{"x", 1}, {"y", 5}}}, {"list", {9}}, {"n", nullptr}}));
    // When either side is not an object there is nothing to merge, and the overlay wins.
    EXPECT_EQ(mergeJsonObjects(base, json(3)), json(3));
    EXPECT_EQ(mergeJsonObjects(json(3), json({{"a", 1}})), json({{"a", 1}}));
    // Equal values give an empty object, meaning no difference, even when they are not objects.
    // Unequal lists give the whole target.
    EXPECT_EQ(diffJsonObjects(json(1), json(1.0)), json::object());
    EXPECT_EQ(diffJsonObjects(json({1, 2}), json({1, 3})), json({1, 3}));
    EXPECT_EQ(jsonObjectOrEmpty(json({1, 2})), json::object());
    // The diff of a target against its base merges back into the target.
    const json target = {{"a", 2}, {"o", {{"x", 1}, {"y", 2}, {"z", 3}}}, {"list", {1, 2}}};
    // The difference is {"a": 2, "o": {"z": 3}, "list": {1, 2}}. The round trip works because the
    // target keeps each key of the base; a removed key would come back.
    EXPECT_EQ(mergeJsonObjects(base, diffJsonObjects(base, target)), target);
}

} // namespace
} // namespace kavro_engine
