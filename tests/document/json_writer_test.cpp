// The streaming writer against the library's own dump of the same tree: awkward numbers and texts,
// chunked output, and whole projects (the golden fixture and generated ones) byte for byte.

#include "document/json_document.hpp"
#include "document/json_rules.hpp"
#include "document/json_writer.hpp"
#include "document/project_records.hpp"
#include "support/record_json.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

namespace kavro_engine {
namespace {

using nlohmann::json;

// What every document was written with before the streaming writer: a copy of the tree with its
// non-finite numbers replaced, dumped with a two-space indent, plus the final newline.
std::string libraryDump(json document)
{
    // The tree was taken by value, so the caller's document keeps its NaN and infinities. Without
    // this step the library would dump them as null.
    replaceNonFiniteNumbers(document);
    std::string text = document.dump(2);
    text.push_back('\n');
    return text;
}

// No newline is added here although libraryDump adds one: the writer itself has to end the text
// with it, and finish comes before the text is taken.
std::string streamed(const json& document)
{
    JsonWriter writer;
    writer.value(document);
    writer.finish();
    return writer.takeText();
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Built once, on the first call, and then shared by reference, so the tests must leave it
// unchanged.
const json& awkwardDocument()
{
    static const json document = [] {
        json d = json::object();
        d["emptyObject"] = json::object();
        d["emptyList"] = json::array();
        // Even when indenting, the library writes empty containers as [] and {} with no line break
        // inside, at each level of nesting.
        d["nestedEmpty"] = json::array({json::array(), json::object(), json::array({json::object()})});
        // Covers a negative zero, the smallest positive double and a widened float: 0.1f as a
        // double is 0.10000000149011612, not 0.1, and must be written with those digits.
        d["floats"] = json::array({0.0, -0.0, 0.1, 1.0 / 3.0, 1e16, 1e15, 1e-5, 1e-4, 123456789.0, 5e-324,
                                   static_cast<double>(std::numeric_limits<float>::max()), static_cast<double>(0.1f),
                                   -2.5, std::nan(""), kInfinity, -kInfinity});
        d["integers"] = json::array({0, -1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()});
        // The largest uint64_t does not fit in int64_t, so a writer that sent each integer through
        // the signed type would print -1.
        d["unsigned"] = json::array({std::numeric_limits<uint64_t>::max(), uint64_t{4294967295u}});
        // The text with a zero byte is given its length, 3 + 1 + 4 = 8, because a plain literal
        // would be cut at the zero.
        d["texts"] =
            json::array({"", "plain", "quote \" and backslash \\", "tab\tnewline\nreturn\rfeed\f\bbell\a",
                         std::string("nul\0byte", 8), "\x1f\x7f", "caf\xc3\xa9 \xe2\x9c\x8f \xf0\x9f\x8c\xb3"});
        d["literals"] = json::array({true, false, nullptr});
        d["a key with \"quotes\""] = 1;
        d["Zeta"] = "upper case sorts first";
        // The members are given as b, a and d, c, but the library's object keeps its keys sorted,
        // so a comes out before b and c before d.
        d["zeta"] = json::object({{"b", 1}, {"a", json::object({{"d", json::array({1, 2})}, {"c", 2.5}})}});
        return d;
    }();
    return document;
}

TEST(JsonWriter, WritesTheLibrarysBytesForAwkwardValues)
{
    EXPECT_EQ(streamed(awkwardDocument()), libraryDump(awkwardDocument()));
    EXPECT_EQ(writeJsonDocument(awkwardDocument()), libraryDump(awkwardDocument()));
    // A root that is a scalar or an empty container must come out right as well, with no member or
    // element around it.
    for (const json& scalar : {json(1.5), json("x"), json::array(), json::object(), json(nullptr)})
        EXPECT_EQ(streamed(scalar), libraryDump(scalar)) << scalar.dump();
}

// NaN and the infinities have no JSON form: they are written as 0 and the largest float with its
// sign, which a float field and a double read back whole; huge finite doubles stay as they are.
TEST(JsonWriter, NonFiniteNumbersAreWrittenAsNumbersThatReadBack)
{
    const double largestFloat = std::numeric_limits<float>::max();
    const double hugest = std::numeric_limits<double>::max();
    const json written = json::array({std::nan(""), kInfinity, -kInfinity, 1e300, hugest, -hugest});
    const json read = json::parse(streamed(written));
    // The library compares numbers by value, so a zero written as 0 or as 0.0 passes alike.
    EXPECT_EQ(read, json::array({0.0, largestFloat, -largestFloat, 1e300, hugest, -hugest}));
    // Read into float fields, as the records read them.
    const std::vector<float> expected = {0.0f, FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Starts at 1, which no expected value equals, so a read that left the field untouched
        // would fail. The finite 1e300 is too large for a float and must come back as FLT_MAX
        // rather than infinity.
        float field = 1.0f;
        readNumber(read[i], field);
        EXPECT_EQ(field, expected[i]) << read[i].dump();
    }
    // A record's float fields take the same way.
    Vec3 vector{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::nanf("")};
    EXPECT_EQ(json::parse(writeJsonText(vector)), json::array({largestFloat, -largestFloat, 0.0}));
}

TEST(JsonWriter, SinkReceivesTheSameBytesInPieces)
{
    std::string collected;
    int pieces = 0;
    // The small threshold of 16 makes the document leave in many pieces, which only together must
    // equal the library's text.
    JsonWriter writer(
        [&](std::string_view piece) {
            collected.append(piece);
            ++pieces;
        },
        16);
    writer.value(awkwardDocument());
    // The last piece may be shorter than the threshold; finish has to hand it on before the
    // collected text is compared.
    writer.finish();
    EXPECT_EQ(collected, libraryDump(awkwardDocument()));
    EXPECT_GT(pieces, 10);
    // With a sink, the writer keeps no text of its own once it has finished.
    EXPECT_TRUE(writer.text().empty());
}

TEST(JsonWriter, FlatListIsHandedOnBeforeItCloses)
{
    constexpr std::size_t kThreshold = 256;
    std::size_t largestPiece = 0;
    std::size_t piecesBeforeClose = 0;
    bool closed = false;
    JsonWriter writer(
        [&](std::string_view piece) {
            largestPiece = std::max(largestPiece, piece.size());
            if (!closed) ++piecesBeforeClose;
        },
        kThreshold);
    writer.beginArray();
    for (int i = 0; i < 20000; ++i)
        writer.number(0.1 * i);
    // Set before endArray, so only pieces handed on while the list was still open are counted. A
    // writer that held the whole list until its end would count none.
    closed = true;
    writer.endArray();
    writer.finish();
    // An entry takes about 7 bytes or more (comma, newline, two spaces, a number such as 0.1), so
    // 20000 entries come to some 140000 bytes. Even in pieces of 320 bytes that makes over 400,
    // well above the bound.
    EXPECT_GT(piecesBeforeClose, 100u);
    // One value past the threshold at most: a number and its separator and indent.
    EXPECT_LT(largestPiece, kThreshold + 64);
}

// Gives the error's text, or an empty string when the writing succeeds. Only type_error is caught,
// so another kind of exception ends the test as a failure.
std::string failureOf(const json& document, bool stream)
{
    try {
        (void)(stream ? streamed(document) : libraryDump(document));
    } catch (const json::type_error& error) {
        return error.what();
    }
    return {};
}

TEST(JsonWriter, InvalidUtf8FailsWithTheLibrarysError)
{
    // The byte ff occurs nowhere in UTF-8, c3 opens a two-byte character whose second byte is
    // absent, and ed a0 80 would encode a surrogate, which UTF-8 forbids.
    const char* const texts[] = {"bad \xff byte", "cut \xc3", "\xed\xa0\x80 surrogate"};
    for (const char* text : texts) {
        const json asValue = json::array({"fine", text});
        // The same text is tried as a key too, since keys must be checked as strictly as values.
        json asKey = json::object();
        asKey[text] = 1;
        for (const json& document : {asValue, asKey}) {
            const std::string expected = failureOf(document, false);
            // Without this check the comparison below would also pass if neither writer failed, as
            // both texts would be empty.
            ASSERT_FALSE(expected.empty()) << text;
            EXPECT_EQ(failureOf(document, true), expected) << text;
        }
    }
}

// --- Projects ---

std::string streamedProject(const Project& project)
{
    return writeJsonText(project);
}

Project fixtureProject()
{
    Project project;
    json::parse(test::readFileText(test::documentTestData("fixture_project.golden.json"))).get_to(project);
    return project;
}

// Numbers and texts drawn from the awkward ones, so that every record's fields meet them.
struct AwkwardValues {
    // Every value is drawn from this one generator, so adding, removing or reordering a draw
    // changes all the values that follow for the same seed.
    std::mt19937 random;

    float number()
    {
        static const float values[] = {0.0f,
                                       -0.0f,
                                       0.1f,
                                       1.0f / 3.0f,
                                       1e16f,
                                       1e-7f,
                                       -12345.678f,
                                       3.4028235e38f,
                                       1.4e-45f,
                                       std::nanf(""),
                                       std::numeric_limits<float>::infinity()};
        std::uniform_int_distribution<std::size_t> pick(0, std::size(values) - 1);
        // About one draw in three gives an ordinary number between -1000 and 1000; the others take
        // an entry of the table. The standard leaves the distributions' algorithms open, so one
        // seed may give other values with another standard library.
        if (random() % 3 == 0) return std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(random);
        return values[pick(random)];
    }
    // Widened to 64 bits before the subtraction, so small draws turn negative instead of wrapping:
    // a draw of 0 gives -2147483648, and the largest draw gives 2147483647.
    int64_t tick() { return static_cast<int64_t>(random()) - (int64_t{1} << 31); }
    std::string text()
    {
        static const char* const values[] = {"",
                                             "Name",
                                             "quote\"s",
                                             "back\\slash",
                                             "line\nbreak",
                                             "\x01\x1f",
                                             "caf\xc3\xa9",
                                             "\xf0\x9f\x8c\xb3 tree",
                                             "a/b\\c.png"};
        return values[random() % std::size(values)];
    }
    // A braced list is evaluated from left to right, so x, y and z take their draws in a fixed
    // order.
    void vec(Vec3& v) { v = {number(), number(), number()}; }
    void transform(Transform& t)
    {
        vec(t.position);
        vec(t.rotation);
        vec(t.scale);
    }
};

Project generatedProject(unsigned seed)
{
    Project project = fixtureProject();
    AwkwardValues values{std::mt19937(seed)};
    project.name = values.text();
    // A copy, because the loop below appends to project.scenes: walking that vector itself would
    // leave its iterators invalid once it grew.
    const std::vector<Scene> originals = project.scenes;
    for (int copy = 0; copy < 3; ++copy)
        for (Scene scene : originals) {
            // The three copies of a scene end in -0, -1 and -2, which tells them apart from each
            // other and from the original. The ids inside the scene are repeated as they are.
            scene.id += "-" + std::to_string(copy);
            project.scenes.push_back(std::move(scene));
        }
    for (Scene& scene : project.scenes) {
        scene.name = values.text();
        scene.duration = values.number();
        // Only one of the two transforms is filled for a scene: the background's when the camera's
        // x is exactly 0, otherwise the hand's.
        values.transform(scene.content.camera.position.x == 0 ? scene.content.background.transform
                                                              : scene.content.hand.transform);
        for (SceneVisualLayer& layer : scene.visualLayers) {
            layer.name = values.text();
            layer.speed = values.number();
            values.transform(layer.transform);
            layer.hole.seed = static_cast<uint32_t>(values.random());
        }
        for (SceneObject& object : scene.objects) {
            object.name = values.text();
            values.transform(object.transform);
            object.draw.opacity = values.number();
            object.draw.textFillColor = {values.number(), values.number(), values.number(), values.number()};
            // Added straight to the list, past the override helpers, so it may hold an empty text
            // or one that is no setting's key. The writer must still put it out as it stands.
            object.drawOverrides.push_back(values.text());
            for (EffectSettings& effect : object.effects)
                effect.amount = values.number();
        }
        for (TimelineTrack& track : scene.tracks)
            for (Keyframe& key : track.keyframes) {
                key.timeTick = values.tick();
                key.value = {values.number(), values.number(), values.number(), values.number()};
                key.outTangent[1] = values.number();
            }
    }
    for (AssetRecord& asset : project.assets)
        asset.name = values.text();
    for (Marker& marker : project.markers) {
        marker.timeTick = values.tick();
        marker.name = values.text();
    }
    return project;
}

TEST(JsonWriter, ProjectsWriteTheLibrarysBytes)
{
    const Project fixture = fixtureProject();
    // Reading the fixture into records and writing them back must give the file's exact bytes, so
    // a member that was lost, added or formatted differently shows up here.
    EXPECT_EQ(streamedProject(fixture), test::readFileText(test::documentTestData("fixture_project.golden.json")));
    EXPECT_EQ(streamedProject(Project{}), test::readFileText(test::documentTestData("default_project.golden.json")));
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const Project project = generatedProject(seed);
        // The left side goes from the records straight to text; the right side first builds a tree
        // from them and lets the library dump it. The seed in the message lets a failing project
        // be generated again.
        EXPECT_EQ(streamedProject(project), libraryDump(json(project))) << "seed " << seed;
    }
}

TEST(JsonWriter, RecordsStreamTheirTreeForm)
{
    // The same member lists drive both forms; a record's tree and its stream agree.
    const Project project = generatedProject(99);
    // Taking the front needs at least one scene, which has to come from the fixture, as
    // generatedProject only copies scenes already there.
    const Scene& scene = project.scenes.front();
    EXPECT_EQ(writeJsonText(scene), libraryDump(json(scene)));
    EXPECT_EQ(writeJsonText(scene.content), libraryDump(json(scene.content)));
    EXPECT_EQ(writeJsonText(project.settings), libraryDump(json(project.settings)));
}

} // namespace
} // namespace kavro_engine
