// The project's top level: the fixture project and the default project against their golden files,
// required keys, the optional soundtrack, enumeration keys, sequence entries and markers.

#include "document/json_document.hpp"
#include "document/project_records.hpp"
#include "support/record_json.hpp"
#include "support/record_round_trip.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using nlohmann::json;
using test::documentTestData;
using test::readFailure;
using test::readFileText;
using test::readRecord;
using test::writeRecord;
using test::writtenKeys;

// Goes through the JSON reader alone, with no normalisation or validation, so legacy modes and odd
// values stay visible to the tests. Malformed text or a wrong shape throws the library's
// exception.
Project loadProjectText(const std::string& text)
{
    Project project;
    json::parse(text).get_to(project);
    return project;
}

// Produces the complete document text, so comparisons with the golden files also cover layout and
// key order. Text that is not valid UTF-8 makes it throw.
std::string saveProjectText(const Project& project)
{
    return writeJsonDocument(json(project));
}

// The reader demands these three settings and has defaults for the rest. This is a fragment
// without the outer braces, so a test can append further top-level keys before closing the object.
constexpr const char* kMinimalSettings = R"("settings": {"fps": 60, "width": 1280, "height": 720})";

TEST(Project, FixtureLoadsAndWritesTheGoldenDocument)
{
    const Project project = loadProjectText(readFileText(documentTestData("fixture_project.kavro.json")));
    const std::string golden = readFileText(documentTestData("fixture_project.golden.json"));
    // Any change to a written key, default or number format shows up here and needs a new golden
    // file.
    EXPECT_EQ(saveProjectText(project), golden);

    // The golden document is a fixed point: it writes itself again, and its records survive another
    // save and load. (The fixture's own records differ from it only where the file held a legacy
    // sequence entry or settings that a layer of another type does not keep.)
    const Project reloaded = loadProjectText(golden);
    EXPECT_EQ(saveProjectText(reloaded), golden);
    EXPECT_TRUE(loadProjectText(saveProjectText(reloaded)) == reloaded);
    // One reason is the second sequence entry: it is read as Legacy but written as auto, so the
    // reloaded record differs.
    EXPECT_FALSE(reloaded == project);
}

TEST(Project, FixtureReadsLegacyKeysAliasesAndRepairs)
{
    const Project project = loadProjectText(readFileText(documentTestData("fixture_project.kavro.json")));
    // The size checks stop the test before the fixed indexes below could run past the end of a
    // list.
    ASSERT_EQ(project.assets.size(), 16u);
    EXPECT_EQ(project.assets[1].type, AssetKind::Gltf);
    EXPECT_EQ(project.assets[10].type, AssetKind::Procedural);
    EXPECT_EQ(project.assets[12].type, AssetKind::DepthSequence);
    // A type the reader does not know gives Unknown instead of failing the load.
    EXPECT_EQ(project.assets[14].type, AssetKind::Unknown);
    ASSERT_EQ(project.scenes.size(), 3u);
    EXPECT_EQ(project.scenes[1].content.hand.pencilAutoAimMode, PencilAutoAimMode::FromCameraCorner);
    ASSERT_EQ(project.sequence.size(), 3u);
    EXPECT_EQ(project.sequence[0].durationMode, SequenceDurationMode::Custom);
    // The reader keeps the Legacy mode as a mark for normalisation, which needs the scene's length
    // to choose between Auto and Custom.
    EXPECT_EQ(project.sequence[1].durationMode, SequenceDurationMode::Legacy);
    EXPECT_EQ(project.sequence[2].durationMode, SequenceDurationMode::Auto);
    EXPECT_EQ(project.sequence[2].inTick, 600);
    EXPECT_EQ(project.settings.height, 1080);
    EXPECT_EQ(project.settings.msaa, MsaaMode::X8);
    ASSERT_TRUE(project.audio.has_value());
    EXPECT_EQ(project.audio->volume, 0.5f);
    EXPECT_TRUE(project.audio->enabled);
}

TEST(Project, DefaultProjectWritesTheGoldenDocumentWithoutAudio)
{
    const std::string text = saveProjectText(Project{});
    EXPECT_EQ(text, readFileText(documentTestData("default_project.golden.json")));

    // A project without a soundtrack leaves the key out entirely; it does not write null.
    EXPECT_FALSE(json(Project{}).contains("audio"));
    // The library keeps object keys sorted by name, so a new field has to be added to this list at
    // its alphabetical place.
    const std::vector<std::string> expectedKeys{"assets", "format",        "markers",  "name",    "projectId",
                                                "scenes", "schemaVersion", "sequence", "settings"};
    EXPECT_EQ(writtenKeys(Project{}), expectedKeys);
    const std::vector<std::string> expectedSettingsKeys{
        "fps", "height", "msaa", "pencilStyleProfiles", "previewEdges", "progressiveDrawProfiles", "width"};
    EXPECT_EQ(writtenKeys(ProjectSettings{}), expectedSettingsKeys);
}

