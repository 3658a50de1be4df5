// The Scene Content section's numeric rows.

#include "editor/inspector/inspector_scene_content_rows.hpp"

#include <algorithm>
#include <array>

namespace kavro_engine {

namespace {

using G = SceneContentRowGroup;
using P = SceneContentProperty;
using Fix = SceneContentRowFix;
// Holds a constant table that describes each numeric row of the section, plus the helpers that
// work from a single row. A row stores no address of its value, only a function that finds it in
// whatever SceneContent it is given, so the same table serves the live document and a freshly
// built default one. A caller takes the rows from the span, applies scalar or vector to its
// content to reach the value, and passes a changed scalar through the fix step. The default
// helpers use the same accessors, so a reset reads the very field that the row edits. The table is
// const and the helpers keep no state between calls.
constexpr SceneContentTarget kHand = SceneContentTarget::Hand;
// The four bounds rows carry this target with Position as well, although each edits a single
// component of boundsMin or boundsMax. Their indicatorId is null, so the pair does not lead to a
// keyframe indicator there. The same holds for the background and pencil rows, which carry Hand.
constexpr SceneContentTarget kCamera = SceneContentTarget::Camera;

// Accessors: the table's rows name their value through these.
#define KAVRO_SCALAR(expr) [](SceneContent& c) -> float* { return &c.expr; }, nullptr
// Each macro fills two neighbouring fields of SceneContentRow, scalar and then vector, so a row
// has exactly one of them set and the other null. Changing the order of those fields in the struct
// means changing both macros. The lambdas capture nothing, which is what lets them convert to
// plain function pointers.
#define KAVRO_VECTOR(expr) nullptr, [](SceneContent& c) -> Vec3* { return &c.expr; }

// clang-format off
const std::array<SceneContentRow, 28> kRows = {{
    {"Opacity", G::BackgroundOpacity, KAVRO_SCALAR(background.opacity), nullptr, kHand, P::Opacity,
     0.01f, "%.2f", true, 0.0f, true, 1.0f, true, 0.35f, 1.0f, Fix::None, "Background opacity changed", "Background opacity"},
    {"Parallax", G::BackgroundParallax, KAVRO_SCALAR(background.parallax), nullptr, kHand, P::Opacity,
     0.01f, "%.2f", false, 0.0f, false, 0.0f, true, -0.5f, 0.5f, Fix::None, "Background parallax changed", "Background parallax"},

    {"Model scale", G::PencilModel, KAVRO_SCALAR(hand.pencilModelScale), nullptr, kHand, P::Scale,
     0.01f, "%.2f", true, 0.01f, false, 0.0f, true, 0.8f, 1.2f, Fix::AtLeastMin, "Pencil model scale changed", "Pencil model scale",
     "Final multiplier after automatic fit. Large values may extend outside the viewport."},
    {"Model tilt", G::PencilModel, KAVRO_VECTOR(hand.pencilModelTilt), nullptr, kHand, P::Rotation,
     0.01f, "%.2f rad", false, 0.0f, false, 0.0f, false, 0.0f, 0.0f, Fix::None, "Pencil model tilt changed", "Pencil model tilt"},
    {"Motion smoothing", G::PencilMotion, KAVRO_SCALAR(hand.pencilMotionSmoothing), nullptr, kHand, P::Smoothing,
     0.01f, "%.2f", true, 0.01f, false, 0.0f, true, 0.0f, 1.0f, Fix::UnitRange, "Pencil motion smoothing changed", "Pencil motion smoothing"},

    {"Tip offset", G::Hand, KAVRO_VECTOR(hand.tipOffset), nullptr, kHand, P::Position,
     0.005f, "%.3f", false, 0.0f, false, 0.0f, false, 0.0f, 0.0f, Fix::None, "Hand tip offset changed", "Hand tip offset"},
    {"Follow delay", G::Hand, KAVRO_SCALAR(hand.followDelay), "##content_hand_delay", kHand, P::FollowDelay,
     0.01f, "%.2f s", true, 0.0f, false, 0.0f, true, 0.0f, 2.0f, Fix::AtLeastMin, "Hand follow delay changed", "Hand follow delay"},
    {"Smoothing", G::Hand, KAVRO_SCALAR(hand.smoothing), "##content_hand_smoothing", kHand, P::Smoothing,
     0.01f, "%.2f", true, 0.0f, true, 1.0f, true, 0.1f, 1.0f, Fix::None, "Hand smoothing changed", "Hand smoothing"},
    {"Follow strength", G::Hand, KAVRO_SCALAR(hand.followStrength), "##content_hand_strength", kHand, P::FollowStrength,
     0.01f, "%.2f", true, 0.0f, true, 1.0f, true, 0.25f, 1.0f, Fix::None, "Hand follow strength changed", "Hand follow strength"},
    {"Rotation follow", G::Hand, KAVRO_SCALAR(hand.rotationFollow), "##content_hand_rotation", kHand, P::RotationFollow,
     0.01f, "%.2f", true, 0.0f, true, 1.0f, true, 0.25f, 1.0f, Fix::None, "Hand rotation follow changed", "Hand rotation follow"},
    {"Jitter", G::Hand, KAVRO_SCALAR(hand.jitter), "##content_hand_jitter", kHand, P::Jitter,
     0.001f, "%.3f", true, 0.0f, false, 0.0f, true, 0.0f, 0.02f, Fix::AtLeastMin, "Hand jitter changed", "Hand jitter"},
    {"Opacity", G::Hand, KAVRO_SCALAR(hand.opacity), "##content_hand_opacity", kHand, P::Opacity,
     0.01f, "%.2f", true, 0.0f, true, 1.0f, true, 0.35f, 1.0f, Fix::None, "Hand opacity changed", "Hand opacity"},

    {"Camera Position", G::Camera, KAVRO_VECTOR(camera.position), "##content_camera_position", kCamera, P::Position,
     0.01f, "%.3f", false, 0.0f, false, 0.0f, false, 0.0f, 0.0f, Fix::None, nullptr, nullptr},
    {"Camera Rotation", G::Camera, KAVRO_VECTOR(camera.rotation), "##content_camera_rotation", kCamera, P::Rotation,
     0.01f, "%.3f", false, 0.0f, false, 0.0f, false, 0.0f, 0.0f, Fix::None, nullptr, nullptr},
    {"Look ahead", G::Camera, KAVRO_VECTOR(camera.lookAhead), "##content_camera_lookahead", kCamera, P::LookAhead,
     0.01f, "%.3f", false, 0.0f, false, 0.0f, false, 0.0f, 0.0f, Fix::None, nullptr, nullptr},
    {"Zoom", G::Camera, KAVRO_SCALAR(camera.zoom), "##content_camera_zoom", kCamera, P::Zoom,
     0.01f, "%.2f", true, 0.01f, false, 0.0f, true, 0.75f, 1.5f, Fix::AtLeastMin, "Camera zoom changed", "Camera zoom"},
    {"Dead zone", G::Camera, KAVRO_SCALAR(camera.deadZone), "##content_camera_deadzone", kCamera, P::DeadZone,
     0.01f, "%.2f", true, 0.0f, false, 0.0f, true, 0.0f, 0.25f, Fix::AtLeastMin, "Camera dead zone changed", "Camera dead zone"},
    {"Follow strength", G::Camera, KAVRO_SCALAR(camera.followStrength), "##content_camera_strength", kCamera, P::FollowStrength,
     0.01f, "%.2f", true, 0.0f, true, 1.0f, true, 0.25f, 1.0f, Fix::None, "Camera follow strength changed", "Camera follow strength"},
    {"Shake", G::Camera, KAVRO_SCALAR(camera.shakeAmplitude), "##content_camera_shake", kCamera, P::ShakeAmount,
     0.01f, "%.2f", true, 0.0f, false, 0.0f, true, 0.0f, 0.05f, Fix::AtLeastMin, "Camera shake changed", "Camera shake"},
    {"Position smoothing", G::Camera, KAVRO_SCALAR(camera.positionSmoothing), "##content_camera_pos_smooth", kCamera, P::PositionSmoothing,
     0.01f, "%.2f", true, 0.0f, true, 1.0f, true, 0.1f, 1.0f, Fix::None, "Camera position smoothing changed", "Camera position smoothing"},
    {"Rotation smoothing", G::Camera, KAVRO_SCALAR(camera.rotationSmoothing), "##content_camera_rot_smooth", kCamera, P::RotationSmoothing,
     0.01f, "%.2f", true, 0.0f, true, 1.0f, true, 0.1f, 1.0f, Fix::None, "Camera rotation smoothing changed", "Camera rotation smoothing"},
    {"Zoom smoothing", G::Camera, KAVRO_SCALAR(camera.zoomSmoothing), "##content_camera_zoom_smooth", kCamera, P::ZoomSmoothing,
     0.01f, "%.2f", true, 0.0f, true, 1.0f, true, 0.1f, 1.0f, Fix::None, "Camera zoom smoothing changed", "Camera zoom smoothing"},
    {"Shake frequency", G::Camera, KAVRO_SCALAR(camera.shakeFrequency), "##content_camera_frequency", kCamera, P::ShakeFrequency,
     0.05f, "%.2f Hz", true, 0.0f, false, 0.0f, true, 1.0f, 8.0f, Fix::None, "Camera shake frequency changed", "Camera shake frequency"},
    {"Shake while drawing", G::Camera, KAVRO_SCALAR(camera.shakeDrawingIntensity), "##content_camera_drawing_shake", kCamera, P::ShakeDrawingIntensity,
     0.05f, "%.2f", true, 0.0f, false, 0.0f, true, 0.0f, 0.05f, Fix::None, "Camera drawing shake intensity changed", "Camera drawing shake intensity"},

    {"Bounds min X", G::CameraBounds, KAVRO_SCALAR(camera.boundsMin.x), nullptr, kCamera, P::Position,
     0.01f, "%.2f", false, 0.0f, false, 0.0f, true, -1.0f, 0.0f, Fix::None, "Camera bounds changed", "Camera bounds min X"},
    {"Bounds max X", G::CameraBounds, KAVRO_SCALAR(camera.boundsMax.x), nullptr, kCamera, P::Position,
     0.01f, "%.2f", false, 0.0f, false, 0.0f, true, 0.0f, 1.0f, Fix::None, "Camera bounds changed", "Camera bounds max X"},
    {"Bounds min Y", G::CameraBounds, KAVRO_SCALAR(camera.boundsMin.y), nullptr, kCamera, P::Position,
     0.01f, "%.2f", false, 0.0f, false, 0.0f, true, -1.0f, 0.0f, Fix::None, "Camera bounds changed", "Camera bounds min Y"},
    {"Bounds max Y", G::CameraBounds, KAVRO_SCALAR(camera.boundsMax.y), nullptr, kCamera, P::Position,
     0.01f, "%.2f", false, 0.0f, false, 0.0f, true, 0.0f, 1.0f, Fix::None, "Camera bounds changed", "Camera bounds max Y"},
}};
// clang-format on

#undef KAVRO_SCALAR
#undef KAVRO_VECTOR

} // namespace

// Labels do not identify a row: "Opacity" and "Follow strength" both occur twice, in different
// groups. Code that looks for one row needs the group as well as the label.
std::span<const SceneContentRow> sceneContentRows()
{
    // The span owns nothing; it views the namespace-scope array, so it can be kept for as long as
    // the program runs.
    return kRows;
}

// Works in place on the value the caller hands over and reads only fix and min from the row. The
// table gives vector rows no fix, so there is no three-component counterpart.
void fixSceneContentValue(const SceneContentRow& row, float& value)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added fix that is not handled here.
    switch (row.fix) {
    case Fix::None: break;
    // Only the lower end is held. With Zoom, whose min is 0.01, a value of -0.5 becomes 0.01 while
    // 3.0 stays as it is.
    case Fix::AtLeastMin: value = std::max(value, row.min); break;
    // Uses fixed limits and not the row's own. Motion smoothing has no upper clamp on its field,
    // so a value of 1.4 is brought down to 1.0 here.
    case Fix::UnitRange: value = std::clamp(value, 0.0f, 1.0f); break;
    }
}

// Returns 0 for a vector row, which is indistinguishable from a real default of zero; check
// row.scalar first if the difference matters.
float sceneContentRowDefault(const SceneContentRow& row)
{
    // Built anew on each call, and not const because the accessors take a mutable reference.
    SceneContent defaults;
    // The accessor points into the local object, so the value has to be copied out before the
    // function returns; handing back the pointer would leave it dangling.
    return row.scalar ? *row.scalar(defaults) : 0.0f;
}

// The counterpart for rows with a vector accessor; a scalar row gives a value-initialised Vec3.
Vec3 sceneContentRowVectorDefault(const SceneContentRow& row)
{
    SceneContent defaults;
    // Tests the accessor before calling it, since scalar rows hold null here. As above, the result
    // is a copy that outlives the local content.
    return row.vector ? *row.vector(defaults) : Vec3{};
}

} // namespace kavro_engine
