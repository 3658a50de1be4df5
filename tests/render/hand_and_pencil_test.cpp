// Hand and pencil placement: sprites, follow, lean, the pencil model with aim and tip follow.

#include "render/hand_and_pencil.hpp"

#include "assets/image_decode.hpp"
#include "document/project_records.hpp"
#include "document/rotation_math.hpp"
#include "document/scene_records.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kavro_engine {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A scene with a hand in it, sprites or a pencil model, and the three follow states.
struct HandScene {
    Project project;
    PreviewMesh pencilMesh;
    SceneEvaluation evaluation;
    PencilFollowState follow;
    PencilAimState aim;
    ModelTipFollowState tipFollow;
    std::vector<CanvasVertex> handList;
    std::vector<CanvasVertex> pencilList;

    HandScene()
    {
        project.scenes.resize(1);
        evaluation.sceneIndex = 0;
        SceneHand& hand = evaluation.content.hand;
        hand.smoothing = 0.0f;
        hand.rotationFollow = 0.0f;
        hand.followStrength = 1.0f;
        hand.followDelay = 0.0f;
        // A pencil 2 units long along x, with a triangle so that it can be filled.
        pencilMesh.vertices = {{0.0f, -0.1f, -0.1f}, {2.0f, 0.1f, 0.1f}, {1.0f, 0.1f, -0.1f}};
        pencilMesh.edges = {{0u, 1u}};
        pencilMesh.triangles = {{0u, 1u, 2u}};
    }

    void usePencilModel(bool calibrated)
    {
        AssetRecord asset;
        asset.id = "asset-pencil";
        asset.type = AssetKind::Obj;
        if (calibrated) {
            PencilCalibration& c = asset.pencilCalibration;
            c.tip = {{2.0f, 0.0f, 0.0f}, true, {}};
            c.back = {{0.0f, 0.0f, 0.0f}, true, {}};
            c.up = {{0.0f, 1.0f, 0.0f}, true, {}};
            c.enabled = true;
        }
        project.assets = {asset};
        evaluation.content.hand.pencilModelAssetId = asset.id;
        syncSceneHand();
    }
    // A model takes its settings from the scene itself.
    void syncSceneHand() { project.scenes[0].content.hand = evaluation.content.hand; }

    SpriteTextureSize handTexture{true, 200, 100};

    PencilModelPlacement draw(Vec2 tip, double seconds, Vec2 direction = {1.0f, 0.0f}, bool withHandTexture = true)
    {
        HandPencilInputs inputs;
        inputs.project = &project;
        inputs.meshLookup = [this](const AssetRecord&) { return &pencilMesh; };
        ViewportRect rect;
        rect.width = 600.0f;
        rect.height = 400.0f;
        rect.valid = true;
        inputs.view = {makeViewConstants(rect), {}};
        inputs.tip.activeTip = tip;
        inputs.tip.activeDirection = direction;
        inputs.tip.drawingActive = true;
        inputs.dt = kDt;
        inputs.handTexture = handTexture;
        inputs.handTexture.present = withHandTexture;
        inputs.pencilTexture = {withHandTexture, 50, 10};
        evaluation.globalSeconds = seconds;
        handList.clear();
        pencilList.clear();
        return placeHandAndPencil(evaluation, inputs, {follow, aim, tipFollow}, handList, pencilList);
    }
};

TEST(HandAndPencil, NoActiveDrawingDrawsNothingAndResetsTheStates)
{
    HandScene scene;
    scene.follow = {true, 0, {1.0f, 1.0f}, 0.5f, true, {0.2f, 0.0f}, 0.1f};
    scene.aim.valid = true;
    scene.tipFollow.valid = true;
    HandPencilInputs inputs;
    inputs.handTexture = {true, 10, 10};
    std::vector<CanvasVertex> hand, pencil;
    const PencilModelPlacement placement =
        placeHandAndPencil(scene.evaluation, inputs, {scene.follow, scene.aim, scene.tipFollow}, hand, pencil);
    EXPECT_FALSE(placement.placed);
    EXPECT_TRUE(hand.empty());
    EXPECT_TRUE(pencil.empty());
    EXPECT_FALSE(scene.follow.valid);
    EXPECT_EQ(scene.follow.positionOffset, Vec2{});
    EXPECT_EQ(scene.follow.angleOffset, 0.0f);
    EXPECT_FALSE(scene.aim.valid);
    EXPECT_FALSE(scene.tipFollow.valid);

    // Neither sprite nor model: nothing is drawn even while drawing.
    scene.draw({0.0f, 0.0f}, 0.0, {1.0f, 0.0f}, false);
    EXPECT_TRUE(scene.handList.empty());
}

