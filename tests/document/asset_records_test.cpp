// Asset records: kind keys and aliases, required keys, stored source paths and the conditional keys.

#include "document/asset_records.hpp"
#include "document/json_document.hpp"
#include "document/utf8_path.hpp"
#include "support/record_json.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using nlohmann::json;
using test::readFailure;
using test::readRecord;
using test::writeRecord;

// Several keys fold onto one kind: "png", "jpg" and "jpeg" all read as Raster, and "glb" reads as
// Gltf. A key that the lookup does not know gives Unknown and no error.
TEST(AssetKind, ReadsKeysAndAliases)
{
    struct Case {
        const char* key;
        AssetKind kind;
    };
    // The last five rows hold the lookup to an exact match. Another case, a trailing space, the
    // empty key and a made-up word all give Unknown, so trimming or case folding in the lookup
    // would break them.
    const Case cases[] = {
        {"unknown", AssetKind::Unknown},
        {"obj", AssetKind::Obj},
        {"gltf", AssetKind::Gltf},
        {"glb", AssetKind::Gltf},
        {"svg", AssetKind::Svg},
        {"raster", AssetKind::Raster},
        {"png", AssetKind::Raster},
        {"jpg", AssetKind::Raster},
        {"jpeg", AssetKind::Raster},
        {"wav", AssetKind::Wav},
        {"mp3", AssetKind::Mp3},
        {"procedural", AssetKind::Procedural},
        {"kavro-proc", AssetKind::Procedural},
        {"depth_sequence", AssetKind::DepthSequence},
        {"kavro-depth-sequence", AssetKind::DepthSequence},
        {"PNG", AssetKind::Unknown},
        {"Obj", AssetKind::Unknown},
        {"png ", AssetKind::Unknown},
        {"", AssetKind::Unknown},
        {"no-such-kind", AssetKind::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assetKindFromName(c.key), c.kind) << c.key;
}

// The reverse direction has one written key for each kind, so it does not undo an alias: "glb"
// reads as Gltf, and Gltf is named "gltf".
TEST(AssetKind, NamesEveryKindByItsWrittenKey)
{
    struct Case {
        AssetKind kind;
        const char* key;
    };
    // The casts to 9 and -1 must answer "unknown" like the named Unknown, so a lookup by index
    // would need a check at both ends.
    const Case cases[] = {
        {AssetKind::Unknown, "unknown"},
        {AssetKind::Obj, "obj"},
        {AssetKind::Gltf, "gltf"},
        {AssetKind::Svg, "svg"},
        {AssetKind::Raster, "raster"},
        {AssetKind::Wav, "wav"},
        {AssetKind::Mp3, "mp3"},
        {AssetKind::Procedural, "procedural"},
        {AssetKind::DepthSequence, "depth_sequence"},
        {static_cast<AssetKind>(9), "unknown"},
        {static_cast<AssetKind>(-1), "unknown"},
    };
    // The label prints the kind as a number, because its name is the very thing under test.
    for (const Case& c : cases)
        EXPECT_EQ(assetKindName(c.kind), c.key) << static_cast<int>(c.kind);
}

// Only id, name and source have to be present; the other keys fall back to defaults. An alias is
// accepted on reading but does not survive a write.
TEST(AssetRecord, ReadsWithDefaultsAndWritesTheCanonicalKey)
{
    // The source here is present but empty, which is accepted as an empty path. Leaving the key
    // out is a different case and fails, as the next test shows.
    const AssetRecord untyped = readRecord<AssetRecord>(R"({"id": "asset-a", "name": "A", "source": ""})");
    EXPECT_EQ(untyped.type, AssetKind::Unknown);
    EXPECT_TRUE(untyped.enabled);
    EXPECT_TRUE(untyped.generatorId.empty());
    EXPECT_TRUE(untyped.source.empty());
    EXPECT_EQ(untyped.pencilCalibration, PencilCalibration{});

    // The spelling in the file is lost once the record is read: "png" becomes Raster, and Raster
    // is written as "raster".
    const AssetRecord png = readRecord<AssetRecord>(R"({"id": "a", "name": "A", "type": "png", "source": "a.png"})");
    EXPECT_EQ(png.type, AssetKind::Raster);
    EXPECT_EQ(writeRecord(png)["type"], "raster");

    const AssetRecord proc =
        readRecord<AssetRecord>(R"({"id": "a", "name": "A", "type": "kavro-proc", "source": "a"})");
    EXPECT_EQ(writeRecord(proc)["type"], "procedural");
}

// Messages are compared whole, so the JSON library's exception number and wording both count. An
// update of the library that rewords them shows up here.
TEST(AssetRecord, WrongShapesAndMissingKeysFailWithTheLibraryMessage)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Each record row breaks one thing in an otherwise sound record. A null counts as a wrong type
    // and not as an absent key: "generatorId" may be left out, yet null for it fails with error
    // 302. The two-number position fails with the vector reader's own words, which carry no
    // library prefix, and the outer readers must pass them on unchanged. The last row is no object
    // at all, so the first lookup by key fails.
    const Case cases[] = {
        {R"({"name": "A", "source": "a"})", "[json.exception.out_of_range.403] key 'id' not found"},
        {R"({"id": "a", "source": "a"})", "[json.exception.out_of_range.403] key 'name' not found"},
        {R"({"id": "a", "name": "A"})", "[json.exception.out_of_range.403] key 'source' not found"},
        {R"({"id": "a", "name": "A", "source": null})",
         "[json.exception.type_error.302] type must be string, but is null"},
        {R"({"id": "a", "name": "A", "source": 3})",
         "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"id": "a", "name": "A", "source": "a", "type": 4})",
         "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"id": "a", "name": "A", "source": "a", "enabled": "yes"})",
         "[json.exception.type_error.302] type must be boolean, but is string"},
        {R"({"id": "a", "name": "A", "source": "a", "generatorId": null})",
         "[json.exception.type_error.302] type must be string, but is null"},
        {R"({"id": "a", "name": "A", "source": "a", "pencilCalibration": {"tip": {"position": [0, 1]}}})",
         "Vec3 must be an array of 3 numbers"},
        {R"("asset-a")", "[json.exception.type_error.304] cannot use at() with string"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readFailure<AssetRecord>(c.text), c.message) << c.text;
}

// Only the written text is checked for slashes, so the conversion may happen on reading or on
// writing.
TEST(AssetRecord, SourceIsStoredWithForwardSlashes)
{
    // The raw literal keeps both backslashes of each pair and the JSON parser makes one of them,
    // so the source arrives as assets\trees\oak.obj. Outside Windows a backslash is an ordinary
    // character in a path, so the library's generic path form would not turn it into a slash
    // there.
    const AssetRecord asset =
        readRecord<AssetRecord>(R"({"id": "a", "name": "A", "source": "assets\\trees\\oak.obj"})");
    EXPECT_EQ(writeRecord(asset)["source"], "assets/trees/oak.obj");

    // This source is built from path parts instead of JSON text. The folder name with its umlaut
    // has to come out as the same UTF-8 text, and reading the written record back must give an
    // equal path.
    AssetRecord made;
    made.source = std::filesystem::path("assets") / pathFromUtf8("m\u00fcnze") / "coin.obj";
    EXPECT_EQ(writeRecord(made)["source"], "assets/m\u00fcnze/coin.obj");
    EXPECT_EQ(readRecord<AssetRecord>(writeRecord(made).dump()).source, made.source);
}

// An empty generator id leaves the key out altogether; it is not written as an empty string, so a
// reader falls back to the empty default.
TEST(AssetRecord, GeneratorIdIsWrittenOnlyWhenSet)
{
    AssetRecord asset;
    asset.id = "asset-a";
    EXPECT_FALSE(writeRecord(asset).contains("generatorId"));
    asset.type = AssetKind::Procedural;
    asset.generatorId = "tree";
    EXPECT_EQ(writeRecord(asset)["generatorId"], "tree");
}

// Any one of three flags is enough to keep the calibration: its own enabled flag, a point's
// positionValid or a point's surface.valid. Each is set alone on a fresh copy of the plain record,
// so no flag can hide that another is ignored.
TEST(AssetRecord, PencilCalibrationIsWrittenOnlyWhenItHoldsSomething)
{
    AssetRecord asset;
    EXPECT_FALSE(writeRecord(asset).contains("pencilCalibration"));

    AssetRecord enabled = asset;
    enabled.pencilCalibration.enabled = true;
    EXPECT_TRUE(writeRecord(enabled).contains("pencilCalibration"));

    AssetRecord fixedPoint = asset;
    fixedPoint.pencilCalibration.back.positionValid = true;
    EXPECT_TRUE(writeRecord(fixedPoint).contains("pencilCalibration"));

    AssetRecord surfacePoint = asset;
    surfacePoint.pencilCalibration.up.surface.valid = true;
    // The key alone would not prove that the surface point was stored, so the record is also read
    // back and compared whole.
    const json written = writeRecord(surfacePoint);
    ASSERT_TRUE(written.contains("pencilCalibration"));
    EXPECT_EQ(readRecord<AssetRecord>(written.dump()), surfacePoint);

    // A stored calibration that holds nothing disappears at the next save.
    const AssetRecord read = readRecord<AssetRecord>(
        R"({"id": "a", "name": "A", "source": "a", "pencilCalibration": {"up": {"triangle": 3}}})");
    // The triangle number 3 was read, but no valid flag came with it, so it does not count as
    // content and is dropped.
    EXPECT_FALSE(writeRecord(read).contains("pencilCalibration"));
}

// The fields are set away from their defaults, enabled to false for instance, so a key lost on the
// way would show as a difference and not be covered up by a default.
TEST(AssetRecord, WritesEveryKeyAndReadsBackTheSameRecord)
{
    AssetRecord asset;
    asset.id = "asset-oak";
    asset.name = "Oak";
    asset.type = AssetKind::Procedural;
    asset.generatorId = "tree";
    asset.source = "assets/oak.kavro-proc.json";
    asset.enabled = false;
    asset.pencilCalibration.enabled = true;
    asset.pencilCalibration.tip.position = {0.0f, 0.0f, 1.0f};
    asset.pencilCalibration.tip.positionValid = true;
    const json written = writeRecord(asset);
    // The seven are id, name, type, generatorId, source, enabled and pencilCalibration. A new key
    // that this record causes to be written has to raise the count.
    EXPECT_EQ(written.size(), 7u);
    EXPECT_EQ(readRecord<AssetRecord>(written.dump()), asset);
}

TEST(AssetRecord, TextThatIsNotUtf8IsNeverStored)
{
    // The parser refuses such text in a file, so the writer must refuse to produce it.
    AssetRecord asset;
    // The JSON library takes any bytes into a string value and checks them when the value is
    // turned into text, so writeJsonDocument has to be part of the expression that throws.
    asset.id = "asset-a";
    // The byte 0xff cannot occur anywhere in UTF-8.
    asset.name = "bad \xff name";
    EXPECT_THROW(writeJsonDocument(writeRecord(asset)), nlohmann::json::type_error);

    AssetRecord badPath;
    badPath.id = "asset-b";
    // 0xc3 opens a two-byte character, but 0x28 is a plain "(" and cannot continue it. This bad
    // text reaches the writer through a path instead of a string field.
    badPath.source = std::filesystem::path("assets/\xc3\x28.obj");
    EXPECT_THROW(writeJsonDocument(writeRecord(badPath)), nlohmann::json::type_error);

    // An ordinary literal with escaped quotes is needed here, since a raw one would keep \xff as
    // four characters instead of one byte.
    const std::string fileText = "{\"id\": \"a\xff\", \"name\": \"A\", \"source\": \"a\"}";
    // The parser throws before get_to runs, so the asset is not touched.
    EXPECT_THROW(json::parse(fileText).get_to(asset), json::parse_error);
}

} // namespace
} // namespace kavro_engine
