// Hand and pencil placement: sprites or the 3-D pencil model, aim, follow and tip follow.

#include "render/hand_and_pencil.hpp"

#include "assets/mesh_orientation.hpp"
#include "document/fnv1a.hpp"
#include "document/project_records.hpp"
#include "document/rotation_math.hpp"
#include "mesh/mesh_bounds.hpp"
#include "render/hand_drawn_strokes.hpp"
#include "render/pencil_frame.hpp"
#include "render/plane_vector.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {
namespace {

// A larger change of global time, forwards or backwards, makes the model's tip snap instead of
// trail.
constexpr double kModelTipJumpSeconds = 0.25;
constexpr float kQuarterTurn = 1.5707964f;
// Hand and pencil (world units unless named otherwise).
constexpr float kHandHeightShare = 0.68f;
// Shares of the hand sprite's width and height, measured from its centre to the drawing tip. At
// scale (1, 1) with a square picture the tip lies at 0.41 x 0.68 = 0.279 and 0.24 x 0.68 = 0.163.
constexpr float kHandTipShareX = 0.41f;
constexpr float kHandTipShareY = 0.24f;
constexpr float kPencilSpriteCenterShare = 0.1f;
constexpr float kPencilSpriteHeightShare = 0.2f;
constexpr float kPencilModelLengthShare = 0.28f;
constexpr float kHandLeanRate = 2.6f; // radians per second without a model
// Used when smoothing is 0. It is fast rather than immediate: a step of 1/60 s covers 1 -
// exp(-1.67), about 81 percent of the gap at full strength and no delay.
constexpr float kHandInstantFollowRate = 100.0f;

// Everything of a usable pencil model that the pose and the output need.
struct PencilModel {
    const AssetRecord* asset = nullptr;
    // Callers test this pointer, not the asset: without a mesh lookup the asset stays set while
    // the mesh is null. Both are borrowed, not owned.
    const PreviewMesh* mesh = nullptr;
    float ySign = 1.0f;
    float centerZ = 0.0f;
    bool calibrated = false;
    PencilModelAxis axis = PencilModelAxis::X;
    float length = 0.001f;
    Vec3 tip;               // model space
    Vec3 baseRotation;      // Euler radians applied before the hand rotation
    float zOffset = 0.0f;   // subtracted from the stroke direction's angle
    float extraTilt = 0.0f; // added about x
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// The drawn pose of the hand: plane position, the turn about z and the tilts about x and y.
struct HandPose {
    Vec2 position;
    float angle = 0.0f;
    float rotationX = 0.0f;
    float rotationY = 0.0f;
};

Vec3 normalized(const Vec3& v)
{
    // The negated test also catches NaN, so a vector without a usable length is returned unchanged
    // rather than divided.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f)) return v;
    return {v.x / length, v.y / length, v.z / length};
}

float length3(const Vec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
float dot3(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross3(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The pencil model of the hand when it can be drawn: the hand is on, the asset is an enabled OBJ
// or glTF mesh with triangles.
PencilModel findUsablePencilModel(const SceneHand& hand, const HandPencilInputs& inputs)
{
    PencilModel model;
    if (!hand.enabled || !hand.visible || hand.pencilModelAssetId.empty() || inputs.project == nullptr) return model;
    for (const AssetRecord& asset : inputs.project->assets) {
        if (asset.id != hand.pencilModelAssetId || !asset.enabled) continue;
        if (asset.type != AssetKind::Obj && asset.type != AssetKind::Gltf) continue;
        model.asset = &asset;
        break;
    }
    if (model.asset == nullptr || !inputs.meshLookup) return model;
    const PreviewMesh* mesh = inputs.meshLookup(*model.asset);
    // The asset is cleared again on a failed mesh, and the hand then falls back to its sprites.
    if (mesh == nullptr || !mesh->isDrawable() || mesh->vertices.empty() || mesh->triangles.empty()) {
        model.asset = nullptr;
        return model;
    }
    model.mesh = mesh;
    return model;
}

// A model takes every hand setting from the scene itself (without the content tracks) except the
// frozen flag and the motion mode, which the frame sets.
SceneHand handSettings(const SceneEvaluation& evaluation, const Project* project, bool modelUsable)
{
    const SceneHand& evaluated = evaluation.content.hand;
    // The result is a copy, so the later change of rotation by the aim never reaches the project
    // or the evaluation. An index outside the project's scenes falls back to the evaluated hand.
    if (!modelUsable || project == nullptr || evaluation.sceneIndex < 0 ||
        static_cast<size_t>(evaluation.sceneIndex) >= project->scenes.size())
        return evaluated;
    SceneHand hand = project->scenes[static_cast<size_t>(evaluation.sceneIndex)].content.hand;
    hand.pencilFrozen = evaluated.pencilFrozen;
    hand.motionMode = evaluated.motionMode;
    return hand;
}

// Needs a model whose asset and mesh are both set. It fills in the length, tip and axis
// corrections that aiming, scaling and pencilTipOffset read, so it has to run before them.
void measurePencilModel(PencilModel& model, const SceneHand& hand)
{
    const PreviewMesh& mesh = *model.mesh;
    const MeshBounds bounds = vertexBounds(mesh.vertices);
    const Vec3 centre = boundsCentre(bounds);
    model.centerZ = centre.z;
    model.ySign = meshIsYDown(*model.asset) ? -1.0f : 1.0f;
    const PencilFrame frame = computePencilFrame(mesh, model.asset->pencilCalibration, model.ySign);
    // An enabled calibration that gives no valid frame counts as uncalibrated; the model is then
    // measured from its bounds and is never aimed.
    model.calibrated = model.asset->pencilCalibration.enabled && frame.valid;

    const Vec3 sides = boundsExtent(bounds);
    // The floor keeps the length of a flat mesh above zero, since the model's scale is later
    // divided by it.
    const Vec3 extent{std::max(sides.x, 0.001f), std::max(sides.y, 0.001f), std::max(sides.z, 0.001f)};
    model.axis = hand.pencilModelAxis;
    if (model.axis == PencilModelAxis::Auto) {
        // The longest side wins and ties go to the earlier axis: sides of 2, 5 and 5 choose Y.
        if (extent.x >= extent.y && extent.x >= extent.z)
            model.axis = PencilModelAxis::X;
        else if (extent.y >= extent.z)
            model.axis = PencilModelAxis::Y;
        else
            model.axis = PencilModelAxis::Z;
    }

    // The frame replaces the tip, length and rotation, while zOffset and extraTilt stay 0 because
    // baseRotation already turns the model. The axis is still set above, as aimLengthFactor reads
    // it.
    if (model.calibrated) {
        model.length = frame.length;
        model.tip = frame.tip;
        model.baseRotation = frame.rotation;
        return;
    }
    const bool atMax = hand.pencilModelTip == PencilModelTip::Max;
    const Vec3 mid{centre.x, centre.y, model.centerZ};
    if (model.axis == PencilModelAxis::X) {
        model.length = extent.x;
        model.tip = {atMax ? bounds.high.x : bounds.low.x, mid.y, 0.0f};
    } else if (model.axis == PencilModelAxis::Y) {
        model.length = extent.y;
        model.tip = {mid.x, atMax ? bounds.high.y : bounds.low.y, 0.0f};
        // A model lying along y already points a quarter turn away from x, so a stroke heading at
        // 90 degrees needs a turn of 0.
        model.zOffset = kQuarterTurn;
    } else {
        model.length = extent.z;
        model.tip = {mid.x, mid.y, atMax ? bounds.high.z : bounds.low.z};
        // A quarter turn about x brings a model standing along z down into the drawing plane.
        model.extraTilt = kQuarterTurn;
    }
}

// World offset from the hand position to the pencil tip at a hand angle.
Vec2 pencilTipOffset(const PencilModel* model, const SceneHand& hand, const Transform& pose, Vec2 tipLocal, float angle)
{
    // Sprites ignore the pose and tilts: their tip is just the local offset turned by the angle.
    if (model == nullptr) return rotatePlane(tipLocal, angle);
    // The tilts and base rotation are combined just as in the final placement. If the two differ,
    // the drawn tip leaves the drawing point.
    const Quat q = multiplyQuat(quatFromEuler({pose.rotation.x + hand.pencilModelTilt.x + model->extraTilt,
                                               pose.rotation.y + hand.pencilModelTilt.y, angle}),
                                quatFromEuler(model->baseRotation));
    const Vec3 r = rotateVector(q, {model->tip.x, model->ySign * model->tip.y, model->tip.z - model->centerZ});
    // Depth enlarges the offset like perspective. At z = 1 the first factor is 0.65, making the
    // offset about 1.54 times larger. Each factor stops at 0.25, so depth cannot bring the divisor
    // to zero or below. The z part uses scaleY because the placement scales z by it too.
    const float d = std::max(1.0f - 0.35f * std::clamp(pose.position.z, -64.0f, 64.0f), 0.25f) *
                    std::max(1.0f - 0.35f * model->scaleY * r.z, 0.25f);
    return {r.x * model->scaleX / d, r.y * model->scaleY / d};
}

struct AimResult {
    Vec3 target;        // Euler radians
    float reach = 0.0f; // aim length A, world units
};

// Aim of a calibrated model: the pencil leans in from the lower-left corner of the view or from
// the viewer, reaching a share of the view height.
AimResult aimTarget(const SceneHand& hand, const HandPencilInputs& inputs)
{
    const DrawView& view = inputs.view;
    const float a = view.camera.angle;
    // The view's height in world units: 1080 px at 540 px per unit gives 2.
    const float unitsPerHeight = view.constants.height / cameraPixelsPerUnit(view);
    const Vec2 tip = inputs.tip.activeTip;
    const Transform& transform = hand.transform;
    AimResult result;
    Vec3 d;
    Vec3 reference;
    if (hand.pencilAutoAimMode == PencilAutoAimMode::FromCameraCorner) {
        // Nine tenths of the way from the view's centre to its corner, turned with the camera so
        // that it stays in the same place on screen.
        const Vec2 cornerOffset = Vec2{-0.9f * view.constants.width, -0.9f * view.constants.height} *
                                  (1.0f / (2.0f * cameraPixelsPerUnit(view)));
        const Vec2 corner = view.camera.center + rotatePlane(cornerOffset, a);
        // In a view 2 units high, a tip 3 units from the corner asks for 1.26 and is held to 0.84;
        // a tip on the corner still gets 0.2.
        result.reach = std::clamp(0.42f * planeLength(tip - corner), 0.1f * unitsPerHeight, 0.42f * unitsPerHeight);
        // With the tip practically on the corner there is no direction to take, so the camera's
        // own up direction stands in.
        const Vec2 u = unitOr(tip - corner, Vec2{-std::sin(a), std::cos(a)}, 1e-4f);
        // The z part tips the pencil about 33 degrees out of the drawing plane; the other mode
        // tips it about 70 degrees, nearly along the line of sight.
        d = normalized({0.84f * u.x, 0.84f * u.y, -0.54f});
        reference = {0.0f, 0.0f, 1.0f};
    } else {
        result.reach = 0.3f * unitsPerHeight;
        d = normalized({-0.34f * std::sin(a), 0.34f * std::cos(a), -0.94f});
        // Here d runs close to the z axis, which would make z a poor reference, so the camera's
        // right direction is used.
        reference = {std::cos(a), std::sin(a), 0.0f};
    }
    // Removing the part of the reference that lies along d leaves a vector square to d, which
    // fixes the roll about the pencil's length. If almost nothing is left, the camera's right
    // direction replaces it.
    const float along = dot3(d, reference);
    Vec3 r{reference.x - d.x * along, reference.y - d.y * along, reference.z - d.z * along};
    r = length3(r) < 1e-4f ? Vec3{std::cos(a), std::sin(a), 0.0f} : normalized(r);
    const Vec3 c = normalized(cross3(d, r));
    // Crossing back makes e square to both c and d even when r is the fallback and not exactly
    // square, so the three columns form a proper rotation.
    const Vec3 e = normalized(cross3(c, d));
    // Columns d, e, c: the model's x axis goes to d, y to e and z to c.
    const float rows[3][3] = {{d.x, e.x, c.x}, {d.y, e.y, c.y}, {d.z, e.z, c.z}};
    result.target = eulerFromQuat(quatFromRotationRows(rows),
                                  {transform.rotation.x + hand.pencilModelTilt.x,
                                   transform.rotation.y + hand.pencilModelTilt.y, transform.rotation.z});
    return result;
}

// Turns the wanted reach into a multiple of the model's normal length. At hand scale (1, 1) a
// reach of 0.84 gives 0.84 / 0.28 = 3. The clamp holds the result between 0.01 and 8.
float aimLengthFactor(const PencilModel& model, const SceneHand& hand, float reach)
{
    const Vec3& scale = hand.transform.scale;
    const float across = model.axis == PencilModelAxis::X ? std::abs(scale.x) : 1.0f;
    const float unit = std::max(0.28f * std::max(std::abs(scale.y) * across, 0.001f), 0.001f);
    return std::clamp(reach / unit, 0.01f, 8.0f);
}

// Aims a calibrated model: smooths the aimed rotation, turns the hand transform to it and sets the
// length factor k (1 without aim). False when the model is not aimed.
bool aimPencilModel(PencilModel& model, SceneHand& hand, const SceneEvaluation& evaluation,
                    const HandPencilInputs& inputs, PencilAimState& state, float& k)
{
    k = 1.0f;
    if (!model.calibrated || hand.pencilFrozen || hand.pencilAutoAimMode == PencilAutoAimMode::Off) {
        // Dropping the state makes the next aim start at its target instead of turning in from an
        // old rotation.
        state.valid = false;
        return false;
    }
    const AimResult aim = aimTarget(hand, inputs);
    k = aimLengthFactor(model, hand, aim.reach);
    const int32_t mode = static_cast<int32_t>(hand.pencilAutoAimMode);
    // Blending continues only within one scene and one aim mode; a change of either snaps to the
    // new target.
    if (state.valid && state.sceneIndex == evaluation.sceneIndex && state.autoAimMode == mode) {
        const float s = std::clamp(hand.pencilMotionSmoothing, 0.0f, 1.0f);
        // The exponential makes the easing independent of the frame rate. The rate falls from 18
        // to 3.5 per second as smoothing rises: at s = 0.5 it is 10.75, so a step of 1/60 s covers
        // about 16 percent. Zero smoothing takes the target at once.
        const float f = s <= 0.0f ? 1.0f : std::clamp(1.0f - std::exp(-inputs.dt * (18.0f - 14.5f * s)), 0.0f, 1.0f);
        state.rotation = slerpEuler(state.rotation, aim.target, f);
    } else {
        state.rotation = aim.target;
        state.valid = true;
        state.sceneIndex = evaluation.sceneIndex;
        state.autoAimMode = mode;
    }
    // The tilts are taken off here because pencilTipOffset and the placement add them again; the
    // sum then equals the smoothed rotation.
    hand.transform.rotation = {state.rotation.x - hand.pencilModelTilt.x - model.extraTilt,
                               state.rotation.y - hand.pencilModelTilt.y, state.rotation.z};
    return true;
}

// Position, angle and scene index are left as they are, since the next follow step overwrites the
// pose while valid is false. Clearing the offsets keeps an old resume from shifting that new
// start.
void invalidateFollow(PencilFollowState& state)
{
    state.valid = false;
    state.offsetPending = false;
    state.positionOffset = {};
    state.angleOffset = 0.0f;
}

// Follows the active tip with the smoothed state and returns the drawn pose (jitter included).
HandPose followDrawing(const PencilModel* model, const SceneHand& hand, const SceneEvaluation& evaluation,
                       const HandPencilInputs& inputs, PencilFollowState& state, Vec2 tipLocal)
{
    const Transform& transform = hand.transform;
    const float dt = inputs.dt;
    const Vec2 tip = inputs.tip.activeTip;
    // The tip swings round as the hand turns, so the offset has to be computed anew for each
    // angle.
    const auto offset = [&](float angle) { return pencilTipOffset(model, hand, transform, tipLocal, angle); };
    if (state.sceneIndex != evaluation.sceneIndex) {
        invalidateFollow(state);
        state.sceneIndex = evaluation.sceneIndex;
    }

    const Vec2 direction = inputs.tip.activeDirection;
    const float zOffset = model != nullptr ? model->zOffset : 0.0f;
    // The turn from the hand's own rotation to the stroke direction, wrapped to the shorter way:
    // from 170 to -170 degrees it is 20, not -340. rotationFollow then takes its share, so 0.5 of
    // a 40 degree turn is 20.
    float delta = wrapTurns(std::atan2(direction.y, direction.x) - zOffset - transform.rotation.z, kHalfTurn);
    if (model == nullptr) delta = std::clamp(delta, -kHandLeanRate * dt, kHandLeanRate * dt);
    float targetAngle = transform.rotation.z + std::clamp(hand.rotationFollow, 0.0f, 1.0f) * delta;
    // The offsets are the gap between the seeded pose and the target. The angle comes first
    // because the position gap depends on the tip offset at that angle. Adding both back below
    // makes the first target equal the seeded pose, so that step does not move the hand.
    if (state.offsetPending) {
        state.angleOffset = wrapTurns(state.angle - targetAngle, kHalfTurn);
        state.positionOffset = state.position - (tip - offset(targetAngle + state.angleOffset));
        state.offsetPending = false;
    }
    targetAngle += state.angleOffset;
    // The hand is placed so that its pencil tip, not its centre, meets the drawing tip.
    const Vec2 targetPosition = tip - offset(targetAngle) + state.positionOffset;

    const float s = std::clamp(model != nullptr ? hand.pencilMotionSmoothing : hand.smoothing, 0.0f, 1.0f);
    const float rate = s <= 0.0f ? kHandInstantFollowRate : 18.0f - 14.5f * s;
    // The delay divides the step rather than postponing it: 0.25 halves it. A follow strength of 0
    // leaves a valid state where it is.
    const float h = std::clamp((1.0f - std::exp(-rate * dt)) * std::clamp(hand.followStrength, 0.0f, 1.0f) /
                                   (std::max(hand.followDelay, 0.0f) * 4.0f + 1.0f),
                               0.0f, 1.0f);
    if (state.valid) {
        state.position = state.position + (targetPosition - state.position) * h;
        float step = wrapTurns(targetAngle - state.angle, kFollowWrapLimit) * h;
        if (model != nullptr) {
            // Caps how fast a model may turn, from 12 radians per second without smoothing to 2.5
            // at full smoothing, so a sharp corner in the stroke does not flip the pencil in one
            // frame.
            const float limit = (12.0f - 9.5f * s) * dt;
            step = std::clamp(step, -limit, limit);
        }
        state.angle += step;
    } else {
        // First use, or first after an invalidation: there is no pose to blend from, so the target
        // is taken whole.
        state.position = targetPosition;
        state.angle = targetAngle;
        state.valid = true;
    }
    // The resume offsets shrink with the same step as the follow: at h = 0.16, ten steps leave
    // about 17 percent of them.
    if (model != nullptr) {
        state.positionOffset = state.positionOffset * (1.0f - h);
        state.angleOffset *= 1.0f - h;
    }

    // The phase comes from the global time and the camera's shake seed, so the same moment gives
    // the same jitter. It goes into the returned pose only; in the state it would feed back into
    // the next step.
    const float phi = static_cast<float>(evaluation.globalSeconds * 7.0) +
                      static_cast<float>(evaluation.content.camera.shakeSeed) * 0.71f;
    HandPose pose;
    pose.position = state.position + Vec2{std::sin(phi) * hand.jitter, std::cos(1.31f * phi) * hand.jitter * 0.65f};
    pose.angle = state.angle + std::sin(0.83f * phi) * hand.jitter * 0.35f;
    pose.rotationX = transform.rotation.x;
    pose.rotationY = transform.rotation.y;
    return pose;
}

// The model's tip follow: the placed tip trails the drawing tip by a bounded distance.
void followModelTip(HandPose& pose, const PencilModel& model, const SceneHand& hand, const SceneEvaluation& evaluation,
                    const HandPencilInputs& inputs, ModelTipFollowState& state, Vec2 tipLocal)
{
    // Uses the angle already chosen by the aim or the follow. The position in the pose is replaced
    // at the end, so for a following model only the angles of the earlier step remain.
    const Vec2 target = inputs.tip.activeTip - pencilTipOffset(&model, hand, hand.transform, tipLocal, pose.angle);
    const float s = std::clamp(hand.pencilMotionSmoothing, 0.0f, 1.0f);
    const bool smooth = state.valid && state.sceneIndex == evaluation.sceneIndex &&
                        std::abs(evaluation.globalSeconds - state.lastGlobalSeconds) <= kModelTipJumpSeconds &&
                        s > 0.0f;
    if (smooth) {
        state.position =
            state.position + (target - state.position) * (1.0f - std::exp(-inputs.dt * (24.0f - 22.0f * s)));
        // The permitted lag is set in pixels and converted to world units, so it looks the same at
        // every zoom: smoothing 0.5 allows 4 px.
        const float lag = s * 8.0f / cameraPixelsPerUnit(inputs.view);
        const Vec2 remaining = state.position - target;
        const float distance = planeLength(remaining);
        // Pulls a tip that trails too far back to exactly the lag distance on the same line. The
        // small floor also keeps the division away from a zero distance.
        if (distance > std::max(lag, 1e-6f)) state.position = target + remaining * (lag / distance);
    } else {
        state.position = target;
        state.valid = true;
        state.sceneIndex = evaluation.sceneIndex;
    }
    // Stored after a snap as well, so that the next frame measures its time gap from here.
    state.lastGlobalSeconds = evaluation.globalSeconds;
    pose.position = state.position;
}

// A quad centred at `center` in hand coordinates, turned and placed like the hand.
void emitHandQuad(std::vector<CanvasVertex>& list, const DrawView& view, const HandPose& pose, Vec2 center, float width,
                  float height, const Color4& color)
{
    const auto corner = [&](float x, float y) {
        // The corner is turned about the hand's origin, not the quad's centre, so a pencil quad
        // set off to one side swings with the hand.
        return worldToScreen(view, pose.position + rotatePlane(center + Vec2{x, y}, pose.angle));
    };
    const float hw = width * 0.5f;
    const float hh = height * 0.5f;
    emitTexturedQuad(list, corner(-hw, hh), corner(hw, hh), corner(hw, -hh), corner(-hw, -hh), color, 1.0f, 1.0f, 0.0f,
                     0.0f, 0.0f);
}

float textureAspect(const SpriteTextureSize& texture)
{
    return static_cast<float>(texture.width) / static_cast<float>(std::max(texture.height, 1));
}

} // namespace

// Fills either the returned model placement or the sprite lists, never both. Settings come first,
// then measuring, aiming and scaling, then the pose, and last the output, as each stage reads what
// the previous one set.
PencilModelPlacement placeHandAndPencil(SceneEvaluation& evaluation, const HandPencilInputs& inputs,
                                        HandPencilStates states, std::vector<CanvasVertex>& handList,
                                        std::vector<CanvasVertex>& pencilList)
{
    PencilModelPlacement placement;
    // Cleared before the early returns so that no model transform from an earlier draw stays
    // marked as valid.
    evaluation.pencilModelTransformValid = false;
    evaluation.pencilModelAssetId.clear();

    PencilModel model = findUsablePencilModel(evaluation.content.hand, inputs);
    const bool modelUsable = model.mesh != nullptr;
    if (!modelUsable) states.aim.valid = false;
    // When nothing is being drawn, all three states are dropped, so the hand starts at the next
    // stroke instead of gliding over from the last one.
    if (!inputs.tip.drawingActive) {
        invalidateFollow(states.follow);
        states.aim.valid = false;
        states.tipFollow.valid = false;
        return placement;
    }
    if (!inputs.handTexture.present && !inputs.pencilTexture.present && !modelUsable) return placement;

    SceneHand hand = handSettings(evaluation, inputs.project, modelUsable);
    float k = 1.0f;
    bool aiming = false;
    if (modelUsable) {
        measurePencilModel(model, hand);
        aiming = aimPencilModel(model, hand, evaluation, inputs, states.aim, k);
        // Each axis follows its own hand scale once.
        const float f = kPencilModelLengthShare * std::max(hand.pencilModelScale, 0.01f) * k / model.length;
        model.scaleX = std::max(std::abs(hand.transform.scale.x), 0.001f) * f;
        model.scaleY = std::max(std::abs(hand.transform.scale.y), 0.001f) * f;
    }
    const PencilModel* modelPointer = modelUsable ? &model : nullptr;

    // Width and height each follow their own scale once: at scale (1, 1) the hand is kHandHeightShare
    // high and as wide as its picture's aspect says.
    const float handHeight = kHandHeightShare * std::abs(hand.transform.scale.y);
    const float handAspect = inputs.handTexture.present ? textureAspect(inputs.handTexture) : 1.0f;
    // At scale (1, 1) a picture with aspect 1.5 gives a hand 0.68 high and 1.02 wide.
    const float handWidth = kHandHeightShare * std::max(std::abs(hand.transform.scale.x), 0.001f) * handAspect;
    const Vec2 tipLocal{kHandTipShareX * handWidth + hand.tipOffset.x, kHandTipShareY * handHeight + hand.tipOffset.y};

    const bool following = hand.motionMode == HandMotionMode::FollowDrawing;
    // The scene's own pose, kept as it is when the hand neither follows nor aims, or when the
    // pencil is frozen.
    HandPose pose{{hand.transform.position.x, hand.transform.position.y},
                  hand.transform.rotation.z,
                  hand.transform.rotation.x,
                  hand.transform.rotation.y};
    // An aimed model is put straight on the tip in any motion mode; the follow state is dropped so
    // that a later follow does not start from an outdated pose.
    if (aiming) {
        invalidateFollow(states.follow);
        pose.position =
            inputs.tip.activeTip - pencilTipOffset(modelPointer, hand, hand.transform, tipLocal, pose.angle);
    } else if (!hand.pencilFrozen && following) {
        pose = followDrawing(modelPointer, hand, evaluation, inputs, states.follow, tipLocal);
    } else if (!following) {
        // A frozen hand in follow mode reaches none of the branches, so its follow state survives
        // the freeze.
        invalidateFollow(states.follow);
    }

    // Runs after an aim as well, smoothing the exact position set there when the hand follows the
    // drawing.
    if (modelUsable && !hand.pencilFrozen && following)
        followModelTip(pose, model, hand, evaluation, inputs, states.tipFollow, tipLocal);
    else
        states.tipFollow.valid = false;

    const float opacity = std::clamp(hand.opacity, 0.0f, 1.0f);
    if (modelUsable) {
        const Vec3 first{pose.rotationX + hand.pencilModelTilt.x + model.extraTilt,
                         pose.rotationY + hand.pencilModelTilt.y, pose.angle};
        placement.placed = true;
        placement.assetId = model.asset->id;
        placement.mesh = model.mesh;
        placement.position = pose.position;
        placement.positionZ = hand.transform.position.z;
        placement.scaleX = model.scaleX;
        placement.scaleY = model.scaleY;
        placement.scaleZ = model.scaleY;
        // The base rotation is the right-hand factor, so it acts on the mesh first and the hand's
        // turn and tilts come after it.
        placement.rotation =
            eulerFromQuat(multiplyQuat(quatFromEuler(first), quatFromEuler(model.baseRotation)), first);
        placement.alpha = opacity;
        placement.ySign = model.ySign;
        placement.meshCenterZ = model.centerZ;
        placement.idHash = static_cast<uint32_t>(fnv1a64(model.asset->id));
        // Reports the pose in the hand's own terms: the model tilt, extra tilt and base rotation
        // are left out, and the scale is the hand's, not the model's fitted one.
        evaluation.pencilModelTransform = {{pose.position.x, pose.position.y, hand.transform.position.z},
                                           {pose.rotationX, pose.rotationY, pose.angle},
                                           hand.transform.scale};
        evaluation.pencilModelTransformValid = true;
        evaluation.pencilModelAssetId = model.asset->id;
        return placement;
    }

    const Color4 color{1.0f, 1.0f, 1.0f, opacity};
    if (inputs.handTexture.present) emitHandQuad(handList, inputs.view, pose, {}, handWidth, handHeight, color);
    if (inputs.pencilTexture.present) {
        const float pencilHeight = kPencilSpriteHeightShare * handHeight;
        const float pencilWidth =
            kPencilSpriteHeightShare * kHandHeightShare * std::max(std::abs(hand.transform.scale.x), 0.001f);
        // The pencil's centre sits a tenth of the hand's width along the hand's x axis. At scale
        // (1, 1) it is 0.2 x 0.68 = 0.136 high, and an aspect of 4 makes it 0.544 wide.
        emitHandQuad(pencilList, inputs.view, pose, {kPencilSpriteCenterShare * handWidth, 0.0f},
                     textureAspect(inputs.pencilTexture) * pencilWidth, pencilHeight, color);
    }
    return placement;
}

} // namespace kavro_engine
