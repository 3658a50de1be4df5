// Scenes and objects: required keys, read repairs of draw settings and effects, legacy keys, and
// the keys every record writes.

#include "document/scene_records.hpp"
#include "support/record_json.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using nlohmann::json;
using test::readFailure;
using test::readRecord;
using test::writeRecord;

// Only id and name are required of a scene. The expected record sets just these two, so the
// comparison covers the default of each other field.
TEST(Scene, IdAndNameAloneGiveTheDefaultsAndWriteNineKeys)
{
    const Scene scene = readRecord<Scene>(R"({"id": "scene-a", "name": "A"})");
    Scene expected;
    expected.id = "scene-a";
    expected.name = "A";
    EXPECT_EQ(scene, expected);
    EXPECT_TRUE(scene.enabled);
    EXPECT_EQ(scene.duration, 1.0f);

    const json written = writeRecord(scene);
    // The count catches a new key and the loop catches a renamed one. Defaults are written out, so
    // nine keys appear although just two were read.
    EXPECT_EQ(written.size(), 9u);
    for (const char* key :
         {"id", "name", "timelineColor", "content", "enabled", "duration", "visualLayers", "objects", "tracks"})
        EXPECT_TRUE(written.contains(key)) << key;
    // An empty list is written as [] and not left out.
    EXPECT_EQ(written["visualLayers"], json::array());
    EXPECT_EQ(readRecord<Scene>(written.dump()), scene);
}

// The full text is compared, with the library's exception number, so a reader that switches from
// at() to value() for a key changes the result even if it still fails.
TEST(Scene, WrongShapesAndMissingKeysFailWithTheLibraryMessage)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Vec3 errors come from the project's own reader and so carry no library prefix. The visual
    // layer in that row has no id either, yet the failure reported is its two-number center. The
    // row with [3] fails in at(), because an object's required keys are fetched that way.
    const Case cases[] = {
        {R"({"name": "A"})", "[json.exception.out_of_range.403] key 'id' not found"},
        {R"({"id": "s"})", "[json.exception.out_of_range.403] key 'name' not found"},
        {R"({"id": "s", "name": "A", "duration": null})",
         "[json.exception.type_error.302] type must be number, but is null"},
        {R"({"id": "s", "name": "A", "timelineColor": 5})",
         "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"id": "s", "name": "A", "objects": {}})",
         "[json.exception.type_error.302] type must be array, but is object"},
        {R"({"id": "s", "name": "A", "objects": [3]})", "[json.exception.type_error.304] cannot use at() with number"},
        {R"({"id": "s", "name": "A", "objects": [{"name": "O"}]})",
         "[json.exception.out_of_range.403] key 'id' not found"},
        {R"({"id": "s", "name": "A", "objects": [{"id": "o"}]})",
         "[json.exception.out_of_range.403] key 'name' not found"},
        {R"({"id": "s", "name": "A", "tracks": "none"})",
         "[json.exception.type_error.302] type must be array, but is string"},
        {R"({"id": "s", "name": "A", "visualLayers": [{"hole": {"center": [1, 2]}}]})",
         "Vec3 must be an array of 3 numbers"},
        {R"([])", "[json.exception.type_error.304] cannot use at() with array"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readFailure<Scene>(c.text), c.message) << c.text;
}

// Covers an object's nested records. A failure inside any of the ones tried here fails the read of
// the whole object.
TEST(SceneObject, WrongShapesFailWithTheLibraryMessage)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // A transform that is present must be complete: one without scale fails, and so does a
    // keyframe value without rotation. The "fade" row fails in value() and not in at(), since the
    // effect reader begins with an optional key.
    const Case cases[] = {
        {R"({"id": "o", "name": "O", "drawOverrides": ["opacity", 3]})",
         "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"id": "o", "name": "O", "transform": {"position": [0, 0, 0], "rotation": [0, 0, 0]}})",
         "[json.exception.out_of_range.403] key 'scale' not found"},
        {R"({"id": "o", "name": "O", "draw": {"textFillColor": [1, 1, 1]}})", "Color4 must be an array of 4 numbers"},
        {R"({"id": "o", "name": "O", "draw": {"fillMode": null}})",
         "[json.exception.type_error.302] type must be string, but is null"},
        {R"({"id": "o", "name": "O", "effects": [{"targetCluster": "2"}]})",
         "[json.exception.type_error.302] type must be number, but is string"},
        {R"({"id": "o", "name": "O", "transformKeyframes": [{"value": {"position": [0, 0, 0]}}]})",
         "[json.exception.out_of_range.403] key 'rotation' not found"},
        {R"({"id": "o", "name": "O", "enabled": 0})",
         "[json.exception.type_error.302] type must be boolean, but is number"},
        {R"({"id": "o", "name": "O", "effects": ["fade"]})",
         "[json.exception.type_error.306] cannot use value() with string"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readFailure<SceneObject>(c.text), c.message) << c.text;
}