// These are the values of a record made in code. A file that lacks the same keys can give
// different ones, as the next test shows for format and schemaVersion.
TEST(Project, RecordDefaults)
{
    const Project project;
    EXPECT_EQ(project.format, "kavro-demo");
    EXPECT_EQ(project.schemaVersion, 11);
    EXPECT_EQ(project.name, "Untitled Kavro Demo");
    EXPECT_EQ(project.settings.fps, 60);
    EXPECT_EQ(project.settings.width, 1280);
    EXPECT_EQ(project.settings.height, 720);
    EXPECT_EQ(project.settings.msaa, MsaaMode::None);
    EXPECT_TRUE(project.settings.previewEdges);
    EXPECT_EQ(project.settings.progressiveDrawProfiles, std::vector<ProgressiveDrawProfile>{ProgressiveDrawProfile{}});
    EXPECT_EQ(project.settings.pencilStyleProfiles, std::vector<PencilStyleProfile>{PencilStyleProfile{}});
    EXPECT_FALSE(project.audio.has_value());
}

// A missing format or schemaVersion does not take the record's default, so a file without them
// does not pass as a current one: version 0 is reported by validation. A missing name does fall
// back to the record's default.
TEST(Project, ReaderDefaultsOfTheTopLevel)
{
    const Project project = loadProjectText(std::string("{") + kMinimalSettings + "}");
    EXPECT_EQ(project.format, "");
    EXPECT_EQ(project.schemaVersion, 0);
    EXPECT_EQ(project.projectId, "");
    EXPECT_EQ(project.name, "Untitled Kavro Demo");
    EXPECT_TRUE(project.assets.empty());
    EXPECT_TRUE(project.scenes.empty());
    EXPECT_FALSE(project.audio.has_value());
    // A profile list that is missing from the file gives one default profile.
    ASSERT_EQ(project.settings.progressiveDrawProfiles.size(), 1u);
    EXPECT_EQ(project.settings.progressiveDrawProfiles[0], ProgressiveDrawProfile{});
    ASSERT_EQ(project.settings.pencilStyleProfiles.size(), 1u);
    EXPECT_EQ(project.settings.pencilStyleProfiles[0], PencilStyleProfile{});

    // A list that is present but empty is kept empty by the reader. Refilling it is left to
    // normalisation, so the two cases can be told apart after loading.
    const Project emptyLists = loadProjectText(
        R"({"settings": {"fps": 60, "width": 1280, "height": 720, "progressiveDrawProfiles": [], "pencilStyleProfiles": []}})");
    EXPECT_TRUE(emptyLists.settings.progressiveDrawProfiles.empty());
    EXPECT_TRUE(emptyLists.settings.pencilStyleProfiles.empty());
}

