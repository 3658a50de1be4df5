// The fitted view of a preview mesh, its push block, and the asset preview's gizmo and
// calibration-marker lines.

#include "render/asset_preview_draw.hpp"

#include "document/fnv1a.hpp"
#include "document/rotation_math.hpp"
#include "mesh/mesh_bounds.hpp"
#include "render/draw_helpers.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kavro_engine {
namespace {

// Fitting a mesh into a preview: its bounds fill this box of a reference frame.
constexpr float kPreviewReferenceWidth = 256.0f;
constexpr float kPreviewReferenceHeight = 192.0f;
// Centred in the 256 x 192 frame, a 232 x 168 box leaves a margin of 12 on all four sides.
constexpr float kPreviewFitWidth = 232.0f;
constexpr float kPreviewFitHeight = 168.0f;
// Lower limit for the mesh bounds used as divisors, so a flat or empty mesh still gets a finite
// fit.
constexpr float kPreviewMinBounds = 0.0001f;
constexpr float kPreviewStrokeWidth = 0.0022f;
constexpr float kPreviewPackedPositionZ = 1.25f;
constexpr float kPreviewDepthScaleBias = 2.0f;
// Asset preview gizmos, in pixels of the preview rectangle.
constexpr float kPreviewGizmoRadiusShare = 0.24f;
// With a share of 0.24, this minimum applies when the shorter side is under about 117 pixels, and
// the maximum when it is over 300.
constexpr float kPreviewGizmoMinRadius = 28.0f;
constexpr float kPreviewGizmoMaxRadius = 72.0f;
constexpr float kPreviewRingScale[3] = {0.72f, 0.94f, 1.16f};
constexpr int kPreviewRingSegments = 48;
constexpr size_t kPreviewGizmoVertexReserve = 294;
// Enough for three markers: a circle and cross take 32 + 4 = 36 vertices, and three arrows with a
// cross take 30 + 4 = 34.
constexpr size_t kPreviewMarkerVertexReserve = 120;
constexpr float kPreviewAxisMinLength = 0.001f;
constexpr float kMoveArrowLength = 44.0f;
constexpr float kMoveArrowHeadLength = 9.0f;
constexpr float kMoveArrowHeadHalfWidth = 4.5f;
constexpr float kMarkerCrossHalf = 4.0f;
constexpr int kMarkerCircleSegments = 16;
constexpr float kMarkerRadius = 6.0f;
constexpr float kSelectedMarkerRadius = 8.0f;
constexpr float kMarkerCrossOvershoot = 3.0f;
// Colours (r, g, b, a): the three axes, the highlight, the three markers and the selected marker.
constexpr float kPreviewAxisColors[3][4] = {
    {0.92f, 0.16f, 0.16f, 1.0f}, {0.16f, 0.88f, 0.32f, 1.0f}, {0.18f, 0.42f, 1.0f, 1.0f}};
constexpr float kPreviewHighlightColor[4] = {1.0f, 0.82f, 0.18f, 1.0f};
constexpr float kPreviewMarkerColors[3][4] = {
    {1.0f, 0.7f, 0.18f, 1.0f}, {0.28f, 0.74f, 1.0f, 1.0f}, {0.38f, 0.92f, 0.49f, 1.0f}};
constexpr float kPreviewSelectedMarkerColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

Color4 colorOf(const float (&rgba)[4])
{
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// An index outside 0..2 matches no axis, so all three keep their own colours.
Color4 axisColor(int axis, int32_t highlightedAxis)
{
    return highlightedAxis == axis ? colorOf(kPreviewHighlightColor) : colorOf(kPreviewAxisColors[axis]);
}

// The y axis carries the view's mirroring, so that gizmo lines and arrows turn the same way as
// points that previewScreenPoint mirrors before rotating.
Vec3 unitAxis(int axis, float ySign)
{
    if (axis == 0) return {1.0f, 0.0f, 0.0f};
    if (axis == 1) return {0.0f, ySign, 0.0f};
    return {0.0f, 0.0f, 1.0f};
}

// Draws separate line segments, with shared end points written twice; the last segment ends at a
// full turn, which closes the circle.
void appendCircle(std::vector<GizmoVertex>& lines, Vec2 center, float radius, int segments, const Color4& color)
{
    const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(segments);
    for (int j = 0; j < segments; ++j) {
        const float a0 = static_cast<float>(j) * step;
        const float a1 = static_cast<float>(j + 1) * step;
        appendGizmoLine(lines, center.x + std::cos(a0) * radius, center.y + std::sin(a0) * radius,
                        center.x + std::cos(a1) * radius, center.y + std::sin(a1) * radius, color);
    }
}

void appendCross(std::vector<GizmoVertex>& lines, Vec2 center, float half, const Color4& color)
{
    appendGizmoLine(lines, center.x - half, center.y, center.x + half, center.y, color);
    appendGizmoLine(lines, center.x, center.y - half, center.x, center.y + half, color);
}

// Three parallel shafts (a 3-pixel line) and a two-line head along d from s.
void appendMoveArrow(std::vector<GizmoVertex>& lines, Vec2 s, Vec2 d, const Color4& color)
{
    // The normal is as long as d, so d must have length 1 for the side shafts to lie exactly one
    // pixel from the middle one.
    const Vec2 n{-d.y, d.x};
    for (float side : {0.0f, 1.0f, -1.0f})
        appendGizmoLine(lines, s.x + n.x * side, s.y + n.y * side, s.x + d.x * kMoveArrowLength + n.x * side,
                        s.y + d.y * kMoveArrowLength + n.y * side, color);
    const Vec2 tip{s.x + d.x * kMoveArrowLength, s.y + d.y * kMoveArrowLength};
    // The head's base lies 44 - 9 = 35 pixels from s, and its two lines spread 4.5 pixels to
    // either side.
    const Vec2 back{tip.x - d.x * kMoveArrowHeadLength, tip.y - d.y * kMoveArrowHeadLength};
    appendGizmoLine(lines, tip.x, tip.y, back.x + n.x * kMoveArrowHeadHalfWidth, back.y + n.y * kMoveArrowHeadHalfWidth,
                    color);
    appendGizmoLine(lines, tip.x, tip.y, back.x - n.x * kMoveArrowHeadHalfWidth, back.y - n.y * kMoveArrowHeadHalfWidth,
                    color);
}

} // namespace

PreviewView previewView(const PreviewMesh& mesh, float width, float height, float zoom, const Vec3& rotation,
                        bool flipY)
{
    PreviewView view;
    view.width = width;
    view.height = height;
    // The centre comes from the vertices themselves, whereas the fit below uses the bounds stored
    // in the mesh.
    view.center = boundsCentre(vertexBounds(mesh.vertices));
    // The smaller ratio wins so that both sides fit: bounds 2 wide and 1 high give min(168 / 1,
    // 232 / 2) = 116.
    view.fit = std::min(kPreviewFitHeight / std::max(mesh.boundsHeight, kPreviewMinBounds),
                        kPreviewFitWidth / std::max(mesh.boundsWidth, kPreviewMinBounds));
    view.unit = kPixelsPerUnitShare * std::min(width, height);
    // Dividing by the unit turns pixels into world units, so both sides of the rectangle must be
    // above zero. At 512 x 384 with a fit of 116, fitX times the unit is 232 pixels per mesh unit.
    // A rectangle that is not 4:3 gets different x and y scales.
    view.fitX = width / kPreviewReferenceWidth * view.fit / view.unit;
    view.fitY = height / kPreviewReferenceHeight * view.fit / view.unit;
    // Besides limiting the view, the lower limit keeps the pan's division by zoom in
    // previewPushConstants away from zero.
    view.zoom = std::clamp(zoom, kViewZoomMin, kViewZoomMax);
    // The angles are added component by component rather than composed as two rotations; code that
    // needs this orientation must use the sum.
    view.rotation = {rotation.x + mesh.previewPlaneRotation.x, rotation.y + mesh.previewPlaneRotation.y,
                     rotation.z + mesh.previewPlaneRotation.z};
    view.ySign = flipY ? -1.0f : 1.0f;
    return view;
}

DrawPushConstants previewPushConstants(const PreviewMesh& mesh, const PreviewView& view, float panX, float panY,
                                       float seed)
{
    const Vec3 q = packQuatXyz(quatFromEuler(view.rotation));
    // Depth has no side of the rectangle to fit, so it takes the smaller of the two screen scales.
    const float scaleZ = std::min(view.fitX, view.fitY);
    DrawPushConstants block;
    block.viewportWidth = view.width;
    block.viewportHeight = view.height;
    block.pixelsPerUnit = view.unit;
    block.viewZoom = view.zoom;
    block.cameraZoom = 1.0f;
    block.halfWidth = view.width * 0.5f;
    block.halfHeight = view.height * 0.5f;
    // The pan is in screen pixels, so it is divided by the zoom: a pan of 40 at zoom 2 is stored
    // as -20. previewScreenPoint adds the same pan unscaled after zooming, so the two must change
    // together.
    block.panX = -panX / view.zoom;
    block.panY = -panY / view.zoom; // the pan is a screen offset, y down like the mouse
    block.scaleX = view.fitX;
    block.scaleY = view.fitY;
    block.rotationQz = q.z;
    block.offsetX = view.center.x;
    block.offsetY = view.center.y;
    block.alpha = 1.0f;
    block.drawProgress = 1.0f;
    block.edgeCount = std::numeric_limits<float>::max(); // every edge fully drawn
    block.strokeWidth = kPreviewStrokeWidth;
    block.flyAwayCluster = -1.0f;
    block.seed = seed;
    block.ySign = view.ySign;
    block.scaleZ = scaleZ;
    block.rotationQx = q.x;
    block.rotationQy = q.y;
    block.packedPositionZ = kPreviewPackedPositionZ;
    block.packedFillProgress = packFillProgress(1.0f, 1.0f, 0);
    // Stored negated, unlike offsetX and offsetY, which hold the centre itself.
    block.depthOffset = -view.center.z;
    // Takes the same rotation, mirroring, scales and centre as the fields above; a change to one
    // of those must reach this call too.
    block.depthScale =
        previewDepthScale(mesh, view.rotation, view.ySign, {view.fitX, view.fitY, scaleZ}, view.center.z) +
        kPreviewDepthScaleBias;
    return block;
}

// The cast keeps the low half of the hash, and the float rounds that to 24 significant bits, so
// different keys can share a seed and the highest values round up to 2^32.
float previewSeed(std::string_view key)
{
    return static_cast<float>(static_cast<uint32_t>(fnv1a64(key))) * kSeedScale;
}

// Vertices are read in pairs, so callers should add lines through here to keep the list's pairing
// intact.
void appendGizmoLine(std::vector<GizmoVertex>& lines, float x0, float y0, float x1, float y1, const Color4& color)
{
    lines.push_back({x0, y0, color.r, color.g, color.b, color.a});
    lines.push_back({x1, y1, color.r, color.g, color.b, color.a});
}

void appendRotationGizmo(std::vector<GizmoVertex>& lines, const PreviewView& view, int32_t highlightedAxis)
{
    // The pan is left out on purpose of the centre: the gizmo stays in the middle of the rectangle
    // while the mesh moves.
    const Vec2 c{view.width * 0.5f, view.height * 0.5f};
    const float radius = std::clamp(kPreviewGizmoRadiusShare * std::min(view.width, view.height),
                                    kPreviewGizmoMinRadius, kPreviewGizmoMaxRadius);
    lines.reserve(lines.size() + kPreviewGizmoVertexReserve);
    for (int ring = 0; ring < 3; ++ring)
        appendCircle(lines, c, radius * kPreviewRingScale[ring], kPreviewRingSegments,
                     axisColor(ring, highlightedAxis));
    for (int axis = 0; axis < 3; ++axis) {
        const Vec3 p = rotateByEuler(view.rotation, unitAxis(axis, view.ySign));
        // Only the direction on screen is kept: dividing by this length draws a foreshortened axis
        // at the full radius, and y is negated because screen y runs down.
        const float length = std::hypot(p.x, p.y);
        // An axis pointing at the viewer has no direction on screen; it is drawn along +x.
        const Vec2 d = length > kPreviewAxisMinLength ? Vec2{p.x / length, -p.y / length} : Vec2{1.0f, 0.0f};
        appendGizmoLine(lines, c.x, c.y, c.x + d.x * radius, c.y + d.y * radius, axisColor(axis, highlightedAxis));
    }
}

// The order matters: centre the point, mirror y, rotate, then scale and shift to the screen. The
// rotated z is dropped, so there is no perspective. At 512 x 384 with fit 116, zoom 1 and no
// rotation or pan, a point 1 unit right of the centre lands at x = 232 + 256 = 488.
Vec2 previewScreenPoint(const PreviewView& view, const Vec3& point, float panX, float panY)
{
    // The same as fitX times unit times zoom, with the unit cancelled out.
    const float sx = view.width / kPreviewReferenceWidth * view.fit * view.zoom;
    const float sy = view.height / kPreviewReferenceHeight * view.fit * view.zoom;
    const Vec3 local{point.x - view.center.x, (point.y - view.center.y) * view.ySign, point.z - view.center.z};
    const Vec3 p = rotateByEuler(view.rotation, local);
    return {p.x * sx + view.width * 0.5f + panX, view.height * 0.5f - p.y * sy + panY};
}

void appendCalibrationMarkers(std::vector<GizmoVertex>& lines, const PreviewView& view,
                              const AssetPreviewVulkanRequest& request)
{
    // These must match the scales in previewScreenPoint, or the arrows would not point the way a
    // marker moves along its axis.
    const float sx = view.width / kPreviewReferenceWidth * view.fit * view.zoom;
    const float sy = view.height / kPreviewReferenceHeight * view.fit * view.zoom;
    lines.reserve(lines.size() + kPreviewMarkerVertexReserve);
    for (int i = 0; i < 3; ++i) {
        if (!request.calibrationPointValid[static_cast<size_t>(i)]) continue;
        const Vec2 s =
            previewScreenPoint(view, request.calibrationPoints[static_cast<size_t>(i)], request.panX, request.panY);
        const bool selected = request.activeCalibrationPoint == i;
        const Color4 markerColor = colorOf(kPreviewMarkerColors[i]);
        // While editing, the selected point gets arrows and a small cross in its own colour
        // instead of the circle in the selection colour.
        if (selected && request.calibrationEditing) {
            for (int axis = 0; axis < 3; ++axis) {
                const Vec3 a = rotateByEuler(view.rotation, unitAxis(axis, view.ySign));
                // Scaled before normalising, because unequal x and y scales change the angle on
                // screen.
                const Vec2 direction{a.x * sx, -a.y * sy};
                const float length = std::hypot(direction.x, direction.y);
                // An axis pointing at the viewer is left out, as it has no direction to drag
                // along, and the check also keeps the division below away from zero.
                if (length < kPreviewAxisMinLength) continue;
                appendMoveArrow(lines, s, {direction.x / length, direction.y / length},
                                axisColor(axis, request.highlightedPointAxis));
            }
            appendCross(lines, s, kMarkerCrossHalf, markerColor);
            continue;
        }
        const float radius = selected ? kSelectedMarkerRadius : kMarkerRadius;
        const Color4 color = selected ? colorOf(kPreviewSelectedMarkerColor) : markerColor;
        appendCircle(lines, s, radius, kMarkerCircleSegments, color);
        // The cross reaches 3 pixels past the circle, so a selected marker's arms are 8 + 3 = 11
        // pixels long.
        appendCross(lines, s, radius + kMarkerCrossOvershoot, color);
    }
}

} // namespace kavro_engine