// Four draw fields are repaired while reading: fillDelay is at least 0, fillDuration at least
// 0.01, modelFillOpacity lies between 0 and 1, and the text colour has its channels clamped to
// that range and its alpha set to 1.
TEST(DrawSettings, ReadRepairsAndClamps)
{
    struct Case {
        const char* text;
        float fillDelay;
        float fillDuration;
        float modelFillOpacity;
        Color4 textFillColor;
    };
    const Color4 defaultColor{0.42f, 0.38f, 0.32f, 1.0f};
    // In the second row the delay goes from -1 to 0, the duration from 0 to 0.01, the opacity from
    // 1.5 to 1, and the colour from (2, -1, 0.5, 0.3) to (1, 0, 0.5, 1). The last row shows that
    // an alpha of 0 also becomes 1, and that in-range values pass through unchanged.
    const Case cases[] = {
        {R"({})", 0.0f, 0.5f, 1.0f, defaultColor},
        {R"({"fillDelay": -1, "fillDuration": 0, "modelFillOpacity": 1.5, "textFillColor": [2, -1, 0.5, 0.3]})", 0.0f,
         0.01f, 1.0f, Color4{1.0f, 0.0f, 0.5f, 1.0f}},
        {R"({"fillDelay": 0.25, "fillDuration": 0.005, "modelFillOpacity": -0.5})", 0.25f, 0.01f, 0.0f, defaultColor},
        {R"({"fillDelay": 3, "fillDuration": 2, "modelFillOpacity": 0.5, "textFillColor": [0.1, 0.2, 0.3, 0]})", 3.0f,
         2.0f, 0.5f, Color4{0.1f, 0.2f, 0.3f, 1.0f}},
    };
    for (const Case& c : cases) {
        const DrawSettings draw = readRecord<DrawSettings>(c.text);
        EXPECT_EQ(draw.fillDelay, c.fillDelay) << c.text;
        EXPECT_EQ(draw.fillDuration, c.fillDuration) << c.text;
        EXPECT_EQ(draw.modelFillOpacity, c.modelFillOpacity) << c.text;
        EXPECT_EQ(draw.textFillColor, c.textFillColor) << c.text;
    }

    // The colour repair also runs when the key is absent.
    DrawSettings translucent;
    // With its key absent, the colour keeps the value already in the record instead of returning
    // to the default, and is then repaired: 1.5 becomes 1, -0.5 becomes 0 and the alpha of 0.25
    // becomes 1.
    translucent.textFillColor = {1.5f, 0.5f, -0.5f, 0.25f};
    json::parse(R"({"opacity": 0.5})").get_to(translucent);
    EXPECT_EQ(translucent.textFillColor, (Color4{1.0f, 0.5f, 0.0f, 1.0f}));
}

// A negative duration, a speed of 0 and an unknown fillMode pass through as read, so code that
// uses a loaded record can still meet them.
TEST(DrawSettings, AbsentKeysTakeTheDefaultsAndNothingElseIsRepaired)
{
    const SceneObject object = readRecord<SceneObject>(
        R"({"id": "o", "name": "O", "draw": {"opacity": 0.5, "duration": -2, "speed": 0, "fillMode": "sideways"}})");
    DrawSettings expected;
    expected.opacity = 0.5f;
    expected.duration = -2.0f;
    expected.speed = 0.0f;
    expected.fillMode = "sideways";
    EXPECT_EQ(object.draw, expected);

    // Read over a changed record: absent keys go back to the defaults.
    DrawSettings changed;
    changed.mode = drawModeFromName("other");
    changed.strokeWidth = 0.5f;
    json::parse("{}").get_to(changed);
    EXPECT_EQ(changed, DrawSettings{});
}

