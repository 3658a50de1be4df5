// Scene content: defaults, the legacy auto-aim flag, the smoothing clamp, key tables with their fallbacks, the
// memory-only pencil flag, wrong shapes and a full round trip.

#include "document/scene_content_records.hpp"

#include "support/record_round_trip.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>

namespace kavro_engine {
namespace {

using nlohmann::json;
using test::messageEndsWith;
using test::readFailure;
using test::readRecord;
using test::throughDocument;
using test::writtenKeys;

// The three sections are present but empty, so the defaults here come from the nested readers and
// not just from the top-level one skipping an absent key.
TEST(SceneContent, EmptyObjectReadsDefaultsAndWritesEveryKey)
{
    const SceneContent content = readRecord<SceneContent>(R"({"background": {}, "hand": {}, "camera": {}})");
    // Comparing with a default-constructed record shows that reader and struct agree, but it would
    // still pass if both changed together. The literal values after it pin the defaults
    // themselves.
    EXPECT_EQ(content, SceneContent());
    EXPECT_EQ(content.hand.pencilMotionSmoothing, 0.55f);
    EXPECT_EQ(content.hand.pencilModelTilt, (Vec3{-0.3f, 0.12f, 0.0f}));
    EXPECT_EQ(content.camera.boundsMin, (Vec3{-1.0f, -1.0f, 0.0f}));
    EXPECT_EQ(content.camera.mode, CameraMode::FollowDrawing);

    // The counts are taken on default records, so they also show that a field at its default is
    // still written. A new stored field has to raise the number for its record here.
    EXPECT_EQ(writtenKeys(content).size(), 4u);
    EXPECT_EQ(writtenKeys(content.background).size(), 7u);
    // pencilFrozen is not among these 21 keys, because it is a hand field that is never written.
    EXPECT_EQ(writtenKeys(content.hand).size(), 21u);
    EXPECT_EQ(writtenKeys(content.camera).size(), 19u);
    EXPECT_EQ(writtenKeys(SceneContentTrack()).size(), 5u);

    // A track needs nothing but what is given here: the missing enabled key reads as true and the
    // missing list as empty.
    const SceneContentTrack track = readRecord<SceneContentTrack>(R"({"id": "content_track-1"})");
    EXPECT_TRUE(track.enabled);
    EXPECT_TRUE(track.keyframes.empty());
}

// The older boolean pencilModelAutoAim is translated into a mode while reading: true becomes
// FromCameraCorner, false becomes Off. It counts only when pencilAutoAimMode is absent.
TEST(SceneHand, LegacyAutoAimFlagReadsWhenTheModeIsAbsent)
{
    struct Case {
        const char* text;
        PencilAutoAimMode mode;
    };
    // Presence of the new key decides, not whether its value is known. In the last row "sideways"
    // matches no mode, so the result is the fallback Off, and the flag's true does not bring
    // FromCameraCorner back.
    const Case cases[] = {
        {R"({"pencilModelAutoAim": true})", PencilAutoAimMode::FromCameraCorner},
        {R"({"pencilModelAutoAim": false})", PencilAutoAimMode::Off},
        {R"({"pencilAutoAimMode": "from_viewer", "pencilModelAutoAim": true})", PencilAutoAimMode::FromViewer},
        {R"({"pencilAutoAimMode": "sideways", "pencilModelAutoAim": true})", PencilAutoAimMode::Off},
    };
    for (const Case& c : cases) {
        const SceneHand hand = readRecord<SceneHand>(c.text);
        EXPECT_EQ(hand.pencilAutoAimMode, c.mode) << c.text;
        // Writing uses the new key alone, so a document saved once no longer depends on the old
        // flag and reads back to the same mode.
        const json written = hand;
        EXPECT_EQ(written.count("pencilModelAutoAim"), 0u) << c.text;
        EXPECT_EQ(written["pencilAutoAimMode"], pencilAutoAimModeName(c.mode)) << c.text;
    }
    // The flag is strict about its type: the number 1 is an error and is not taken as true.
    EXPECT_TRUE(
        messageEndsWith(readFailure<SceneHand>(R"({"pencilModelAutoAim": 1})"), "type must be boolean, but is number"));
}

TEST(SceneHand, MotionSmoothingIsClampedAndFrozenStaysInMemory)
{
    EXPECT_EQ(readRecord<SceneHand>(R"({"pencilMotionSmoothing": 1.7})").pencilMotionSmoothing, 1.0f);
    EXPECT_EQ(readRecord<SceneHand>(R"({"pencilMotionSmoothing": -0.2})").pencilMotionSmoothing, 0.0f);
    EXPECT_EQ(readRecord<SceneHand>(R"({"pencilMotionSmoothing": 0.3})").pencilMotionSmoothing, 0.3f);

    SceneHand frozen;
    frozen.pencilFrozen = true;
    // Reading over an existing hand must leave its flag alone, even when the text says false. The
    // next line is the opposite case: a fresh hand stays unfrozen although the text says true.
    EXPECT_TRUE(test::readOver<SceneHand>(R"({"pencilFrozen": false, "opacity": 0.5})", frozen).pencilFrozen);
    EXPECT_FALSE(readRecord<SceneHand>(R"({"pencilFrozen": true})").pencilFrozen);
    EXPECT_EQ(json(frozen).count("pencilFrozen"), 0u);
}

// Every key of a table reads back as its value, and an unknown key or value gives the fallback.
template <class E, std::size_t N>
void expectKeyTable(const EnumKey<E> (&table)[N], std::string_view (*name)(E), E (*fromName)(std::string_view),
                    E fallback, std::initializer_list<const char*> unknownKeys)
{
    // Each entry is checked in both directions. Two keys sharing one value would fail here,
    // because the name function can return just one of them for that value.
    for (const EnumKey<E>& entry : table) {
        EXPECT_EQ(fromName(entry.key), entry.value) << entry.key;
        EXPECT_EQ(name(entry.value), entry.key);
    }
    for (const char* key : unknownKeys)
        EXPECT_EQ(fromName(key), fallback) << key;
    // 99 stands for a value that no entry holds. It is named like the fallback, so writing such a
    // value still gives a key that reads back.
    EXPECT_EQ(name(static_cast<E>(99)), name(fallback));
}

// Matching is exact: capitalised forms such as "Static" or "X" and the underscored
// "shake_amplitude" give the fallback, as does an empty string where it is listed. Each call names
// the fallback of its own enum, so changing one in the reader must be matched here.
TEST(SceneContentKeys, TablesReadBackAndUnknownKeysFallBack)
{
    expectKeyTable((kFitModeKeys), fitModeName, fitModeFromName, FitMode::Fit, {"Fill", "", "tile"});
    expectKeyTable((kCameraModeKeys), cameraModeName, cameraModeFromName, CameraMode::FollowDrawing,
                   {"orbit", "Static"});
    expectKeyTable((kHandMotionModeKeys), handMotionModeName, handMotionModeFromName, HandMotionMode::FollowDrawing,
                   {"follow drawing"});
    expectKeyTable((kPencilAutoAimModeKeys), pencilAutoAimModeName, pencilAutoAimModeFromName, PencilAutoAimMode::Off,
                   {"on"});
    expectKeyTable((kPencilModelAxisKeys), pencilModelAxisName, pencilModelAxisFromName, PencilModelAxis::Auto,
                   {"X", "w"});
    expectKeyTable((kPencilModelTipKeys), pencilModelTipName, pencilModelTipFromName, PencilModelTip::Min, {"middle"});
    expectKeyTable((kSceneContentTargetKeys), sceneContentTargetName, sceneContentTargetFromName,
                   SceneContentTarget::Hand, {"Camera"});
    expectKeyTable((kSceneContentPropertyKeys), sceneContentPropertyName, sceneContentPropertyFromName,
                   SceneContentProperty::Position, {"", "Zoom", "shake_amplitude"});
    // The loop in expectKeyTable walks just the entries that exist, so a property dropped from the
    // table would go unnoticed without this count.
    EXPECT_EQ(std::size(kSceneContentPropertyKeys), 18u);

    // The same fallbacks hold inside the record readers: an unknown target or property does not
    // fail the read but turns into Hand and Position.
    const SceneContentTrack track =
        readRecord<SceneContentTrack>(R"({"target": "Camera", "property": "", "keyframes": [{"timeTick": 5}]})");
    EXPECT_EQ(track.target, SceneContentTarget::Hand);
    EXPECT_EQ(track.property, SceneContentProperty::Position);
    EXPECT_EQ(readRecord<SceneBackground>(R"({"fitMode": "Fill"})").fitMode, FitMode::Fit);
    EXPECT_EQ(readRecord<SceneCamera>(R"({"mode": "orbit"})").mode, CameraMode::FollowDrawing);
}

// An unknown enum string falls back quietly, but a value of the wrong JSON type stops the read.
// Comparing just the end of the message leaves room for a prefix in front of it.
TEST(SceneContent, WrongShapesFailWithTheirMessages)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The keyframe value is read by index, so [1] supplies element 0 and fails at index 1. The
    // last row has two odd fields, and the message expected is the one for boundsMax, which has
    // four numbers instead of three.
    const Case cases[] = {
        {R"([])", "cannot use value() with array"},
        {R"({"tracks": {}})", "type must be array, but is object"},
        {R"({"tracks": [null]})", "cannot use value() with null"},
        {R"({"tracks": [{"keyframes": [{"value": [1]}]}]})", "array index 1 is out of range"},
        {R"({"background": {"fitMode": 1}})", "type must be string, but is number"},
        {R"({"background": {"tint": [1, 1, 1]}})", "Color4 must be an array of 4 numbers"},
        {R"({"hand": {"pencilModelTilt": [0, 0]}})", "Vec3 must be an array of 3 numbers"},
        {R"({"hand": {"visible": null}})", "type must be boolean, but is null"},
        {R"({"camera": {"shakeSeed": "42"}})", "type must be number, but is string"},
        {R"({"camera": {"transform": 1, "boundsMax": [1, 1, 0, 0]}})", "Vec3 must be an array of 3 numbers"},
    };
    for (const Case& c : cases) {
        const std::string message = readFailure<SceneContent>(c.text);
        EXPECT_TRUE(messageEndsWith(message, c.expected)) << c.text << " gave \"" << message << "\"";
    }
}

// A field that the writer or reader skipped would come back as its default, and the comparison
// would fail wherever the value set here differs from it. pencilFrozen is left unset because it
// cannot survive the trip.
TEST(SceneContent, EveryFieldSurvivesTheDocumentAsRead)
{
    SceneContent content;
    // The initialiser is positional, so the values must follow the declaration order of the
    // fields.
    content.background = {"asset-bg", FitMode::Tiled,           {{1, 2, 3}, {0.1f, 0.2f, 0.3f}, {2, 2, 2}},
                          0.4f,       {0.9f, 0.8f, 0.7f, 0.6f}, 0.25f,
                          false};
    SceneHand& hand = content.hand;
    hand.handAssetId = "asset-hand";
    hand.handAlphaAssetId = "asset-alpha";
    hand.pencilAssetId = "asset-pencil";
    hand.pencilModelAssetId = "asset-model";
    hand.pencilModelAxis = PencilModelAxis::Z;
    hand.pencilModelTip = PencilModelTip::Max;
    hand.pencilModelScale = 2.5f;
    hand.pencilAutoAimMode = PencilAutoAimMode::FromViewer;
    hand.pencilMotionSmoothing = 0.9f;
    hand.pencilModelTilt = {0.1f, 0.2f, 0.3f};
    hand.motionMode = HandMotionMode::Static;
    hand.transform = {{-1, 0, 1}, {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}};
    hand.tipOffset = {0.01f, 0.02f, 0.03f};
    hand.followDelay = 0.1f;
    hand.smoothing = 0.2f;
    hand.followStrength = 0.3f;
    hand.rotationFollow = 0.4f;
    hand.jitter = 0.5f;
    hand.opacity = 0.6f;
    hand.visible = false;
    hand.enabled = false;
    // Also positional, with long runs of neighbouring floats that would still compile if two
    // fields changed places. The scalar numbers differ from one another, so mixing up two of them
    // while writing or reading shows in the comparison.
    content.camera = {CameraMode::Keyframed,
                      {1, 2, 3},
                      {0.1f, 0.2f, 0.3f},
                      1.5f,
                      {0.5f, 0.5f, 0},
                      0.7f,
                      0.05f,
                      0.1f,
                      0.2f,
                      0.3f,
                      0.04f,
                      3.0f,
                      42,
                      0.8f,
                      0.9f,
                      false,
                      {-2, -3, -1},
                      {2, 3, 1},
                      false};
    // The first track holds this key twice, so two keyframes on tick 600 must both survive the
    // read. The second track covers an empty list.
    Keyframe key;
    key.timeTick = 600;
    key.value = {1.0f, 2.0f, 0.0f, 0.0f};
    key.outInterpolation = KeyframeInterpolation::Smooth;
    content.tracks = {
        {"content_track-1", SceneContentTarget::Camera, SceneContentProperty::ShakeDrawingIntensity, false, {key, key}},
        {"content_track-2", SceneContentTarget::Hand, SceneContentProperty::Jitter, true, {}}};

    EXPECT_EQ(throughDocument(content), content);

    // The seed must appear in the text as an integer, 42 and not 42.0. The comma in the pattern
    // relies on another key following it.
    const std::string text = writeJsonDocument(json(content));
    EXPECT_NE(text.find("\"shakeSeed\": 42,"), std::string::npos);
    EXPECT_EQ(text.find("pencilFrozen"), std::string::npos);
}

} // namespace
} // namespace kavro_engine