TEST(HandAndPencil, SpriteHandFollowsTheTipAtTheSmoothingRate)
{
    struct Case {
        float smoothing;
        float followDelay;
        float fraction;
    };
    const float instant = 1.0f - std::exp(-100.0f * kDt); // about 81 % in one 60 fps draw
    const Case cases[] = {
        {0.0f, 0.0f, instant}, {0.0f, 1.0f, instant / 5.0f}, {1.0f, 0.0f, 1.0f - std::exp(-3.5f * kDt)}};
    for (const Case& c : cases) {
        HandScene scene;
        scene.evaluation.content.hand.smoothing = c.smoothing;
        scene.evaluation.content.hand.followDelay = c.followDelay;
        scene.draw({0.0f, 0.0f}, 1.0); // the first draw lands on the target
        const Vec2 start = scene.follow.position;
        scene.draw({1.0f, 0.0f}, 1.0 + kDt);
        EXPECT_NEAR(scene.follow.position.x - start.x, c.fraction, 1e-5f) << c.smoothing << " " << c.followDelay;
    }
}

TEST(HandAndPencil, SpritesSitOnTheTipAndLeanAtMostTheirRate)
{
    HandScene scene;
    scene.evaluation.content.hand.rotationFollow = 1.0f;
    scene.draw({0.5f, 0.0f}, 1.0, {0.0f, 1.0f});
    // The stroke points up; without a model the hand leans by at most 2.6 rad/s.
    EXPECT_NEAR(scene.follow.angle, 2.6f * kDt, 1e-6f);

    // The hand quad is 0.68 units high and twice as wide (the 200 x 100 picture); the pencil tip
    // (0.41 w, 0.24 h in hand coordinates) lies on the drawing tip.
    ASSERT_EQ(scene.handList.size(), 6u);
    ASSERT_EQ(scene.pencilList.size(), 6u);
    const float ppu = 0.36f * 400.0f;
    const CanvasVertex& upperLeft = scene.handList[0];
    const CanvasVertex& lowerRight = scene.handList[2];
    const float diagonal = std::hypot(lowerRight.x - upperLeft.x, lowerRight.y - upperLeft.y);
    EXPECT_NEAR(diagonal, std::hypot(1.36f, 0.68f) * ppu, 1e-2f);
    const Vec2 tipLocal{0.41f * 1.36f, 0.24f * 0.68f};
    const float a = scene.follow.angle;
    const Vec2 tipWorld{scene.follow.position.x + tipLocal.x * std::cos(a) - tipLocal.y * std::sin(a),
                        scene.follow.position.y + tipLocal.x * std::sin(a) + tipLocal.y * std::cos(a)};
    EXPECT_NEAR(tipWorld.x, 0.5f, 1e-5f);
    EXPECT_NEAR(tipWorld.y, 0.0f, 1e-5f);
    // The pencil sprite is 0.2 of the hand high and 5 times as wide (50 x 10).
    const CanvasVertex& pencilUpperLeft = scene.pencilList[0];
    const CanvasVertex& pencilUpperRight = scene.pencilList[1];
    EXPECT_NEAR(std::hypot(pencilUpperRight.x - pencilUpperLeft.x, pencilUpperRight.y - pencilUpperLeft.y),
                5.0f * 0.2f * 0.68f * ppu, 1e-2f);
    EXPECT_FALSE(scene.evaluation.pencilModelTransformValid);
}