// The effect type is held as a string, not an enum, so a type unknown to the program survives
// being read and saved again.
TEST(EffectSettings, NegativeClusterReadsAsZeroAndUnknownTypesAreKept)
{
    const EffectSettings flyAway = readRecord<EffectSettings>(R"({"type": "fly_away", "targetCluster": -3})");
    EXPECT_EQ(flyAway.targetCluster, 0);
    // The fraction is cut off, not rounded: 2.9 gives cluster 2.
    EXPECT_EQ(readRecord<EffectSettings>(R"({"targetCluster": 2.9})").targetCluster, 2);

    // A duration of 0 is kept here, unlike fillDuration in the draw settings, which has a lower
    // limit.
    const EffectSettings sparkle = readRecord<EffectSettings>(R"({"type": "sparkle", "duration": 0})");
    EXPECT_EQ(sparkle.type, "sparkle");
    EXPECT_EQ(sparkle.duration, 0.0f);
    EXPECT_EQ(writeRecord(sparkle)["type"], "sparkle");
    EXPECT_EQ(readRecord<EffectSettings>(writeRecord(sparkle).dump()), sparkle);

    const EffectSettings defaults = readRecord<EffectSettings>("{}");
    EXPECT_EQ(defaults, EffectSettings{});
    EXPECT_EQ(defaults.type, "scatter_up");
    EXPECT_EQ(defaults.directionDegrees, 90.0f);
    // The JSON type matters as well as the value: the cluster has to be written as an integer, not
    // as a floating-point number.
    EXPECT_EQ(writeRecord(defaults)["targetCluster"].type(), json::value_t::number_integer);
}

// These keyframes hold time, value and easing. Both optional parts are missing from the first one,
// which then takes a default transform and linear easing.
TEST(TransformKeyframe, LegacyKeysReadWithDefaultsAndAreWrittenBack)
{
    const SceneObject object = readRecord<SceneObject>(
        R"({"id": "o", "name": "O", "transformKeyframes": [{"time": 1.5},
            {"time": 2, "value": {"position": [1, 2, 3], "rotation": [0, 0, 1], "scale": [2, 2, 2]}, "easing": "smooth"}]})");
    ASSERT_EQ(object.transformKeyframes.size(), 2u);
    EXPECT_EQ(object.transformKeyframes[0].time, 1.5f);
    EXPECT_EQ(object.transformKeyframes[0].value, Transform{});
    EXPECT_EQ(object.transformKeyframes[0].easing, KeyframeInterpolation::Linear);
    EXPECT_EQ(object.transformKeyframes[1].value.position, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(object.transformKeyframes[1].easing, KeyframeInterpolation::Smooth);

    const json written = writeRecord(object);
    EXPECT_EQ(written["transformKeyframes"].size(), 2u);
    // The first keyframe was read from a single key but is written with three, so the defaults
    // become explicit in the saved text.
    EXPECT_EQ(written["transformKeyframes"][0].size(), 3u);
    EXPECT_EQ(readRecord<SceneObject>(written.dump()), object);
}

// An object that has just an id and a name still writes ten keys, its empty lists and the full
// draw settings among them.
TEST(SceneObject, WritesEveryKeyIncludingEmptyLists)
{
    SceneObject object;
    object.id = "object-a";
    object.name = "A";
    const json written = writeRecord(object);
    EXPECT_EQ(written.size(), 10u);
    EXPECT_EQ(written["drawOverrides"], json::array());
    EXPECT_EQ(written["transformKeyframes"], json::array());
    EXPECT_EQ(written["effects"], json::array());
    EXPECT_EQ(written["draw"].size(), 14u);
    EXPECT_EQ(readRecord<SceneObject>(written.dump()), object);

    // Overrides are stored as read, also those that name no draw setting.
    const SceneObject overriding =
        readRecord<SceneObject>(R"({"id": "o", "name": "O", "drawOverrides": ["opacity", "no_such_field"]})");
    // An override naming an unknown field is neither rejected nor dropped, so code that applies
    // overrides has to expect such names.
    EXPECT_EQ(writeRecord(overriding)["drawOverrides"], json::parse(R"(["opacity", "no_such_field"])"));
}

// Leaving out transform altogether is allowed and gives the default, whereas a transform that is
// present but lacks a part fails the read.
TEST(SceneObject, AbsentTransformAndDrawKeepTheDefaults)
{
    const SceneObject object = readRecord<SceneObject>(R"({"id": "o", "name": "O"})");
    EXPECT_EQ(object.transform, Transform{});
    EXPECT_EQ(object.draw, DrawSettings{});
    EXPECT_TRUE(object.enabled);
    EXPECT_TRUE(object.uniformScale);
}

