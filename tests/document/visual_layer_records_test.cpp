// Visual layers: reader defaults against record defaults, the read repairs, the conditional depth-contour key, wrong
// shapes and a full round trip.

#include "document/visual_layer_records.hpp"

#include "support/record_round_trip.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro_engine {
namespace {

using nlohmann::json;
using test::messageEndsWith;
using test::readFailure;
using test::readRecord;
using test::throughDocument;
using test::writtenKeys;

// Two sets of defaults meet here: a record built in code has an empty name, while the reader fills
// in "Visual Layer" when the key is absent. Setting only expected.name before the comparison shows
// that the name is the one field where they differ.
TEST(SceneVisualLayer, EmptyObjectReadsAsANamedDepthContourLayer)
{
    EXPECT_EQ(SceneVisualLayer().name, "");
    const SceneVisualLayer layer = readRecord<SceneVisualLayer>("{}");
    SceneVisualLayer expected;
    expected.name = "Visual Layer";
    EXPECT_EQ(layer, expected);
    // The literal values are needed because a changed record default would move both sides of the
    // comparison above and go unnoticed there.
    EXPECT_EQ(layer.type, VisualLayerType::DepthContour);
    EXPECT_EQ(layer.duration, 5.0f);
    EXPECT_TRUE(layer.loop);
    EXPECT_EQ(layer.hole.seed, 1u);
    EXPECT_EQ(layer.depthContour.fiberColorA, (Color4{0.08f, 0.72f, 1.0f, 1.0f}));
}

TEST(SceneVisualLayer, ReadingRepairsTheTimeWindowAndPalette)
{
    struct Case {
        const char* text;
        float duration;
        float inPoint;
        float speed;
        int palette;
    };
    // Duration and speed have a floor of 0.001, inPoint a floor of 0, and palettePreset is held to
    // 0 through 3, so 7 reads as 3 and -1 as 0. A fraction is cut off, not rounded: 2.9 gives 2.
    // Fields a row leaves out expect their defaults 5, 0, 1 and 0.
    const Case cases[] = {
        {R"({"duration": 0})", 0.001f, 0.0f, 1.0f, 0},
        {R"({"duration": -3, "speed": -2, "inPoint": -1})", 0.001f, 0.0f, 0.001f, 0},
        {R"({"duration": 2.5, "speed": 0.5, "inPoint": 1.25})", 2.5f, 1.25f, 0.5f, 0},
        {R"({"depthContour": {"palettePreset": 7}})", 5.0f, 0.0f, 1.0f, 3},
        {R"({"depthContour": {"palettePreset": -1}})", 5.0f, 0.0f, 1.0f, 0},
        {R"({"depthContour": {"palettePreset": 2.9}})", 5.0f, 0.0f, 1.0f, 2},
    };
    for (const Case& c : cases) {
        const SceneVisualLayer layer = readRecord<SceneVisualLayer>(c.text);
        EXPECT_EQ(layer.duration, c.duration) << c.text;
        EXPECT_EQ(layer.inPoint, c.inPoint) << c.text;
        EXPECT_EQ(layer.speed, c.speed) << c.text;
        EXPECT_EQ(layer.depthContour.palettePreset, c.palette) << c.text;
        // A depthContour object holding only palettePreset must leave its sibling settings at
        // their defaults.
        EXPECT_EQ(layer.depthContour.fiberColorB, DepthContourSettings().fiberColorB) << c.text;
    }
    // Start is not repaired, nor are the hole's numbers.
    const SceneVisualLayer layer = readRecord<SceneVisualLayer>(R"({"start": -2, "hole": {"width": -1}})");
    EXPECT_EQ(layer.start, -2.0f);
    EXPECT_EQ(layer.hole.width, -1.0f);
}

TEST(SceneVisualLayer, DepthContourIsWrittenOnlyForDepthContourLayers)
{
    SceneVisualLayer layer;
    // A default layer is a depth-contour layer, so its 13 keys include depthContour. The counts
    // change whenever a field is added to the written form.
    EXPECT_EQ(writtenKeys(layer).size(), 13u);
    EXPECT_EQ(writtenKeys(layer.hole).size(), 12u);
    EXPECT_EQ(writtenKeys(layer.depthContour).size(), 17u);
    EXPECT_TRUE(json(layer)["hole"]["seed"].is_number_unsigned());

    // The type spelling "Depth_Contour" does not fail, but it does not give a depth-contour layer
    // either. The settings are still read, so 0.5 is held in memory although the key is left out
    // on writing.
    const SceneVisualLayer other =
        readRecord<SceneVisualLayer>(R"({"type": "Depth_Contour", "depthContour": {"fibers": 0.5}})");
    EXPECT_EQ(other.depthContour.fibers, 0.5f);
    const std::vector<std::string> keys = writtenKeys(other);
    EXPECT_EQ(keys.size(), 12u);
    EXPECT_EQ(json(other).count("depthContour"), 0u);
    // The unwritten settings are lost in a round trip: fibers goes in as 0.5 and comes back as the
    // default.
    EXPECT_EQ(throughDocument(other).depthContour, DepthContourSettings());
}

TEST(SceneVisualLayer, WrongShapesFailWithTheirMessages)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {R"(3)", "cannot use value() with number"},
        {R"({"name": null})", "type must be string, but is null"},
        {R"({"duration": "5"})", "type must be number, but is string"},
        {R"({"loop": 0})", "type must be boolean, but is number"},
        {R"({"transform": {"position": [0, 0, 0], "rotation": [0, 0, 0]}})", "key 'scale' not found"},
        {R"({"hole": "round"})", "cannot use value() with string"},
        {R"({"hole": {"center": [1, 2]}})", "Vec3 must be an array of 3 numbers"},
        {R"({"hole": {"seed": -1}})", "number must not be negative, but is -1"},
        {R"({"hole": {"seed": "7"}})", "type must be number, but is string"},
        {R"({"depthContour": {"fiberColorA": [1, 0, 0]}})", "Color4 must be an array of 4 numbers"},
        {R"({"depthContour": {"starFeatures": "yes"}})", "type must be boolean, but is string"},
        {R"({"depthContour": {"palettePreset": null}})", "type must be number, but is null"},
    };
    for (const Case& c : cases) {
        // Only the end of the message is compared, so text placed before it, such as the JSON
        // library's exception prefix, does not matter.
        const std::string message = readFailure<SceneVisualLayer>(c.text);
        EXPECT_TRUE(messageEndsWith(message, c.expected)) << c.text << " gave \"" << message << "\"";
    }
    // A missing center is accepted and keeps its default, unlike the two-number center above,
    // which fails.
    EXPECT_EQ(readRecord<SceneVisualLayer>(R"({"hole": {"width": 2}})").hole.center, Vec3());
}