float screenLength(const CanvasVertex& a, const CanvasVertex& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

TEST(HandAndPencil, SpritesKeepTheirPicturesAspectAtAnyScale)
{
    struct Case {
        Vec3 scale;
    };
    for (const Case c : {Case{{0.5f, 0.5f, 1.0f}}, Case{{1.0f, 1.0f, 1.0f}}, Case{{0.5f, 1.0f, 1.0f}}}) {
        HandScene scene;
        scene.evaluation.content.hand.transform.scale = c.scale;
        scene.draw({0.0f, 0.0f}, 1.0);
        ASSERT_EQ(scene.handList.size(), 6u);
        ASSERT_EQ(scene.pencilList.size(), 6u);
        const float ppu = 0.36f * 400.0f;
        // Upper-left, upper-right and lower-left corners: width along x, height along y.
        const float handWidth = screenLength(scene.handList[0], scene.handList[1]);
        const float handHeight = screenLength(scene.handList[0], scene.handList[5]);
        EXPECT_NEAR(handHeight, 0.68f * c.scale.y * ppu, 1e-2f) << c.scale.x;
        EXPECT_NEAR(handWidth, 2.0f * 0.68f * c.scale.x * ppu, 1e-2f) << c.scale.x; // the 200 x 100 picture
        const float pencilWidth = screenLength(scene.pencilList[0], scene.pencilList[1]);
        const float pencilHeight = screenLength(scene.pencilList[0], scene.pencilList[5]);
        EXPECT_NEAR(pencilWidth / pencilHeight, 5.0f * c.scale.x / c.scale.y, 1e-3f) << c.scale.x; // 50 x 10
    }
}

// The example's hand picture at the example's hand scale: the graphite tip drawn in the hand quad
// lands on the drawing tip, however the stroke turns.
TEST(HandAndPencil, TheExampleHandsPencilTipTouchesTheStroke)
{
    const DecodedImage picture = decodeImageFile(KAVRO_SOURCE_DIR "/examples/sheet-tour/assets/hand.png",
                                                 ProjectFolder(KAVRO_SOURCE_DIR "/examples/sheet-tour"));
    ASSERT_FALSE(picture.empty()) << picture.failure;
    // The tip: the opaque pixel farthest up and to the right along the pencil.
    float best = -1e9f;
    Vec2 tipUv;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t alpha = picture.pixels.get()[(static_cast<size_t>(y) * picture.width + x) * 4 + 3];
            if (alpha < 128) continue;
            const float along = 0.8f * static_cast<float>(x) - 0.6f * static_cast<float>(y);
            if (along <= best) continue;
            best = along;
            tipUv = {(static_cast<float>(x) + 0.5f) / static_cast<float>(picture.width),
                     (static_cast<float>(y) + 0.5f) / static_cast<float>(picture.height)};
        }
    }
    struct Case {
        Vec2 tip;
        Vec2 direction;
    };
    const Case cases[] = {{{0.0f, 0.0f}, {1.0f, 0.0f}}, {{0.3f, -0.2f}, {0.0f, 1.0f}}, {{-0.5f, 0.4f}, {-0.6f, -0.8f}}};
    for (const Case& c : cases) {
        HandScene scene;
        scene.evaluation.content.hand = SceneHand{};
        scene.evaluation.content.hand.handAssetId = "asset-hand";
        scene.evaluation.content.hand.transform.scale = {0.5f, 0.5f, 1.0f};
        scene.handTexture = {true, picture.width, picture.height};
        // Long enough at one tip for the smoothing and the lean to settle.
        for (int frame = 0; frame < 600; ++frame)
            scene.draw(c.tip, 1.0 + frame * kDt, c.direction, true);
        ASSERT_EQ(scene.handList.size(), 6u);
        const CanvasVertex& o = scene.handList[0]; // uv (0, 0)
        const CanvasVertex& u = scene.handList[1]; // uv (1, 0)
        const CanvasVertex& v = scene.handList[5]; // uv (0, 1)
        const Vec2 drawnTip{o.x + tipUv.x * (u.x - o.x) + tipUv.y * (v.x - o.x),
                            o.y + tipUv.x * (u.y - o.y) + tipUv.y * (v.y - o.y)};
        ViewportRect rect;
        rect.width = 600.0f;
        rect.height = 400.0f;
        rect.valid = true;
        const Vec2 stroke = worldToScreen({makeViewConstants(rect), {}}, c.tip);
        EXPECT_LE(std::hypot(drawnTip.x - stroke.x, drawnTip.y - stroke.y), 2.0f) << c.tip.x << "," << c.tip.y;
    }
}

