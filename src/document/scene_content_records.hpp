/*
 * Defines the plain records for a scene's content, the enumerations they use and the text keys
 * under which those enumerations are stored. SceneContent owns the other records by value, so
 * copying it copies the whole content. Reading goes through from_json, which turns key text into
 * enumerators by the tables here; writing goes through to_json for a JSON tree or writeJson for a
 * JsonWriter. The member initialisers matter beyond construction, because the readers take their
 * fallbacks from a default-constructed record.
 */
#pragma once

// A scene's content besides its objects and layers: the background picture, the drawing hand with
// its pencil, the camera, and the content tracks that animate the hand and the camera.

#include "document/enum_table.hpp"
#include "document/track_records.hpp"
#include "document/value_types.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// A forward declaration is enough because the functions below take the writer by reference.
class JsonWriter;

// Files hold the key text from the tables below, not these numbers, so a new enumerator needs a
// table entry as well.
enum class FitMode : int32_t { Fit = 0, Fill = 1, Stretch = 2, Tiled = 3 };
// The default in SceneCamera is FollowDrawing, not the enumerator with the value 0, so a zeroed
// value and a default one differ.
enum class CameraMode : int32_t { Static = 0, FollowHand = 1, FollowDrawing = 2, Keyframed = 3 };
enum class HandMotionMode : int32_t { FollowDrawing = 0, Keyframed = 1, Static = 2 };
// The older boolean flag in files maps to the first two of these: false to Off and true to
// FromCameraCorner.
enum class PencilAutoAimMode : int32_t { Off = 0, FromCameraCorner = 1, FromViewer = 2 };
enum class PencilModelAxis : int32_t { Auto = 0, X = 1, Y = 2, Z = 3 };
enum class PencilModelTip : int32_t { Min = 0, Max = 1 };
enum class SceneContentTarget : int32_t { Hand = 0, Camera = 1 };

// One list serves both the hand and the camera. The type itself does not say which properties suit
// which target, so a SceneContentTrack can hold any combination.
enum class SceneContentProperty : int32_t {
    Position = 0,
    Rotation = 1,
    Scale = 2,
    Opacity = 3,
    FollowDelay = 4,
    Smoothing = 5,
    PositionSmoothing = 6,
    RotationSmoothing = 7,
    ZoomSmoothing = 8,
    RotationFollow = 9,
    Jitter = 10,
    FollowStrength = 11,
    Zoom = 12,
    LookAhead = 13,
    DeadZone = 14,
    ShakeAmount = 15,
    ShakeFrequency = 16,
    ShakeDrawingIntensity = 17,
};

// Key tables; the first entry of each is also the value that an unknown key reads as.
inline constexpr EnumKey<FitMode> kFitModeKeys[] = {
    {FitMode::Fit, "fit"}, {FitMode::Fill, "fill"}, {FitMode::Stretch, "stretch"}, {FitMode::Tiled, "tiled"}};
// An unknown camera mode reads as FollowDrawing, the third entry here, because cameraModeFromName
// and the camera's reader both pass it as the fallback. Reordering the entries does not change
// that.
inline constexpr EnumKey<CameraMode> kCameraModeKeys[] = {{CameraMode::Static, "static"},
                                                          {CameraMode::FollowHand, "follow_hand"},
                                                          {CameraMode::FollowDrawing, "follow_drawing"},
                                                          {CameraMode::Keyframed, "keyframed"}};
inline constexpr EnumKey<HandMotionMode> kHandMotionModeKeys[] = {{HandMotionMode::FollowDrawing, "follow_drawing"},
                                                                  {HandMotionMode::Keyframed, "keyframed"},
                                                                  {HandMotionMode::Static, "static"}};
// Only the newer "pencilAutoAimMode" key uses these names; the older key holds a boolean.
inline constexpr EnumKey<PencilAutoAimMode> kPencilAutoAimModeKeys[] = {
    {PencilAutoAimMode::Off, "off"},
    {PencilAutoAimMode::FromCameraCorner, "from_camera_corner"},
    {PencilAutoAimMode::FromViewer, "from_viewer"}};
inline constexpr EnumKey<PencilModelAxis> kPencilModelAxisKeys[] = {
    {PencilModelAxis::Auto, "auto"}, {PencilModelAxis::X, "x"}, {PencilModelAxis::Y, "y"}, {PencilModelAxis::Z, "z"}};
