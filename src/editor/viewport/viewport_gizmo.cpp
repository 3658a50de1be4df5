// The Viewport's fit, projection, gizmo picking and drag arithmetic.

#include "editor/viewport/viewport_gizmo.hpp"

#include "editor/core/panels_constants.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_engine {

namespace {

// Pixels per world unit at camera zoom 1 come from the shorter image side: a 1920 x 1080 image
// gives 0.36 x 1080 = 388.8.
constexpr float kViewportFitFraction = 0.36f;
constexpr float kViewportMinimumZoom = 1.0f;
constexpr float kViewportMaximumZoom = 8.0f;
constexpr float kViewportWheelZoomBase = 1.15f;
constexpr float kGizmoPickDistanceSquared = 484.0f; // 22 pixels
// Compared with a plain distance in pixels, unlike the move limit above, which is squared to match
// distanceToSegmentSquared.
constexpr float kGizmoRingTolerance = 11.0f;
// A drag of 100 pixels changes the scale by 0.5.
constexpr float kGizmoScalePerPixel = 0.005f;
// Keeps a scale drag from reaching zero or turning negative, which would flatten or mirror the
// object.
constexpr float kGizmoMinimumScale = 0.001f;

float dot(ImVec2 a, ImVec2 b)
{
    return a.x * b.x + a.y * b.y;
}

ImVec2 sub(ImVec2 a, ImVec2 b)
{
    return ImVec2(a.x - b.x, a.y - b.y);
}

// Index of the smallest distance below the limit, ties to the lower index; -1 when none is below.
int nearestBelow(const std::array<float, 3>& distances, float limit)
{
    int best = -1;
    float bestDistance = limit;
    for (int i = 0; i < 3; ++i) {
        if (distances[static_cast<std::size_t>(i)] < bestDistance) {
            best = i;
            bestDistance = distances[static_cast<std::size_t>(i)];
        }
    }
    return best;
}

// The difference of two atan2 results lies within two full half-turns either way, so one
// correction is enough. Crossing the left side gives a raw step such as 6.2, which becomes about
// -0.08.
float wrapAngle(float angle)
{
    const float pi = std::numbers::pi_v<float>;
    if (angle > pi)
        angle -= 2.0f * pi;
    else if (angle < -pi)
        angle += 2.0f * pi;
    return angle;
}

} // namespace

ViewportImage fitViewportImage(ImVec2 p0, ImVec2 available, int32_t projectWidth, int32_t projectHeight)
{
    const float aspect = static_cast<float>(std::max(projectWidth, 1)) / static_cast<float>(std::max(projectHeight, 1));
    float width = available.x;
    float height = available.x / aspect;
    // The width is tried first; when the height then overflows, the height decides instead. A 16:9
    // project in a 1000 x 400 region would need 562.5 pixels of height, so it becomes about 711 x
    // 400 with about 144 pixels free on each side.
    if (height > available.y) {
        height = available.y;
        width = aspect * available.y;
    }
    ViewportImage image;
    image.min = ImVec2(p0.x + (available.x - width) * 0.5f, p0.y + (available.y - height) * 0.5f);
    image.size = ImVec2(width, height);
    image.centre = ImVec2(image.min.x + width * 0.5f, image.min.y + height * 0.5f);
    return image;
}

ViewportProjection makeViewportProjection(const ViewportImage& image, float centreX, float centreY, float angle,
                                          float cameraZoom, float viewportZoom, float panX, float panY)
{
    ViewportProjection view;
    view.centreX = centreX;
    view.centreY = centreY;
    view.angle = angle;
    view.cameraZoom = cameraZoom;
    view.fit = kViewportFitFraction * std::min(image.size.x, image.size.y);
    // Clamped here as well as in zoomAboutCursor, so the projection stays in range whatever zoom
    // the caller stores.
    view.zoom = std::clamp(viewportZoom, kViewportMinimumZoom, kViewportMaximumZoom);
    view.panX = panX;
    view.panY = panY;
    view.imageCentre = image.centre;
    return view;
}