// The reader adds no wording of its own, so the texts below are those of nlohmann::json and must
// be updated if the library changes them.
TEST(Project, WrongShapesAndMissingKeysFailWithTheLibraryMessage)
{
    struct Case {
        std::string text;
        const char* message;
    };
    // A missing required key gives error 403 and a wrong value type 302. Reading a key from
    // something that is not an object gives 304 for a required key and 306 for an optional one. In
    // the msaa row the settings key appears twice; the parser keeps the later value, so the
    // numeric msaa is what gets read.
    const Case cases[] = {
        {R"({"format": "kavro-demo"})", "[json.exception.out_of_range.403] key 'settings' not found"},
        {R"({"settings": {"width": 1280, "height": 720}})", "[json.exception.out_of_range.403] key 'fps' not found"},
        {R"({"settings": {"fps": 60, "height": 720}})", "[json.exception.out_of_range.403] key 'width' not found"},
        {R"({"settings": {"fps": 60, "width": 1280}})", "[json.exception.out_of_range.403] key 'height' not found"},
        {R"({"settings": {"fps": "60", "width": 1280, "height": 720}})",
         "[json.exception.type_error.302] type must be number, but is string"},
        {R"({"settings": null})", "[json.exception.type_error.304] cannot use at() with null"},
        {std::string("{") + kMinimalSettings + R"(, "audio": {}})",
         "[json.exception.out_of_range.403] key 'assetId' not found"},
        {std::string("{") + kMinimalSettings + R"(, "audio": true})",
         "[json.exception.type_error.304] cannot use at() with boolean"},
        {std::string("{") + kMinimalSettings + R"(, "schemaVersion": "11"})",
         "[json.exception.type_error.302] type must be number, but is string"},
        {std::string("{") + kMinimalSettings + R"(, "name": null})",
         "[json.exception.type_error.302] type must be string, but is null"},
        {std::string("{") + kMinimalSettings + R"(, "assets": {}})",
         "[json.exception.type_error.302] type must be array, but is object"},
        {std::string("{") + kMinimalSettings + R"(, "sequence": [{"enabled": true}]})",
         "[json.exception.out_of_range.403] key 'sceneId' not found"},
        {std::string("{") + kMinimalSettings + R"(, "sequence": [{"sceneId": "s", "durationMode": 1}]})",
         "[json.exception.type_error.302] type must be string, but is number"},
        {std::string("{") + kMinimalSettings + R"(, "markers": [{"timeTick": "0"}]})",
         "[json.exception.type_error.302] type must be number, but is string"},
        {std::string("{") + kMinimalSettings + R"(, "settings": {"fps": 60, "width": 1, "height": 1, "msaa": 4}})",
         "[json.exception.type_error.302] type must be string, but is number"},
        {R"(["kavro-demo"])", "[json.exception.type_error.306] cannot use value() with array"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readFailure<Project>(c.text), c.message) << c.text;
}

// Fractions are cut towards zero, so 59.9 gives 59 and -720.7 gives -720, not -721. True counts as
// 1, while a number in quotes fails as shown above. The reader does not check the range, so a
// negative height gets through to validation.
TEST(Project, IntegerFieldsTruncateAndTakeBooleans)
{
    const ProjectSettings settings = readRecord<ProjectSettings>(R"({"fps": 59.9, "width": true, "height": -720.7})");
    EXPECT_EQ(settings.fps, 59);
    EXPECT_EQ(settings.width, 1);
    EXPECT_EQ(settings.height, -720);
}

TEST(Project, SoundtrackIsOptional)
{
    // Null counts as no soundtrack, just like a missing key. Other values must be an object with
    // an assetId.
    EXPECT_FALSE(loadProjectText(std::string("{") + kMinimalSettings + R"(, "audio": null})").audio.has_value());

    Project withAudio = loadProjectText(std::string("{") + kMinimalSettings + R"(, "audio": {"assetId": "asset-a"}})");
    ASSERT_TRUE(withAudio.audio.has_value());
    // With the asset id alone, the soundtrack is enabled and plays at full volume, 1.0.
    EXPECT_EQ(*withAudio.audio, (ProjectAudio{"asset-a", true, 1.0f}));
    EXPECT_EQ(json(withAudio)["audio"], json::parse(R"({"assetId": "asset-a", "enabled": true, "volume": 1.0})"));

    // Reading over a project that had a soundtrack drops it when the file has none.
    json::parse(std::string("{") + kMinimalSettings + "}").get_to(withAudio);
    EXPECT_FALSE(withAudio.audio.has_value());
}

TEST(MsaaMode, KeysAndFallback)
{
    struct Case {
        const char* key;
        MsaaMode mode;
    };
    // Keys must match exactly, including case, so 4X falls back to None just as the unknown 32x
    // does.
    const Case cases[] = {{"none", MsaaMode::None}, {"4x", MsaaMode::X4},    {"8x", MsaaMode::X8},
                          {"16x", MsaaMode::X16},   {"32x", MsaaMode::None}, {"4X", MsaaMode::None},
                          {"", MsaaMode::None}};
    // Every key goes through both the name function and the settings reader, so the two cannot
    // drift apart.
    for (const Case& c : cases) {
        EXPECT_EQ(msaaModeFromName(c.key), c.mode) << c.key;
        const ProjectSettings settings = readRecord<ProjectSettings>(
            std::string(R"({"fps": 60, "width": 1, "height": 1, "msaa": ")") + c.key + "\"}");
        EXPECT_EQ(settings.msaa, c.mode) << c.key;
    }
    EXPECT_EQ(msaaModeName(MsaaMode::X4), "4x");
    EXPECT_EQ(msaaModeName(MsaaMode::X8), "8x");
    EXPECT_EQ(msaaModeName(MsaaMode::X16), "16x");
    // A value outside the enumeration is still written as a key that the reader accepts.
    EXPECT_EQ(msaaModeName(static_cast<MsaaMode>(7)), "none");
    EXPECT_EQ(readRecord<ProjectSettings>(R"({"fps": 60, "width": 1, "height": 1})").msaa, MsaaMode::None);
}

TEST(SequenceEntry, DurationModeKeysLegacyAndFallback)
{
    struct Case {
        const char* text;
        SequenceDurationMode mode;
    };
    // A missing key is what marks a legacy entry. A key that is present with unknown text gives
    // Auto, and that includes the word legacy itself.
    const Case cases[] = {
        {R"({"sceneId": "s"})", SequenceDurationMode::Legacy},
        {R"({"sceneId": "s", "durationMode": "auto"})", SequenceDurationMode::Auto},
        {R"({"sceneId": "s", "durationMode": "custom"})", SequenceDurationMode::Custom},
        {R"({"sceneId": "s", "durationMode": "CUSTOM"})", SequenceDurationMode::Auto},
        {R"({"sceneId": "s", "durationMode": "legacy"})", SequenceDurationMode::Auto},
        {R"({"sceneId": "s", "durationMode": ""})", SequenceDurationMode::Auto},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readRecord<SequenceEntry>(c.text).durationMode, c.mode) << c.text;

    EXPECT_EQ(sequenceDurationModeName(SequenceDurationMode::Auto), "auto");
    EXPECT_EQ(sequenceDurationModeName(SequenceDurationMode::Custom), "custom");
    // Legacy has no key of its own, so saving before normalising loses information. An entry of
    // 9000 ticks over a scene of 6000 would become Custom when normalised, but once saved as auto
    // it is cut to 6000.
    EXPECT_EQ(sequenceDurationModeName(SequenceDurationMode::Legacy), "auto");
    EXPECT_EQ(sequenceDurationModeFromName("custom"), SequenceDurationMode::Custom);
    EXPECT_EQ(sequenceDurationModeFromName("Custom"), SequenceDurationMode::Auto);
}

TEST(SequenceEntry, DefaultsAndRoundTrip)
{
    const SequenceEntry read = readRecord<SequenceEntry>(R"({"sceneId": "scene-a", "durationMode": "auto"})");
    // The fields in order are scene id, enabled, start, in point, duration, speed and mode. The
    // start and duration of -1 ask normalisation to fill them in.
    EXPECT_EQ(read, (SequenceEntry{"scene-a", true, -1, 0, -1, 1.0f, SequenceDurationMode::Auto}));

    // Every field differs from its default, so one that is not written or read back breaks the
    // comparison. The duration is beyond the 32-bit range, which ends at 2147483647, and would
    // come back changed if it passed through a narrower integer.
    const SequenceEntry entry{"scene-b", false, 6000, 120, 9000000000LL, 0.5f, SequenceDurationMode::Custom};
    const json written = writeRecord(entry);
    // One key per field; a new field must raise this count.
    EXPECT_EQ(written.size(), 7u);
    EXPECT_EQ(written["durationTick"], 9000000000LL);
    EXPECT_EQ(readRecord<SequenceEntry>(written.dump()), entry);
}

TEST(Marker, ReaderNameDiffersFromTheRecordDefault)
{
    const Marker made;
    EXPECT_EQ(made.name, "");
    EXPECT_EQ(made.color, "#d7a85d");

    const Marker read = readRecord<Marker>("{}");
    // A file without a name gives Marker, while a marker made in code starts with an empty name.
    // The writer must therefore store an empty name explicitly, or loading would rename the
    // marker.
    EXPECT_EQ(read, (Marker{"", "Marker", 0, "#d7a85d"}));

    const Marker marker{"marker-a", "Drop", 9000, "#ff0000"};
    EXPECT_EQ(writeRecord(marker),
              json::parse(R"({"id": "marker-a", "name": "Drop", "timeTick": 9000, "color": "#ff0000"})"));
    EXPECT_EQ(readRecord<Marker>(writeRecord(marker).dump()), marker);
    // An unnamed marker keeps its empty name through a save and a load.
    EXPECT_EQ(readRecord<Marker>(writeRecord(made).dump()), made);
}

TEST(Project, UnknownKeysAreDroppedAtTheNextSave)
{
    const Project project = loadProjectText(
        R"({"format": "kavro-demo", "extra": 1, "settings": {"fps": 60, "width": 1, "height": 1, "x": 2}})");
    // The records have no place for keys they do not know, so loading and saving a file removes
    // them at the top level and inside settings alike.
    const json written = json(project);
    EXPECT_FALSE(written.contains("extra"));
    EXPECT_FALSE(written["settings"].contains("x"));
}

TEST(Project, SavedTextIsValidUtf8OrTheSaveFails)
{
    Project project;
    // The escapes spell the UTF-8 bytes of an accented e, two bytes, and a pencil sign, three
    // bytes, whatever the encoding of the source file.
    project.name = "Caf\xc3\xa9 \xe2\x9c\x8f";
    const std::string text = saveProjectText(project);
    // The characters are written as they are, not as backslash-u escapes.
    EXPECT_NE(text.find("\"name\": \"Caf\xc3\xa9 \xe2\x9c\x8f\""), std::string::npos);
    EXPECT_EQ(loadProjectText(text).name, project.name);

    project.scenes.emplace_back();
    // The byte C3 opens a two-byte sequence, but the string ends before the second byte.
    project.scenes.back().name = "broken \xc3";
    // One bad string deep inside a scene fails the whole save, so no text is returned. The cast
    // discards a result that the test does not need.
    EXPECT_THROW((void)saveProjectText(project), json::type_error);
}

} // namespace
} // namespace kavro_engine