TEST(SceneVisualLayer, EveryFieldSurvivesTheDocumentAsRead)
{
    // The type stays at its depth-contour default on purpose: with another type depthContour would
    // not be written and the final comparison would fail.
    SceneVisualLayer layer;
    layer.id = "visual_layer-a";
    layer.name = "Fog über Stadt";
    layer.assetId = "asset-depth";
    layer.enabled = false;
    layer.transform = {{1.0f, -2.0f, 3.0f}, {0.1f, 0.2f, 0.3f}, {2.0f, 2.0f, 0.5f}};
    layer.start = -0.5f;
    // Duration, inPoint, speed and palettePreset must lie within the ranges the reader keeps, or
    // its repairs would change them and break the equality.
    layer.duration = 12.25f;
    layer.inPoint = 3.0f;
    layer.speed = 0.42f;
    layer.loop = false;
    // The values are positional, so reordering the hole's fields shifts them. The seed 4000000000
    // exceeds the signed 32-bit maximum of 2147483647, so it survives only if handled as unsigned.
    layer.hole = {false, {0.5f, -0.25f, 0.75f}, 2.0f, 0.9f, 45.0f, 0.3f, 0.4f, 0.5f, 0.06f, 0.01f, 0.7f, 4000000000u};
    layer.depthContour = {0.1f,
                          0.2f,
                          0.3f,
                          0.4f,
                          0.5f,
                          0.6f,
                          0.7f,
                          0.8f,
                          0.9f,
                          2,
                          {1.0f, 0.78f, 0.12f, 1.0f},
                          {0.46f, 0.16f, 1.0f, 0.5f},
                          7.5f,
                          false,
                          0.11f,
                          0.12f,
                          0.13f};

    EXPECT_EQ(throughDocument(layer), layer);
}

} // namespace
} // namespace kavro_engine