ImVec2 projectToViewport(const ViewportProjection& view, float x, float y)
{
    const float dx = x - view.centreX;
    const float dy = y - view.centreY;
    const float c = std::cos(view.angle);
    const float s = std::sin(view.angle);
    // The offset from the camera centre is turned by the negative camera angle, which gives its
    // position along the camera's own axes.
    const float u = c * dx + s * dy;
    const float v = -s * dx + c * dy;
    const float scale = view.fit * view.cameraZoom;
    // Pan is subtracted before the editor zoom multiplies, so it counts unzoomed pixels. With
    // scale 100, zoom 2 and pan 10, a point one unit right of the centre lands 2 x (100 - 10) =
    // 180 pixels right of the image centre. The minus on v turns world up into screen up.
    return ImVec2(view.imageCentre.x + view.zoom * (u * scale - view.panX),
                  view.imageCentre.y + view.zoom * (-v * scale - view.panY));
}

// Solves projectToViewport for a zero offset from the image centre. There u x scale equals panX
// and -v x scale equals panY, so the editor zoom drops out; the last step turns the result back by
// the camera angle.
ImVec2 worldAtImageCentre(const ViewportProjection& view)
{
    const float c = std::max(view.cameraZoom * view.fit, 0.001f);
    const float qx = view.panX / c;
    const float qy = -view.panY / c; // a positive pan shows what lies below the centre
    const float cosA = std::cos(view.angle);
    const float sinA = std::sin(view.angle);
    return ImVec2(view.centreX + qx * cosA - qy * sinA, view.centreY + qx * sinA + qy * cosA);
}

float distanceToSegmentSquared(ImVec2 point, ImVec2 a, ImVec2 b)
{
    const ImVec2 ab = sub(b, a);
    const float lengthSquared = dot(ab, ab);
    float t = 0.0f;
    // A segment shorter than about 0.03 pixels keeps t at 0 and is measured as the point a, which
    // avoids dividing by almost zero. The clamp makes points beyond an end measure to that end.
    if (lengthSquared > 0.001f) t = std::clamp(dot(sub(point, a), ab) / lengthSquared, 0.0f, 1.0f);
    const ImVec2 nearest(a.x + t * ab.x, a.y + t * ab.y);
    const ImVec2 d = sub(point, nearest);
    return dot(d, d);
}

ImVec2 normalize2(ImVec2 v, ImVec2 fallback)
{
    const float length = std::sqrt(dot(v, v));
    // A vector too short to have a dependable direction takes the fallback instead of being
    // divided by its length.
    if (length > 0.001f) return ImVec2(v.x / length, v.y / length);
    return fallback;
}

int pickMoveAxis(ImVec2 mouse, ImVec2 origin, const std::array<ImVec2, 3>& axes, float length)
{
    std::array<float, 3> distances{};
    for (std::size_t i = 0; i < 3; ++i) {
        const ImVec2 end(origin.x + length * axes[i].x, origin.y + length * axes[i].y);
        distances[i] = distanceToSegmentSquared(mouse, origin, end);
    }
    return nearestBelow(distances, kGizmoPickDistanceSquared);
}

// Only the distance from the centre matters, not the direction. The tolerance bands of
// neighbouring rings overlap, so the nearest ring wins: at radius 50 the distances are 8, 9 and
// 26, and ring 0 is picked.
int pickRotateRing(ImVec2 mouse, ImVec2 origin)
{
    const ImVec2 d = sub(mouse, origin);
    const float radius = std::sqrt(dot(d, d));
    std::array<float, 3> distances{};
    for (std::size_t i = 0; i < 3; ++i)
        distances[i] = std::fabs(radius - (kGizmoRingRadius + static_cast<float>(i) * kGizmoRingStep));
    return nearestBelow(distances, kGizmoRingTolerance);
}

GizmoFrame makeGizmoFrame(const ViewportProjection& view, const ViewportImage& image, float x, float y)
{
    GizmoFrame frame;
    const ImVec2 p = projectToViewport(view, x, y);
    // A point exactly on the image border still counts as on screen.
    frame.offScreen =
        p.x < image.min.x || p.y < image.min.y || p.x > image.min.x + image.size.x || p.y > image.min.y + image.size.y;
    frame.origin = frame.offScreen ? image.centre : p;
    // The axes are measured by projecting a point one world unit away and subtracting p. The
    // projection is linear, so the directions hold even when p lies outside the image and the
    // origin moves to the centre. The fallbacks are the axes of an unrotated view.
    const ImVec2 a1 = normalize2(sub(projectToViewport(view, x + 1.0f, y), p), ImVec2(1.0f, 0.0f));
    const ImVec2 a2 = normalize2(sub(projectToViewport(view, x, y + 1.0f), p), ImVec2(0.0f, -1.0f));
    // The handles answer where the overlay draws them: x and y along the projected world axes, the
    // free handle up and to the right of the origin.
    frame.hitOrigin = frame.origin;
    // The third axis is a fixed unit vector on the screen, with both parts 1 / sqrt(2), since
    // depth has no direction in a flat picture.
    frame.hitAxes = {a1, a2, ImVec2(0.7071068f, -0.7071068f)};
    return frame;
}

