// The pure maths of the preview rotation links.

#include "editor/inspector/rotation_links.hpp"

#include "mesh/preview_mesh.hpp"
#include "render/pencil_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kavro_engine {
namespace {

// A box-shaped point cloud with the given extents, centred on the origin.
PreviewMesh boxMesh(float ex, float ey, float ez)
{
    PreviewMesh mesh;
    // Two opposite corners set the extents, and the centre point changes nothing about them. There
    // are no faces, as the rotation code needs only positions.
    mesh.vertices = {{-ex / 2, -ey / 2, -ez / 2}, {ex / 2, ey / 2, ez / 2}, {0.0f, 0.0f, 0.0f}};
    return mesh;
}

PencilCalibrationPoint fixedPoint(Vec3 position)
{
    PencilCalibrationPoint point;
    // The position counts only together with the valid flag, so both are set here.
    point.position = position;
    point.positionValid = true;
    return point;
}

// Compares components one by one with an absolute tolerance. Angles a full turn apart would
// therefore count as different.
void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(PencilModelBaseRotation, FollowsTheLongAxis)
{
    const float quarter = std::numbers::pi_v<float> / 2;
    struct Case {
        Vec3 extent;
        PencilModelAxis axis;
        float expectedX;
    };
    // Only the z axis needs a quarter turn about x; x and y give zero. Auto takes the longest
    // extent, and a cube, where all are equal, stays at zero. A fixed axis overrides the shape: Y
    // on a mesh long in z gives 0, and Z on one long in x gives the quarter turn.
    const Case cases[] = {
        {{0.1f, 0.1f, 2.0f}, PencilModelAxis::Auto, quarter}, {{2.0f, 0.1f, 0.1f}, PencilModelAxis::Auto, 0.0f},
        {{0.1f, 2.0f, 0.1f}, PencilModelAxis::Auto, 0.0f},    {{0.1f, 0.1f, 2.0f}, PencilModelAxis::Y, 0.0f},
        {{2.0f, 0.1f, 0.1f}, PencilModelAxis::Z, quarter},    {{1.0f, 1.0f, 1.0f}, PencilModelAxis::Auto, 0.0f},
    };
    AssetRecord asset;
    asset.type = AssetKind::Obj;
    for (const Case& c : cases) {
        SceneHand hand;
        hand.pencilModelAxis = c.axis;
        const PreviewMesh mesh = boxMesh(c.extent.x, c.extent.y, c.extent.z);
        expectNear(pencilModelBaseRotation(hand, &asset, &mesh), {c.expectedX, 0.0f, 0.0f});
    }
}

TEST(PencilModelBaseRotation, ZeroWithoutAssetOrVertices)
{
    SceneHand hand;
    // Z would give a quarter turn if it were applied, so the zeros below prove that the missing
    // asset, mesh or vertices are checked before the axis.
    hand.pencilModelAxis = PencilModelAxis::Z;
    AssetRecord asset;
    const PreviewMesh mesh = boxMesh(0.1f, 0.1f, 2.0f);
    const PreviewMesh empty;
    expectNear(pencilModelBaseRotation(hand, nullptr, &mesh), {});
    expectNear(pencilModelBaseRotation(hand, &asset, nullptr), {});
    expectNear(pencilModelBaseRotation(hand, &asset, &empty), {});
}

TEST(PencilModelBaseRotation, EnabledValidCalibrationGivesItsFrameWhateverTheAxis)
{
    const PreviewMesh mesh = boxMesh(0.1f, 0.1f, 2.0f);
    AssetRecord asset;
    // Tip and back lie along z, and the up point is off that line, which the frame needs to fix
    // the roll.
    asset.pencilCalibration.tip = fixedPoint({0.0f, 0.0f, 1.0f});
    asset.pencilCalibration.back = fixedPoint({0.0f, 0.0f, -1.0f});
    asset.pencilCalibration.up = fixedPoint({0.0f, 0.3f, 0.2f});
    SceneHand hand;
    // X alone gives a zero rotation, so the calibrated results cannot be mistaken for the axis
    // rule.
    hand.pencilModelAxis = PencilModelAxis::X;

    // Disabled, the calibration is ignored and the axis rules.
    asset.type = AssetKind::Obj;
    expectNear(pencilModelBaseRotation(hand, &asset, &mesh), {});

    asset.pencilCalibration.enabled = true;
    for (AssetKind kind : {AssetKind::Obj, AssetKind::Gltf, AssetKind::Svg}) {
        asset.type = kind;
        // The expected frame is computed directly with the sign of y for the asset kind, -1 for
        // SVG and 1 otherwise. The rotation must pick the same sign by itself.
        const PencilFrame frame =
            computePencilFrame(mesh, asset.pencilCalibration, kind == AssetKind::Svg ? -1.0f : 1.0f);
        ASSERT_TRUE(frame.valid);
        expectNear(pencilModelBaseRotation(hand, &asset, &mesh), frame.rotation);
    }
    // A y-down mesh (SVG) flips y, so its frame is not the OBJ one; glTF is y-up like OBJ.
    asset.type = AssetKind::Obj;
    const Vec3 objRotation = pencilModelBaseRotation(hand, &asset, &mesh);
    asset.type = AssetKind::Gltf;
    expectNear(pencilModelBaseRotation(hand, &asset, &mesh), objRotation);
    asset.type = AssetKind::Svg;
    const Vec3 svgRotation = pencilModelBaseRotation(hand, &asset, &mesh);
    EXPECT_GT(std::abs(objRotation.x - svgRotation.x) + std::abs(objRotation.y - svgRotation.y) +
                  std::abs(objRotation.z - svgRotation.z),
              0.1f);

    // An invalid frame (tip on the back) falls back to the axis.
    asset.pencilCalibration.tip = asset.pencilCalibration.back;
    // Changed from X so that the fallback is visible: Z gives a quarter turn where X would give
    // zero.
    hand.pencilModelAxis = PencilModelAxis::Z;
    expectNear(pencilModelBaseRotation(hand, &asset, &mesh), {std::numbers::pi_v<float> / 2, 0.0f, 0.0f});
}

TEST(HandPencilLink, PixelsPerUnitUseTheShortSideAndBothZooms)
{
    struct Case {
        HandPencilLinkView view;
        float expected;
    };
    // The scale is 0.36 times the short side times both zooms: 0.36 * 500 = 180, and 360 with a
    // zoom of 2. An empty view counts as one pixel and gives 0.36. Zooms of 0 end at the floor of
    // 0.001, so dividing by the scale stays possible.
    const Case cases[] = {
        {{1000, 500, 1, 1, 0}, 180.0f}, {{500, 1000, 2, 1, 0}, 360.0f}, {{1000, 500, 1, 0.5f, 0}, 90.0f},
        {{0, 0, 1, 1, 0}, 0.36f},       {{1000, 500, 0, 0, 0}, 0.001f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(handPencilLinkPixelsPerUnit(c.view), c.expected, c.expected * 1e-4f);
}

TEST(HandPencilLink, PanMovesAlongTheCameraAxes)
{
    const Vec3 base{0.5f, -0.25f, 0.75f};
    // A pan of 100 in a preview 400 wide is a quarter of the view's width, or 250 pixels. At 180
    // pixels per unit that is about 1.39 units.
    const float units = 100.0f / 400.0f * 1000.0f / 180.0f; // about 1.39
    HandPencilLinkView view{1000, 500, 1, 1, 0};
    Transform placed = handPencilLinkPlacement(view, base, {1, 1, 1}, 100, 0, 400, 300, 1);
    expectNear(placed.position, {base.x + units, base.y, base.z}, 1e-4f);
    EXPECT_NEAR(units, 1.39f, 0.005f);

    // A quarter-turned camera carries a horizontal pan onto y; the vertical pan uses the height.
    view.cameraAngle = std::numbers::pi_v<float> / 2;
    placed = handPencilLinkPlacement(view, base, {1, 1, 1}, 100, 0, 400, 300, 1);
    expectNear(placed.position, {base.x, base.y + units, base.z}, 1e-4f);
    // The angle is reset so that the vertical pan runs along y again: 30 of 300 is a tenth of the
    // height, 50 pixels, or about 0.28 units.
    view.cameraAngle = 0;
    placed = handPencilLinkPlacement(view, base, {1, 1, 1}, 0, 30, 400, 300, 1);
    expectNear(placed.position, {base.x, base.y + 30.0f / 300.0f * 500.0f / 180.0f, base.z}, 1e-4f);
    expectNear(placed.rotation, {});
}

TEST(HandPencilLink, ZoomScalesTheCapturedScaleWithinOneToEight)
{
    const HandPencilLinkView view{1000, 500, 1, 1, 0};
    // Different on each axis, so a mixed-up or uniform scale would be noticed.
    const Vec3 baseScale{0.5f, 1.0f, 2.0f};
    struct Case {
        float zoom;
        float factor;
    };
    // The zoom factor is held between 1 and 8: 12 becomes 8 and 0.25 becomes 1, so zooming out
    // never shrinks the model below its captured scale.
    const Case cases[] = {{3.0f, 3.0f}, {12.0f, 8.0f}, {0.25f, 1.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        const Transform placed = handPencilLinkPlacement(view, {}, baseScale, 0, 0, 400, 300, c.zoom);
        expectNear(placed.scale, {0.5f * c.factor, 1.0f * c.factor, 2.0f * c.factor});
    }
}

TEST(HandPencilLink, PreviewRotationAndHandRotationAreInverse)
{
    const Vec3 tilt{-0.3f, 0.12f, 0.0f};
    const Vec3 base{std::numbers::pi_v<float> / 2, 0.0f, 0.0f};
    const Vec3 defaultRotation{0.2f, -0.4f, 0.1f};
    const Vec3 hands[] = {{0.0f, 0.0f, 0.0f}, {0.3f, -0.2f, 1.1f}, {-0.5f, 0.4f, -2.0f}};
    for (const Vec3& hand : hands) {
        // Both functions take tilt, base and default rotation, but in a different order. Swapping
        // two of them compiles, since all are Vec3, and would break the round trip.
        const Vec3 preview = handPencilPreviewRotation(hand, tilt, base, defaultRotation);
        // The angles themselves are compared, so the inverse must return the same set of angles
        // and not just an equal orientation.
        expectNear(handRotationFromPencilPreview(preview, defaultRotation, base, tilt, hand), hand, 1e-4f);
    }
    // Without base, tilt or default the preview shows the hand's own rotation.
    expectNear(handPencilPreviewRotation({0.3f, -0.2f, 1.1f}, {}, {}, {}), {0.3f, -0.2f, 1.1f}, 1e-5f);
}

} // namespace
} // namespace kavro_engine