TEST(HandAndPencil, ResumedFollowContinuesFromTheGivenPose)
{
    HandScene scene;
    Transform pose;
    pose.position = {3.0f, -1.0f, 0.0f};
    pose.rotation.z = 0.3f;
    resumePencilFollowState(scene.follow, 0, pose);
    scene.draw({0.0f, 0.0f}, 2.0);
    // The offsets make the first target the pose itself: no jump.
    EXPECT_NEAR(scene.follow.position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(scene.follow.position.y, -1.0f, 1e-5f);
    EXPECT_NEAR(scene.follow.angle, 0.3f, 1e-6f);
    EXPECT_FALSE(scene.follow.offsetPending);
}

TEST(HandAndPencil, KeyframedOrFrozenHandsKeepTheirPose)
{
    for (const bool frozen : {false, true}) {
        HandScene scene;
        SceneHand& hand = scene.evaluation.content.hand;
        hand.transform.position = {2.0f, 1.0f, 0.0f};
        hand.motionMode = frozen ? HandMotionMode::FollowDrawing : HandMotionMode::Keyframed;
        hand.pencilFrozen = frozen;
        scene.follow.valid = true;
        scene.follow.sceneIndex = 0;
        scene.draw({0.0f, 0.0f}, 1.0);
        EXPECT_EQ(scene.follow.valid, frozen) << "only a frozen hand keeps its follow state";
        const float ppu = 0.36f * 400.0f;
        const float centreX = (scene.handList[0].x + scene.handList[2].x) * 0.5f;
        EXPECT_NEAR(centreX, 300.0f + 2.0f * ppu, 1e-2f);
    }
}

TEST(HandAndPencil, PencilModelTipTouchesTheDrawingTip)
{
    HandScene scene;
    scene.evaluation.content.hand.pencilModelTip = PencilModelTip::Max;
    scene.usePencilModel(false);
    const PencilModelPlacement placement = scene.draw({1.0f, 0.5f}, 1.0);
    ASSERT_TRUE(placement.placed);
    EXPECT_TRUE(scene.handList.empty()) << "a model replaces the sprites";
    EXPECT_EQ(placement.assetId, "asset-pencil");
    EXPECT_TRUE(scene.evaluation.pencilModelTransformValid);
    EXPECT_EQ(scene.evaluation.pencilModelAssetId, "asset-pencil");
    // Uncalibrated along x (the longest extent), tip at max x: length 2 scales to 0.28 units.
    EXPECT_NEAR(placement.scaleY, 0.28f / 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(placement.scaleZ, placement.scaleY);
    EXPECT_FLOAT_EQ(placement.meshCenterZ, 0.0f);

    // Turning the model's tip point by the placed rotation and scale lands it on the drawing tip.
    const Quat q = quatFromEuler(placement.rotation);
    const Vec3 r = rotateVector(q, {2.0f, 0.0f, 0.0f - placement.meshCenterZ});
    const float d = std::max(1.0f - 0.35f * placement.scaleY * r.z, 0.25f);
    EXPECT_NEAR(placement.position.x + r.x * placement.scaleX / d, 1.0f, 1e-5f);
    EXPECT_NEAR(placement.position.y + r.y * placement.scaleY / d, 0.5f, 1e-5f);
}

TEST(HandAndPencil, ModelTipFollowTrailsAndJumpsAfterATimeJump)
{
    HandScene scene;
    scene.evaluation.content.hand.pencilMotionSmoothing = 0.5f;
    scene.evaluation.content.hand.followStrength = 0.0f; // the hand itself stays; only the tip follow moves
    scene.usePencilModel(false);
    const Vec2 first = scene.draw({0.0f, 0.0f}, 1.0).position;
    const Vec2 trailing = scene.draw({1.0f, 0.0f}, 1.0 + kDt).position;
    EXPECT_GT(trailing.x, first.x);
    // It trails by at most 0.5 x 8 pixels.
    const Vec2 target = {first.x + 1.0f, first.y};
    EXPECT_NEAR(target.x - trailing.x, 4.0f / (0.36f * 400.0f), 1e-4f);

    const Vec2 jumped = scene.draw({1.0f, 0.0f}, 1.3).position;
    EXPECT_NEAR(jumped.x, target.x, 1e-5f);
}

TEST(HandAndPencil, AimedModelReachesAShareOfTheViewHeight)
{
    struct Case {
        PencilAutoAimMode mode;
        float minShare, maxShare;
    };
    const Case cases[] = {{PencilAutoAimMode::FromViewer, 0.3f, 0.3f},
                          {PencilAutoAimMode::FromCameraCorner, 0.1f, 0.42f}};
    for (const Case& c : cases) {
        HandScene scene;
        scene.evaluation.content.hand.pencilAutoAimMode = c.mode;
        scene.usePencilModel(true);
        const PencilModelPlacement placement = scene.draw({0.5f, 0.5f}, 1.0);
        ASSERT_TRUE(placement.placed);
        EXPECT_TRUE(scene.aim.valid);
        // The calibrated length (2) times the model scale is the reach.
        const float viewHeight = 400.0f / (0.36f * 400.0f);
        const float reach = placement.scaleY * 2.0f;
        EXPECT_GE(reach, c.minShare * viewHeight - 1e-4f);
        EXPECT_LE(reach, c.maxShare * viewHeight + 1e-4f);
        EXPECT_FALSE(scene.follow.valid) << "an aimed pencil does not use the hand follow";

        // Frozen for calibration: no aim, and the stored pose is drawn.
        scene.evaluation.content.hand.pencilFrozen = true;
        scene.evaluation.content.hand.transform.position = {0.25f, -0.5f, 0.0f};
        scene.evaluation.content.hand.transform.rotation = {0.1f, 0.2f, 0.3f};
        scene.syncSceneHand();
        scene.draw({0.5f, 0.5f}, 1.0 + kDt);
        EXPECT_FALSE(scene.aim.valid);
        const Transform& placed = scene.evaluation.pencilModelTransform;
        EXPECT_EQ(placed.position, (Vec3{0.25f, -0.5f, 0.0f}));
        EXPECT_EQ(placed.rotation, (Vec3{0.1f, 0.2f, 0.3f}));
    }
}

} // namespace
} // namespace kavro_engine