void applyGizmoDrag(Transform& transform, int32_t tool, int32_t axis, ImVec2 mouse, ImVec2 previous, ImVec2 hitOrigin,
                    const ViewportProjection& view)
{
    const float dx = mouse.x - previous.x;
    const float dy = mouse.y - previous.y;
    if (tool == kGizmoToolMove) {
        // Pixels per world unit on the screen, editor zoom included, so the target keeps up with
        // the mouse. With fit 400, camera zoom 1 and editor zoom 2, a move of 80 pixels is 0.1
        // units.
        const float s = std::max(view.cameraZoom * view.fit * view.zoom, 0.001f);
        const float wx = dx / s;
        const float wy = -dy / s;
        const float c = std::cos(view.angle);
        const float sn = std::sin(view.angle);
        // Turns the step from the camera's axes back to world axes, the inverse of the rotation in
        // projectToViewport.
        const float rx = wx * c - wy * sn;
        const float ry = wy * c + wx * sn;
        if (axis == 0) {
            transform.position.x += rx;
        } else if (axis == 1) {
            transform.position.y += ry;
        } else if (axis == 2) {
            // Depth follows the vertical mouse movement as seen on screen, before the camera's
            // rotation: up increases z.
            transform.position.z += wy;
        } else {
            transform.position.x += rx;
            transform.position.y += ry;
        }
        return;
    }
    if (tool == kGizmoToolScale) {
        Vec3& scale = transform.scale;
        // The floor applies to each component on its own, so a uniform drag that stops one
        // component still shrinks the others.
        auto grow = [](float& component, float step) { component = std::max(component + step, kGizmoMinimumScale); };
        if (axis == 0) {
            grow(scale.x, kGizmoScalePerPixel * dx);
        } else if (axis == 1) {
            grow(scale.y, -kGizmoScalePerPixel * dy);
        } else if (axis == 2) {
            // Right and up both enlarge, along the diagonal on which the free handle is drawn.
            const float step = kGizmoScalePerPixel * (dx - dy);
            grow(scale.x, step);
            grow(scale.y, step);
            grow(scale.z, step);
        }
        return;
    }
    if (tool == kGizmoToolRotate) {
        // Counter-clockwise on the picture is a positive turn (screen y grows downwards, world y up).
        const float angle = wrapAngle(std::atan2(previous.y - hitOrigin.y, previous.x - hitOrigin.x) -
                                      std::atan2(mouse.y - hitOrigin.y, mouse.x - hitOrigin.x));
        if (axis == 0)
            transform.rotation.x += angle;
        else if (axis == 1)
            transform.rotation.y += angle;
        else
            transform.rotation.z += angle;
    }
}

ViewportZoomPan zoomAboutCursor(ViewportZoomPan view, float wheel, ImVec2 fromCentre)
{
    const float z = view.zoom;
    const float next =
        std::clamp(std::pow(kViewportWheelZoomBase, wheel) * z, kViewportMinimumZoom, kViewportMaximumZoom);
    // At either zoom limit a further notch leaves the pan alone too.
    if (next == z) return view;
    // A screen offset f shows the unzoomed position f / zoom + pan, so the pan takes up the change
    // in f / zoom. One notch from zoom 1 with the cursor 115 pixels right of the centre gives 115
    // - 115 / 1.15 = 15.
    view.panX += fromCentre.x / z - fromCentre.x / next;
    view.panY += fromCentre.y / z - fromCentre.y / next;
    view.zoom = next;
    // Back at the minimum zoom the image is centred again, which takes precedence over holding the
    // point under the cursor.
    if (next <= 1.0001f) {
        view.panX = 0.0f;
        view.panY = 0.0f;
    }
    return view;
}

} // namespace kavro_engine