inline constexpr EnumKey<PencilModelTip> kPencilModelTipKeys[] = {{PencilModelTip::Min, "min"},
                                                                  {PencilModelTip::Max, "max"}};
inline constexpr EnumKey<SceneContentTarget> kSceneContentTargetKeys[] = {{SceneContentTarget::Hand, "hand"},
                                                                          {SceneContentTarget::Camera, "camera"}};
// Holds an entry for each of the 18 enumerators. One without an entry would be written with the
// fallback's key, "position", and so come back as a different property. These names use
// underscores, unlike the member keys such as "followDelay".
inline constexpr EnumKey<SceneContentProperty> kSceneContentPropertyKeys[] = {
    {SceneContentProperty::Position, "position"},
    {SceneContentProperty::Rotation, "rotation"},
    {SceneContentProperty::Scale, "scale"},
    {SceneContentProperty::Opacity, "opacity"},
    {SceneContentProperty::FollowDelay, "follow_delay"},
    {SceneContentProperty::Smoothing, "smoothing"},
    {SceneContentProperty::PositionSmoothing, "position_smoothing"},
    {SceneContentProperty::RotationSmoothing, "rotation_smoothing"},
    {SceneContentProperty::ZoomSmoothing, "zoom_smoothing"},
    {SceneContentProperty::RotationFollow, "rotation_follow"},
    {SceneContentProperty::Jitter, "jitter"},
    {SceneContentProperty::FollowStrength, "follow_strength"},
    {SceneContentProperty::Zoom, "zoom"},
    {SceneContentProperty::LookAhead, "look_ahead"},
    {SceneContentProperty::DeadZone, "dead_zone"},
    {SceneContentProperty::ShakeAmount, "shake_amount"},
    {SceneContentProperty::ShakeFrequency, "shake_frequency"},
    {SceneContentProperty::ShakeDrawingIntensity, "shake_drawing_intensity"},
};

// Name functions give the key (the fallback's key for a value outside the table); from-name
// functions match the whole key exactly and give the fallback for any other text.
std::string_view fitModeName(FitMode value);
// The result does not show whether the name was known: "fit" and a misspelt name both give Fit. A
// caller that must report bad names has to search the table itself.
FitMode fitModeFromName(std::string_view name);
std::string_view cameraModeName(CameraMode value);
CameraMode cameraModeFromName(std::string_view name);
std::string_view handMotionModeName(HandMotionMode value);
HandMotionMode handMotionModeFromName(std::string_view name);
std::string_view pencilAutoAimModeName(PencilAutoAimMode value);
PencilAutoAimMode pencilAutoAimModeFromName(std::string_view name);
std::string_view pencilModelAxisName(PencilModelAxis value);
PencilModelAxis pencilModelAxisFromName(std::string_view name);
std::string_view pencilModelTipName(PencilModelTip value);
PencilModelTip pencilModelTipFromName(std::string_view name);
std::string_view sceneContentTargetName(SceneContentTarget value);
SceneContentTarget sceneContentTargetFromName(std::string_view name);
std::string_view sceneContentPropertyName(SceneContentProperty value);
SceneContentProperty sceneContentPropertyFromName(std::string_view name);

// Equality compares every member, floats exactly, so a background with a NaN in it is not even
// equal to itself.
struct SceneBackground {
    std::string assetId; // empty for none
    FitMode fitMode = FitMode::Fit;
    Transform transform;
    float opacity = 1.0f;
    // White at full alpha, the neutral value if the tint is multiplied into the picture.
    Color4 tint{1.0f, 1.0f, 1.0f, 1.0f};
    float parallax = 0.0f;
    bool enabled = true;

    bool operator==(const SceneBackground&) const = default;
};

