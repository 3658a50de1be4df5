// Readers and writers of a scene's background, hand, camera and content tracks, and the key tables of their
// enumerations.

#include "document/scene_content_records.hpp"

#include "document/document_constants.hpp"
#include "document/json_rules.hpp"
#include "document/json_writer.hpp"

#include <algorithm>

namespace kavro_engine {

namespace {

// Scene content: the hand's pencil follows the stroke with a smoothing within [0, 1].
constexpr float kPencilMotionSmoothingMin = 0.0f;
// Both limits are applied by the hand's reader after the value is read; the writer puts out
// whatever the record holds.
constexpr float kPencilMotionSmoothingMax = 1.0f;

} // namespace

// The fallback passed here and in fitModeFromName equals the default in SceneBackground, so an
// absent key and an unknown name lead to the same mode. Keep the three in step when changing one.
std::string_view fitModeName(FitMode value)
{
    return enumKey(value, kFitModeKeys, FitMode::Fit);
}

FitMode fitModeFromName(std::string_view name)
{
    return enumFromKey(name, kFitModeKeys, FitMode::Fit);
}

std::string_view cameraModeName(CameraMode value)
{
    return enumKey(value, kCameraModeKeys, CameraMode::FollowDrawing);
}

// FollowDrawing is the fallback in both directions although Static is the first entry of the table
// and has the value 0. A misspelt mode therefore gives a camera that follows the drawing, not a
// still one.
CameraMode cameraModeFromName(std::string_view name)
{
    return enumFromKey(name, kCameraModeKeys, CameraMode::FollowDrawing);
}

std::string_view handMotionModeName(HandMotionMode value)
{
    return enumKey(value, kHandMotionModeKeys, HandMotionMode::FollowDrawing);
}

// "follow_drawing", "keyframed" and "static" are also camera mode names, but each enumeration has
// its own table and its own numbers: Static is 2 here and 0 in CameraMode.
HandMotionMode handMotionModeFromName(std::string_view name)
{
    return enumFromKey(name, kHandMotionModeKeys, HandMotionMode::FollowDrawing);
}

std::string_view pencilAutoAimModeName(PencilAutoAimMode value)
{
    return enumKey(value, kPencilAutoAimModeKeys, PencilAutoAimMode::Off);
}

// Off is also what the hand's reader settles on when a file holds neither the mode nor the older
// flag.
PencilAutoAimMode pencilAutoAimModeFromName(std::string_view name)
{
    return enumFromKey(name, kPencilAutoAimModeKeys, PencilAutoAimMode::Off);
}

std::string_view pencilModelAxisName(PencilModelAxis value)
{
    return enumKey(value, kPencilModelAxisKeys, PencilModelAxis::Auto);
}

// The names are matched exactly, so "X" is not "x" and gives Auto.
PencilModelAxis pencilModelAxisFromName(std::string_view name)
{
    return enumFromKey(name, kPencilModelAxisKeys, PencilModelAxis::Auto);
}

std::string_view pencilModelTipName(PencilModelTip value)
{
    return enumKey(value, kPencilModelTipKeys, PencilModelTip::Min);
}

// Min doubles as the fallback, so an unknown name cannot be told apart from a stored "min"
// afterwards.
PencilModelTip pencilModelTipFromName(std::string_view name)
{
    return enumFromKey(name, kPencilModelTipKeys, PencilModelTip::Min);
}

std::string_view sceneContentTargetName(SceneContentTarget value)
{
    return enumKey(value, kSceneContentTargetKeys, SceneContentTarget::Hand);
}

// An unknown target becomes Hand rather than an error, so a track with a misspelt target ends up
// as a hand track.
SceneContentTarget sceneContentTargetFromName(std::string_view name)
{
    return enumFromKey(name, kSceneContentTargetKeys, SceneContentTarget::Hand);
}

std::string_view sceneContentPropertyName(SceneContentProperty value)
{
    return enumKey(value, kSceneContentPropertyKeys, SceneContentProperty::Position);
}

// Position is the fallback here too. A property name added to the files but not to the table would
// read as a position track and be written back as "position", losing the original name.
SceneContentProperty sceneContentPropertyFromName(std::string_view name)
{
    return enumFromKey(name, kSceneContentPropertyKeys, SceneContentProperty::Position);
}

namespace {

// An enumeration key by its table; an absent key gives the default, a non-string fails.
template <class E>
void readOptionalEnum(const nlohmann::json& json, std::string_view key, E& out, EnumTable<E> table, E fallback)
{
    // Has to come before the lookup: find on a value that is not an object returns end(), which
    // would pass for an absent key and quietly give the fallback.
    requireJsonObject(json, key);
    const auto it = json.find(key);
    // A key that holds null is present, so it goes to readEnumKey and fails like any other
    // non-string instead of giving the fallback.
    out = it == json.end() ? fallback : readEnumKey(*it, table, fallback);
}

} // namespace

// The fallbacks come from a default-constructed record, so the member initialisers in the struct
// are the single place where defaults are set. transform and tint are read without a fallback, so
// for them the starting value of the record passed in matters.
void from_json(const nlohmann::json& json, SceneBackground& background)
{
    const SceneBackground defaults;
    readOptional(json, "assetId", background.assetId, defaults.assetId);
    readOptionalEnum(json, "fitMode", background.fitMode, kFitModeKeys, defaults.fitMode);
    readIfPresent(json, "transform", background.transform);
    readOptional(json, "opacity", background.opacity, defaults.opacity);
    readIfPresent(json, "tint", background.tint);
    readOptional(json, "parallax", background.parallax, defaults.parallax);
    readOptional(json, "enabled", background.enabled, defaults.enabled);
}

// The one list of keys behind both to_json and writeJson. A new member has to be added here and in
// from_json under the same key, or it is lost between saving and loading.
template <class Members> void visitJsonMembers(const SceneBackground& background, Members& members)
{
    members("assetId", background.assetId);
    // Enumerations are written as key text, not as numbers, so renumbering an enumerator leaves
    // files readable while renaming a key does not.
    members("fitMode", fitModeName(background.fitMode));
    members("transform", background.transform);
    members("opacity", background.opacity);
    members("tint", background.tint);
    members("parallax", background.parallax);
    members("enabled", background.enabled);
}

// nlohmann::json finds this overload by argument-dependent lookup, so it has to stay in the
// namespace of the record type.
void to_json(nlohmann::json& json, const SceneBackground& background)
{
    treeFromJsonMembers(json, background);
}

void writeJson(JsonWriter& writer, const SceneBackground& background)
{
    writeJsonMembers(writer, background);
}

// Reads the members one by one into the existing record, so if a later key fails, the members
// before it have already been overwritten.
void from_json(const nlohmann::json& json, SceneHand& hand)
{
    const SceneHand defaults;
    readOptional(json, "handAssetId", hand.handAssetId, defaults.handAssetId);
    readOptional(json, "handAlphaAssetId", hand.handAlphaAssetId, defaults.handAlphaAssetId);
    readOptional(json, "pencilAssetId", hand.pencilAssetId, defaults.pencilAssetId);
    readOptional(json, "pencilModelAssetId", hand.pencilModelAssetId, defaults.pencilModelAssetId);
    readOptionalEnum(json, "pencilModelAxis", hand.pencilModelAxis, kPencilModelAxisKeys, defaults.pencilModelAxis);
    readOptionalEnum(json, "pencilModelTip", hand.pencilModelTip, kPencilModelTipKeys, defaults.pencilModelTip);
    readOptional(json, "pencilModelScale", hand.pencilModelScale, defaults.pencilModelScale);
    // The newer key wins whenever it is present, even with an unknown name. A file with
    // "pencilAutoAimMode": "off" and "pencilModelAutoAim": true reads as Off; with the flag alone
    // it reads as FromCameraCorner.
    if (json.contains("pencilAutoAimMode")) {
        readOptionalEnum(json, "pencilAutoAimMode", hand.pencilAutoAimMode, kPencilAutoAimModeKeys,
                         defaults.pencilAutoAimMode);
    } else {
        // Older files stored only whether the pencil aims from the camera corner.
        bool legacyAutoAim = false;
        readOptional(json, "pencilModelAutoAim", legacyAutoAim, false);
        // The flag can express two of the three modes; FromViewer is reachable only through the
        // newer key.
        hand.pencilAutoAimMode = legacyAutoAim ? PencilAutoAimMode::FromCameraCorner : PencilAutoAimMode::Off;
    }
    readOptional(json, "pencilMotionSmoothing", hand.pencilMotionSmoothing, defaults.pencilMotionSmoothing);
    // Out-of-range input is pulled to the nearest limit rather than rejected: 1.4 becomes 1 and
    // -0.2 becomes 0. It is the only number of the hand limited here; opacity, jitter and the rest
    // keep what the file says.
    hand.pencilMotionSmoothing =
        std::clamp(hand.pencilMotionSmoothing, kPencilMotionSmoothingMin, kPencilMotionSmoothingMax);
    readIfPresent(json, "pencilModelTilt", hand.pencilModelTilt);
    readOptionalEnum(json, "motionMode", hand.motionMode, kHandMotionModeKeys, defaults.motionMode);
    readIfPresent(json, "transform", hand.transform);
    readIfPresent(json, "tipOffset", hand.tipOffset);
    readOptional(json, "followDelay", hand.followDelay, defaults.followDelay);
    readOptional(json, "smoothing", hand.smoothing, defaults.smoothing);
    readOptional(json, "followStrength", hand.followStrength, defaults.followStrength);
    readOptional(json, "rotationFollow", hand.rotationFollow, defaults.rotationFollow);
    readOptional(json, "jitter", hand.jitter, defaults.jitter);
    readOptional(json, "opacity", hand.opacity, defaults.opacity);
    readOptional(json, "visible", hand.visible, defaults.visible);
    readOptional(json, "enabled", hand.enabled, defaults.enabled);
}

// pencilFrozen is left out on purpose of the file format, being memory only. The older
// "pencilModelAutoAim" key is not written either, so a file that used it carries
// "pencilAutoAimMode" after the next save.
template <class Members> void visitJsonMembers(const SceneHand& hand, Members& members)
{
    members("handAssetId", hand.handAssetId);
    members("handAlphaAssetId", hand.handAlphaAssetId);
    members("pencilAssetId", hand.pencilAssetId);
    members("pencilModelAssetId", hand.pencilModelAssetId);
    members("pencilModelAxis", pencilModelAxisName(hand.pencilModelAxis));
    members("pencilModelTip", pencilModelTipName(hand.pencilModelTip));
    members("pencilModelScale", hand.pencilModelScale);
    // Writes the mode that the reader derived, so FromCameraCorner taken from the older flag goes
    // out as "from_camera_corner".
    members("pencilAutoAimMode", pencilAutoAimModeName(hand.pencilAutoAimMode));
    members("pencilMotionSmoothing", hand.pencilMotionSmoothing);
    members("pencilModelTilt", hand.pencilModelTilt);
    members("motionMode", handMotionModeName(hand.motionMode));
    members("transform", hand.transform);
    members("tipOffset", hand.tipOffset);
    members("followDelay", hand.followDelay);
    members("smoothing", hand.smoothing);
    members("followStrength", hand.followStrength);
    members("rotationFollow", hand.rotationFollow);
    members("jitter", hand.jitter);
    members("opacity", hand.opacity);
    members("visible", hand.visible);
    members("enabled", hand.enabled);
}

void to_json(nlohmann::json& json, const SceneHand& hand)
{
    treeFromJsonMembers(json, hand);
}

void writeJson(JsonWriter& writer, const SceneHand& hand)
{
    writeJsonMembers(writer, hand);
}

// Takes numbers as they stand, with no range applied to zoom, the smoothing values or the shake
// settings. Code that needs limits has to apply them itself.
void from_json(const nlohmann::json& json, SceneCamera& camera)
{
    const SceneCamera defaults;
    // The default mode equals the fallback of cameraModeFromName, so an absent and an unknown mode
    // both give FollowDrawing.
    readOptionalEnum(json, "mode", camera.mode, kCameraModeKeys, defaults.mode);
    readIfPresent(json, "position", camera.position);
    readIfPresent(json, "rotation", camera.rotation);
    readOptional(json, "zoom", camera.zoom, defaults.zoom);
    readIfPresent(json, "lookAhead", camera.lookAhead);
    readOptional(json, "lookAheadStrength", camera.lookAheadStrength, defaults.lookAheadStrength);
    readOptional(json, "deadZone", camera.deadZone, defaults.deadZone);
    readOptional(json, "positionSmoothing", camera.positionSmoothing, defaults.positionSmoothing);
    readOptional(json, "rotationSmoothing", camera.rotationSmoothing, defaults.rotationSmoothing);
    readOptional(json, "zoomSmoothing", camera.zoomSmoothing, defaults.zoomSmoothing);
    readOptional(json, "shakeAmplitude", camera.shakeAmplitude, defaults.shakeAmplitude);
    readOptional(json, "shakeFrequency", camera.shakeFrequency, defaults.shakeFrequency);
    readOptional(json, "shakeSeed", camera.shakeSeed, defaults.shakeSeed);
    readOptional(json, "shakeDrawingIntensity", camera.shakeDrawingIntensity, defaults.shakeDrawingIntensity);
    readOptional(json, "followStrength", camera.followStrength, defaults.followStrength);
    readOptional(json, "clampToBounds", camera.clampToBounds, defaults.clampToBounds);
    // The two corners are read independently and are not compared, so a file may set just one of
    // them, and nothing here ensures that min lies below max.
    readIfPresent(json, "boundsMin", camera.boundsMin);
    readIfPresent(json, "boundsMax", camera.boundsMax);
    readOptional(json, "enabled", camera.enabled, defaults.enabled);
}

// The keys must match those in from_json letter for letter, since a mismatch raises no error: the
// reader would just find its key absent.
template <class Members> void visitJsonMembers(const SceneCamera& camera, Members& members)
{
    members("mode", cameraModeName(camera.mode));
    members("position", camera.position);
    members("rotation", camera.rotation);
    members("zoom", camera.zoom);
    members("lookAhead", camera.lookAhead);
    members("lookAheadStrength", camera.lookAheadStrength);
    members("deadZone", camera.deadZone);
    members("positionSmoothing", camera.positionSmoothing);
    members("rotationSmoothing", camera.rotationSmoothing);
    members("zoomSmoothing", camera.zoomSmoothing);
    members("shakeAmplitude", camera.shakeAmplitude);
    members("shakeFrequency", camera.shakeFrequency);
    members("shakeSeed", camera.shakeSeed);
    members("shakeDrawingIntensity", camera.shakeDrawingIntensity);
    members("followStrength", camera.followStrength);
    members("clampToBounds", camera.clampToBounds);
    members("boundsMin", camera.boundsMin);
    members("boundsMax", camera.boundsMax);
    members("enabled", camera.enabled);
}

void to_json(nlohmann::json& json, const SceneCamera& camera)
{
    treeFromJsonMembers(json, camera);
}

void writeJson(JsonWriter& writer, const SceneCamera& camera)
{
    writeJsonMembers(writer, camera);
}

// target and property are read separately and their pairing is not checked, so a hand track with
// the property "zoom" passes this reader.
void from_json(const nlohmann::json& json, SceneContentTrack& track)
{
    const SceneContentTrack defaults;
    readOptional(json, "id", track.id, defaults.id);
    readOptionalEnum(json, "target", track.target, kSceneContentTargetKeys, defaults.target);
    readOptionalEnum(json, "property", track.property, kSceneContentPropertyKeys, defaults.property);
    readOptional(json, "enabled", track.enabled, defaults.enabled);
    // Keyframes are taken in file order with no sorting here, so code that needs them ordered by
    // time cannot rely on this reader for it.
    readOptional(json, "keyframes", track.keyframes, defaults.keyframes);
}

template <class Members> void visitJsonMembers(const SceneContentTrack& track, Members& members)
{
    members("id", track.id);
    // A value outside the table would be written as "hand", and the property below as "position",
    // the same fallbacks as in reading.
    members("target", sceneContentTargetName(track.target));
    members("property", sceneContentPropertyName(track.property));
    members("enabled", track.enabled);
    members("keyframes", track.keyframes);
}

void to_json(nlohmann::json& json, const SceneContentTrack& track)
{
    treeFromJsonMembers(json, track);
}

void writeJson(JsonWriter& writer, const SceneContentTrack& track)
{
    writeJsonMembers(writer, track);
}

// Each section is read by its own from_json above. A file may leave out any of them, and the
// fallback for the tracks is an empty list.
void from_json(const nlohmann::json& json, SceneContent& content)
{
    readIfPresent(json, "background", content.background);
    readIfPresent(json, "hand", content.hand);
    readIfPresent(json, "camera", content.camera);
    readOptional(json, "tracks", content.tracks, std::vector<SceneContentTrack>());
}

// The sections are handed over whole instead of being flattened, so each section type needs both a
// to_json and a writeJson of its own.
template <class Members> void visitJsonMembers(const SceneContent& content, Members& members)
{
    members("background", content.background);
    members("hand", content.hand);
    members("camera", content.camera);
    members("tracks", content.tracks);
}

void to_json(nlohmann::json& json, const SceneContent& content)
{
    treeFromJsonMembers(json, content);
}

// Starts from the same member list as to_json, so a key added to the list reaches both forms of
// output.
void writeJson(JsonWriter& writer, const SceneContent& content)
{
    writeJsonMembers(writer, content);
}

} // namespace kavro_engine