// The same translation of the old flag, this time reached through a whole scene, so the nested
// content and hand readers take part too.
TEST(Scene, LegacyPencilAutoAimFlagIsReadAndNeverWritten)
{
    struct Case {
        const char* hand;
        PencilAutoAimMode mode;
    };
    // An explicit "off" wins over a flag of true, because the new key is present. "From_Viewer"
    // differs from the known key in case alone and still reads as Off.
    const Case cases[] = {
        {R"({"pencilModelAutoAim": true})", PencilAutoAimMode::FromCameraCorner},
        {R"({"pencilModelAutoAim": false})", PencilAutoAimMode::Off},
        {R"({"pencilModelAutoAim": true, "pencilAutoAimMode": "from_viewer"})", PencilAutoAimMode::FromViewer},
        {R"({"pencilModelAutoAim": true, "pencilAutoAimMode": "off"})", PencilAutoAimMode::Off},
        {R"({"pencilAutoAimMode": "From_Viewer"})", PencilAutoAimMode::Off},
    };
    for (const Case& c : cases) {
        // Each row holds just the hand object, and the two closing braces end content and the
        // scene. The std::string is needed because a literal and a character pointer cannot be
        // joined with +.
        const Scene scene =
            readRecord<Scene>(std::string(R"({"id": "s", "name": "S", "content": {"hand": )") + c.hand + "}}");
        EXPECT_EQ(scene.content.hand.pencilAutoAimMode, c.mode) << c.hand;
        // Held by value, so hand does not depend on how long the document returned by writeRecord
        // lives.
        const json hand = writeRecord(scene)["content"]["hand"];
        EXPECT_FALSE(hand.contains("pencilModelAutoAim")) << c.hand;
        EXPECT_FALSE(hand.contains("pencilFrozen")) << c.hand;
        EXPECT_EQ(hand["pencilAutoAimMode"], pencilAutoAimModeName(c.mode)) << c.hand;
    }
}

// The flag has to survive a reload of the scene without ever reaching the file.
TEST(Scene, HandFrozenFlagStaysInMemory)
{
    Scene scene;
    scene.id = "scene-a";
    scene.name = "A";
    scene.content.hand.pencilFrozen = true;
    const json written = writeRecord(scene);
    EXPECT_FALSE(written["content"]["hand"].contains("pencilFrozen"));

    // Reading into the existing scene is the point here: readRecord would start from a new one,
    // where the flag is false. The id and name are repeated because a read fails without them, and
    // the opacity shows that the hand section really was read.
    json::parse(R"({"id": "scene-a", "name": "A", "content": {"hand": {"opacity": 0.5}}})").get_to(scene);
    EXPECT_TRUE(scene.content.hand.pencilFrozen);
    EXPECT_EQ(scene.content.hand.opacity, 0.5f);
}

// One element in each list and changed values in the nested records, so a list or section lost on
// the way breaks the comparison.
TEST(Scene, FilledSceneWritesAndReadsBackTheSameRecord)
{
    Scene scene;
    scene.id = "scene-a";
    scene.name = "A";
    scene.timelineColor = "#3a7bd5";
    scene.enabled = false;
    scene.duration = 4.5f;
    scene.content.camera.mode = CameraMode::Keyframed;
    SceneVisualLayer layer;
    layer.id = "visual_layer-a";
    scene.visualLayers.push_back(layer);
    SceneObject object;
    object.id = "object-a";
    object.name = "Tree";
    object.assetId = "asset-tree";
    object.uniformScale = false;
    object.transform.position = {1.0f, 2.0f, 3.0f};
    object.draw.fillMode = "after_edges";
    // The colour must already satisfy the read repair: an alpha other than 1, or a channel outside
    // 0 to 1, would come back changed and the records would no longer be equal.
    object.draw.textFillColor = {0.5f, 0.25f, 1.0f, 1.0f};
    object.drawOverrides = {"opacity"};
    object.transformKeyframes.push_back(TransformKeyframe{0.5f, Transform{}, KeyframeInterpolation::Cubic});
    // Positional, so the values follow the declaration order of EffectSettings. The cluster of 3
    // is not negative and therefore comes back unchanged.
    object.effects.push_back(EffectSettings{"fly_away", true, 1.0f, 0.5f, 2.0f, 3, 45.0f});
    scene.objects.push_back(object);
    TimelineTrack track;
    track.id = "track-a";
    track.objectId = "object-a";
    track.keyframes.push_back(Keyframe{});
    scene.tracks.push_back(track);

    // The record goes through text and not just through a JSON value, and equality is exact, so
    // the text has to carry the numbers without loss.
    const Scene read = readRecord<Scene>(writeRecord(scene).dump());
    EXPECT_EQ(read, scene);
}

} // namespace
} // namespace kavro_engine