// The generated comparison includes pencilFrozen, so two hands that would save to identical files
// still compare unequal when only one of them is frozen.
struct SceneHand {
    std::string handAssetId;
    std::string handAlphaAssetId;
    std::string pencilAssetId;
    std::string pencilModelAssetId; // empty: the raster hand and pencil are drawn
    PencilModelAxis pencilModelAxis = PencilModelAxis::Auto;
    PencilModelTip pencilModelTip = PencilModelTip::Min;
    float pencilModelScale = 1.0f;
    // Stored as a name; when only the older boolean is in the file, the reader derives this value
    // from it.
    PencilAutoAimMode pencilAutoAimMode = PencilAutoAimMode::Off;
    float pencilMotionSmoothing = 0.55f; // within [0, 1] after reading
    // True while the editor holds the pencil still at the hand's stored pose; memory only, never in a file.
    bool pencilFrozen = false;
    // About -17.2 degrees about X and 6.9 degrees about Y.
    Vec3 pencilModelTilt{-0.3f, 0.12f, 0.0f}; // Euler radians
    HandMotionMode motionMode = HandMotionMode::FollowDrawing;
    Transform transform;
    Vec3 tipOffset;
    float followDelay = 0.0f;
    float smoothing = 0.18f;
    float followStrength = 1.0f;
    float rotationFollow = 1.0f;
    float jitter = 0.0f;
    float opacity = 1.0f;
    bool visible = true;
    bool enabled = true;

    bool operator==(const SceneHand&) const = default;
};

// The limits and smoothing values are plain data: neither the struct nor its reader checks them,
// so code that changes them has to keep them sensible.
struct SceneCamera {
    CameraMode mode = CameraMode::FollowDrawing;
    Vec3 position;
    Vec3 rotation; // Euler radians
    float zoom = 1.0f;
    Vec3 lookAhead;
    float lookAheadStrength = 1.0f;
    float deadZone = 0.0f;
    float positionSmoothing = 0.18f;
    float rotationSmoothing = 0.18f;
    float zoomSmoothing = 0.18f;
    float shakeAmplitude = 0.0f;
    float shakeFrequency = 1.0f;
    int32_t shakeSeed = 1;
    float shakeDrawingIntensity = 1.0f;
    float followStrength = 1.0f;
    // On by default, so the bounds below take part unless a file or the program turns this off.
    bool clampToBounds = true;
    // The default box runs from -1 to 1 in X and Y and has no depth, with both corners at Z 0.
    Vec3 boundsMin{-1.0f, -1.0f, 0.0f};
    Vec3 boundsMax{1.0f, 1.0f, 0.0f};
    bool enabled = true;

    bool operator==(const SceneCamera&) const = default;
};

// A default-constructed track targets the hand's position and has no keyframes; the reader uses
// the same values for absent keys.
struct SceneContentTrack {
    std::string id;
    SceneContentTarget target = SceneContentTarget::Hand;
    SceneContentProperty property = SceneContentProperty::Position;
    bool enabled = true;
    // The reader keeps the order of the file and checks neither times nor duplicates.
    std::vector<Keyframe> keyframes; // file order; vectors in x, y, z, scalars in x

    bool operator==(const SceneContentTrack&) const = default;
};

// Declared after the records it contains, since members held by value need complete types.
struct SceneContent {
    SceneBackground background;
    SceneHand hand;
    SceneCamera camera;
    std::vector<SceneContentTrack> tracks;

    bool operator==(const SceneContent&) const = default;
};

// These overloads stay in the namespace of the records so that nlohmann::json can find them by
// argument-dependent lookup, also for records nested in others or held in a vector.
void from_json(const nlohmann::json& json, SceneBackground& background);
void to_json(nlohmann::json& json, const SceneBackground& background);
// Gives the same keys and values as to_json, because both start from one member list, but takes
// the record straight to the writer.
void writeJson(JsonWriter& writer, const SceneBackground& background);
// Keeps pencilFrozen as it is; reads the legacy "pencilModelAutoAim" flag when "pencilAutoAimMode" is absent.
void from_json(const nlohmann::json& json, SceneHand& hand);
void to_json(nlohmann::json& json, const SceneHand& hand);
void writeJson(JsonWriter& writer, const SceneHand& hand);
void from_json(const nlohmann::json& json, SceneCamera& camera);
void to_json(nlohmann::json& json, const SceneCamera& camera);
void writeJson(JsonWriter& writer, const SceneCamera& camera);
// Also used for each element when SceneContent reads its list of tracks.
void from_json(const nlohmann::json& json, SceneContentTrack& track);
void to_json(nlohmann::json& json, const SceneContentTrack& track);
void writeJson(JsonWriter& writer, const SceneContentTrack& track);
// Runs the readers of the background, hand and camera for the sections that are present, so a
// failure in one of them leaves the content partly updated.
void from_json(const nlohmann::json& json, SceneContent& content);
void to_json(nlohmann::json& json, const SceneContent& content);
void writeJson(JsonWriter& writer, const SceneContent& content);

} // namespace kavro_engine
