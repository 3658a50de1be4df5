// The Viewport panel: window and toolbar, the fitted image, gizmo picking and drags, zoom and pan.

#include "editor/viewport/viewport_panel.hpp"

#include "editor/core/editor_constants.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "editor/viewport/viewport_gizmo.hpp"
#include "render/render_constants.hpp"
#include "window/gui_fonts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace kavro_engine {

namespace {

constexpr const char* kPlaybackViewportWindow = "##PlaybackViewport";
constexpr const char* kFullscreenViewportWindow = "##ViewportFullscreen";
constexpr float kViewportMinimumImageRegion = 80.0f; // pixels in both directions before an image is shown
// Shared by zoom and pan when the toolbar decides whether the view is at rest; exact comparison
// would trip over rounding left by wheel steps and pan moves.
constexpr float kViewportViewEpsilon = 1e-4f;
// Matters for the rotate tool: its innermost ring answers from 42 - 11 = 31 pixels outwards, so
// the centre needs a test of its own. For move and scale, a mouse this close to the origin is
// already within the 22 pixels of a handle.
constexpr float kGizmoCentreHitDistance = 18.0f;
// Stored in the same field as object indices, so it must stay negative and differ from -1, which
// means no target.
constexpr int kGizmoTargetPencil = -2;
constexpr const char* kViewportHint = "Mouse wheel: zoom around cursor. Right mouse: pan. Reset view: restore 100%.";
constexpr const char* kViewportObjectChanged = "Viewport object transform changed";
// A fixed sample reserves the same width each frame, so the toolbar does not shift as the digits
// change.
constexpr const char* kFpsWidthSample = "FPS 000.0";

constexpr int kToolCount = 3;
// The order here and in the tooltips must follow the tool numbers, because drawToolButtons takes
// entry i for tool i + 1.
const char* const kToolButtonIds[kToolCount] = {"##viewport_gizmo_move", "##viewport_gizmo_rotate",
                                                "##viewport_gizmo_scale"};
const char* const kToolTooltips[kToolCount] = {"Move selected object", "Rotate selected object",
                                               "Scale selected object"};

ImVec2 offset(ImVec2 c, float x, float y)
{
    return ImVec2(c.x + x, c.y + y);
}

bool isPlayback(const ViewportContext& ctx)
{
    return !ctx.editorMode;
}

// Clears the drag without keying, marking a change or telling the pencil callback; finishDrag does
// that work first and then calls this. The last mouse position may stay, since startDrag
// overwrites it.
void endGizmoDrag(EditorUiState& ui)
{
    ui.gizmoDragging = false;
    ui.gizmoDragAxis = -1;
    ui.gizmoDragTarget = -1;
    ui.gizmoDragObjectId.clear();
    ui.gizmoDragSceneId.clear();
}

// --- Toolbar ---

void drawToolButtons(EditorUiState& ui)
{
    const float h = ImGui::GetFrameHeight();
    for (int i = 0; i < kToolCount; ++i) {
        const int tool = i + 1;
        if (i > 0) ImGui::SameLine();
        // The invisible button takes the space and the input, and the drawing goes over its
        // rectangle. The item queries below refer to the last submitted item, so no other item may
        // come between.
        const bool clicked = ImGui::InvisibleButton(kToolButtonIds[i], ImVec2(h, h));
        const bool hovered = ImGui::IsItemHovered();
        drawGizmoToolButton(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), tool,
                            ui.gizmoTool == tool, hovered);
        if (clicked) {
            // Clicking the active tool switches it off.
            ui.gizmoTool = ui.gizmoTool == tool ? kGizmoToolNone : tool;
            // The stored axis belongs to the tool that started the drag; under another tool the
            // same number would mean a different handle.
            endGizmoDrag(ui);
        }
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) ImGui::SetTooltip("%s", kToolTooltips[i]);
    }
}

// The monospaced font is optional. Without it the text is drawn in the current font and without
// the low-rate colour.
void drawFpsText(float fps)
{
    ImFont* mono = monoFont();
    if (!mono) {
        ImGui::Text("FPS %5.1f", static_cast<double>(fps));
        return;
    }
    ImGui::PushFont(mono);
    // ImGui needs a pop for each PushFont; the guard directly after the push covers the rest of
    // the scope.
    ScopedFont font;
    // Red covers rates above 0 and below 30; a rate of exactly 0 stays white.
    const ImVec4 colour =
        (fps > 0.0f && fps < 30.0f) ? ImVec4(1.0f, 0.25f, 0.25f, 1.0f) : ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    ImGui::TextColored(colour, "FPS %5.1f", static_cast<double>(fps));
}

// Must choose the font the same way as drawFpsText, or the right-aligned text would miss the edge.
float fpsTextWidth()
{
    ImFont* mono = monoFont();
    if (!mono) return ImGui::CalcTextSize(kFpsWidthSample).x;
    // Measured in the font as drawn, at the interface scale.
    ImGui::PushFont(mono);
    ScopedFont font;
    return ImGui::CalcTextSize(kFpsWidthSample).x;
}

void drawToolbar(ViewportContext& ctx)
{
    EditorUiState& ui = *ctx.ui;
    const ImGuiStyle& style = ImGui::GetStyle();
    // This slot is called without a test and has to be bound, while the screenshot slot below may
    // be empty, which leaves its button out.
    if (ctx.iconButton("##viewport_fullscreen")) ui.viewportOnly = !ui.viewportOnly;
    ImGui::SameLine(0.0f, 2.0f * style.ItemSpacing.x);
    // The button is greyed out only when zoom and both pans are at their defaults, so a view
    // panned at 100% can still be reset.
    const bool atRest = std::fabs(ui.viewportZoom - 1.0f) <= kViewportViewEpsilon &&
                        std::fabs(ui.viewportPanX) <= kViewportViewEpsilon &&
                        std::fabs(ui.viewportPanY) <= kViewportViewEpsilon;
    {
        ImGui::BeginDisabled(atRest);
        ScopedDisabled disabled;
        if (ImGui::SmallButton("Reset view##viewport_reset")) {
            ui.viewportZoom = 1.0f;
            ui.viewportPanX = 0.0f;
            ui.viewportPanY = 0.0f;
        }
    }
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(0.72f, 0.77f, 0.86f, 1.0f), "Zoom %.0f%%", static_cast<double>(ui.viewportZoom * 100.0f));
    if (ctx.requestScreenshot) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Screenshot##viewport_screenshot")) ctx.requestScreenshot();
    }

    const float h = ImGui::GetFrameHeight();
    const float sp = style.ItemSpacing.x;
    const float fpsWidth = fpsTextWidth();
    // The rest is laid out back from the right edge: the FPS text, a gap of two spacings, then
    // three square buttons with two spacings between them.
    const float right = ImGui::GetContentRegionMax().x;
    ImGui::SameLine();
    // With the edge at 800, FPS width 70, buttons of 20 and spacing 8, the tools start at 800 - 70
    // - 76 - 16 = 638. In a narrow window the current cursor position is larger and wins, so the
    // tools do not slide back over the buttons on the left.
    ImGui::SetCursorPosX(std::max(right - fpsWidth - (2.0f * sp + 3.0f * h) - 2.0f * sp, ImGui::GetCursorPosX()));
    drawToolButtons(ui);
    ImGui::SameLine();
    ImGui::SetCursorPosX(std::max(right - fpsWidth, ImGui::GetCursorPosX()));
    drawFpsText(ui.viewportFps);
}

// --- Gizmo target ---

enum class TargetKind { None, Object, Pencil };

// Holds a pointer into the project's scene vector and an index into that scene's objects, so it is
// good for one call only. updateGizmo finds it afresh each frame, and the callbacks run while it
// is held must leave those vectors in place.
struct GizmoTarget {
    TargetKind kind = TargetKind::None;
    int index = -1;
    Scene* scene = nullptr;
};

Scene* selectedScene(ViewportContext& ctx)
{
    std::vector<Scene>& scenes = ctx.document->project.scenes;
    const int index = ctx.selection->selectedScene;
    // A negative or outdated selection gives null, so callers must test the result before using
    // it.
    if (index < 0 || static_cast<std::size_t>(index) >= scenes.size()) return nullptr;
    return &scenes[static_cast<std::size_t>(index)];
}

GizmoTarget findTarget(ViewportContext& ctx)
{
    GizmoTarget target;
    target.scene = selectedScene(ctx);
    const EditorUiState& ui = *ctx.ui;
    // During a drag the target comes from the stored drag state, so a changed object selection
    // cannot hand the drag to another object.
    int index = ui.gizmoDragging ? ui.gizmoDragTarget : ctx.selection->selectedObject;
    // The pencil is the target only when no object is selected, the scene's content is, and the
    // scene has a pencil model assigned.
    if (!ui.gizmoDragging && index < 0 && ctx.selection->sceneContentSelected && target.scene &&
        !target.scene->content.hand.pencilModelAssetId.empty())
        index = kGizmoTargetPencil;
    if (!target.scene) return target;
    // The frame shows another scene (the selection waits for a text edit to end): nothing of the
    // selected scene is drawn to grab.
    if (ctx.playback->evaluation.sceneEnabled && ctx.playback->evaluation.sceneIndex != ctx.selection->selectedScene)
        return target;
    target.index = index;
    if (index >= 0 && static_cast<std::size_t>(index) < target.scene->objects.size())
        target.kind = TargetKind::Object;
    else if (index == kGizmoTargetPencil)
        target.kind = TargetKind::Pencil;
    // A drag keeps to the object and scene it started on; when they are gone it has no target.
    if (ui.gizmoDragging && target.kind == TargetKind::Object &&
        target.scene->objects[static_cast<std::size_t>(index)].id != ui.gizmoDragObjectId)
        target.kind = TargetKind::None;
    // Scenes are found by index, so after a reorder or removal the same index may hold another
    // scene; the id tells them apart. For the pencil this is the only identity check, as it has no
    // object id.
    if (ui.gizmoDragging && target.kind != TargetKind::None && target.scene->id != ui.gizmoDragSceneId)
        target.kind = TargetKind::None;
    return target;
}

// Needs a target whose kind is not None: anything other than an object is taken as the pencil, and
// the scene pointer is used untested.
Transform& documentTransform(const GizmoTarget& target)
{
    if (target.kind == TargetKind::Object)
        return target.scene->objects[static_cast<std::size_t>(target.index)].transform;
    return target.scene->content.hand.transform;
}

// Prefers the evaluated values, which are what the picture shows, over those stored in the
// document.
Transform shownTransform(const GizmoTarget& target, const SceneEvaluation& evaluation)
{
    if (target.kind == TargetKind::Object) {
        const auto index = static_cast<std::size_t>(target.index);
        // The evaluation can hold fewer objects than the document, and then the stored transform
        // stands in.
        if (index >= evaluation.objects.size()) return target.scene->objects[index].transform;
        const RenderObjectSnapshot& snapshot = evaluation.objects[index];
        return Transform{snapshot.position, snapshot.rotation, snapshot.scale};
    }
    if (evaluation.pencilModelTransformValid) return evaluation.pencilModelTransform;
    return target.scene->content.hand.transform;
}

// The edit shows in this frame's drawing without a new evaluation.
void applyGizmoEditToEvaluation(const GizmoTarget& target, SceneEvaluation& evaluation)
{
    if (target.kind == TargetKind::Object) {
        const auto index = static_cast<std::size_t>(target.index);
        // With no evaluated entry there is nothing to update, and shownTransform reads the
        // document for this object anyway.
        if (index >= evaluation.objects.size()) return;
        const Transform& transform = target.scene->objects[index].transform;
        evaluation.objects[index].position = transform.position;
        evaluation.objects[index].rotation = transform.rotation;
        evaluation.objects[index].scale = transform.scale;
        return;
    }
    if (target.kind != TargetKind::Pencil) return;
    const SceneHand& hand = target.scene->content.hand;
    // The pencil's transform is kept twice in the evaluation. Both copies are written, and the
    // valid flag is set so that shownTransform reads the new value.
    evaluation.content.hand.transform = hand.transform;
    evaluation.content.hand.pencilFrozen = hand.pencilFrozen;
    evaluation.content.hand.pencilAutoAimMode = hand.pencilAutoAimMode;
    evaluation.pencilModelTransform = hand.transform;
    evaluation.pencilModelTransformValid = true;
}

ViewportProjection projectionFor(const SceneEvaluation& evaluation, const ViewportImage& image, const EditorUiState& ui)
{
    // The evaluated camera view is used when there is one; otherwise the view comes from the scene
    // camera's position, its z rotation and its zoom, held at 0.001 or more.
    if (evaluation.cameraViewValid)
        return makeViewportProjection(image, evaluation.cameraViewCenter.x, evaluation.cameraViewCenter.y,
                                      evaluation.cameraViewAngle, evaluation.cameraViewZoom, ui.viewportZoom,
                                      ui.viewportPanX, ui.viewportPanY);
    const SceneCamera& camera = evaluation.content.camera;
    return makeViewportProjection(image, camera.position.x, camera.position.y, camera.rotation.z,
                                  std::max(camera.zoom, 0.001f), ui.viewportZoom, ui.viewportPanX, ui.viewportPanY);
}

void startDrag(ViewportContext& ctx, const GizmoTarget& target, int hoveredAxis, ImVec2 mouse)
{
    EditorUiState& ui = *ctx.ui;
    SceneEvaluation& evaluation = ctx.playback->evaluation;
    // Read before the document is touched, because both the object and the pencil take over this
    // value below.
    const Transform shown = shownTransform(target, evaluation);
    ui.gizmoDragging = true;
    ui.gizmoDragTarget = target.index;
    // A centre click in rotate mode hits no ring and turns about z, the turn in the plane of the
    // picture. With the other tools, -1 stands for no single axis.
    ui.gizmoDragAxis = hoveredAxis >= 0 ? hoveredAxis : (ui.gizmoTool == kGizmoToolRotate ? 2 : -1);
    // Starting from the current mouse position makes the first drag step, which runs in this same
    // frame, a step of zero.
    ui.gizmoLastMouse[0] = mouse.x;
    ui.gizmoLastMouse[1] = mouse.y;
    ui.gizmoDragSceneId = target.scene->id;
    ui.gizmoDragObjectId.clear();
    // Taken once per drag and before the first change to the document, so an undo returns to the
    // values from before the drag.
    if (ctx.pushUndoSnapshot) ctx.pushUndoSnapshot();
    if (target.kind == TargetKind::Object) {
        SceneObject& object = target.scene->objects[static_cast<std::size_t>(target.index)];
        ui.gizmoDragObjectId = object.id;
        // The drag continues from the value on screen. If the document holds x = 0 while the
        // animation shows x = 3, a step of 0.1 gives 3.1; without this copy the object would jump
        // to 0.1. An object that has no evaluated entry already shows its stored value.
        if (static_cast<std::size_t>(target.index) < evaluation.objects.size()) object.transform = shown;
    } else {
        SceneHand& hand = target.scene->content.hand;
        hand.transform = shown;
        // The pencil is frozen for the drag. finishDrag lifts this in follow mode, whereas the
        // auto aim mode stays off after the drag.
        hand.pencilFrozen = true;
        hand.pencilAutoAimMode = PencilAutoAimMode::Off;
    }
    applyGizmoEditToEvaluation(target, evaluation);
}

void finishDrag(ViewportContext& ctx, const GizmoTarget& target)
{
    EditorUiState& ui = *ctx.ui;
    // Tests the stored target instead of the kind found this frame, so the pencil callback still
    // runs when the pencil went away before the button was released. The scene is written only
    // after the kind has been checked.
    if (ui.gizmoDragTarget == kGizmoTargetPencil) {
        if (ui.pencilInteractionMode == kPencilModeFollow && target.kind == TargetKind::Pencil)
            target.scene->content.hand.pencilFrozen = false;
        if (ctx.pencilTransformChanged) ctx.pencilTransformChanged();
    } else if (target.kind == TargetKind::Object) {
        // An animated object would snap back at the next evaluation: the dragged value is keyed at the
        // playhead. Keying acts on the selection, so only while the dragged object is still selected.
        const SceneObject& object = target.scene->objects[static_cast<std::size_t>(target.index)];
        if (ctx.keyframeTransform && ctx.selection->selectedObject == target.index &&
            objectHasTransformKeys(*target.scene, object))
            ctx.keyframeTransform();
        // Reported after any keying, for a click without movement as well. An object that has gone
        // reaches neither branch and only has its drag state cleared.
        ctx.markChanged(kViewportObjectChanged, false);
    }
    endGizmoDrag(ui);
}

// Hit testing, drags and the overlay of the gizmo.
void updateGizmo(ViewportContext& ctx, const ViewportImage& image, const ViewportProjection& view, bool imageHovered)
{
    EditorUiState& ui = *ctx.ui;
    SceneEvaluation& evaluation = ctx.playback->evaluation;
    // Found once and used for the whole call, including a drag that starts further down.
    GizmoTarget target = findTarget(ctx);
    const bool hasTool = ui.gizmoTool >= kGizmoToolMove && ui.gizmoTool <= kGizmoToolScale;
    const ImVec2 mouse = ImGui::GetIO().MousePos;

    // Stays empty without a target, which rules out both hit testing and drag steps.
    std::optional<GizmoFrame> frame;
    if (target.kind != TargetKind::None) {
        const Transform shown = shownTransform(target, evaluation);
        frame = makeGizmoFrame(view, image, shown.position.x, shown.position.y);
    }
    // Handles answer only while the mouse is over the image; elsewhere the hovered axis keeps the
    // -1 that drawImageArea set for this frame.
    if (frame && hasTool && imageHovered) {
        ui.gizmoHoveredAxis = ui.gizmoTool == kGizmoToolRotate
                                  ? pickRotateRing(mouse, frame->hitOrigin)
                                  : pickMoveAxis(mouse, frame->hitOrigin, frame->hitAxes, kGizmoHandleLength);
        const float dx = mouse.x - frame->hitOrigin.x;
        const float dy = mouse.y - frame->hitOrigin.y;
        const bool centreHit = std::sqrt(dx * dx + dy * dy) < kGizmoCentreHitDistance;
        if (!ui.gizmoDragging && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
            (ui.gizmoHoveredAxis >= 0 || centreHit))
            startDrag(ctx, target, ui.gizmoHoveredAxis, mouse);
    }

    // Does not ask for the mouse to be over the image, so a drag carries on outside it.
    if (ui.gizmoDragging) {
        // Release is handled first: the last mouse movement before it is not applied, and a target
        // lost in the same frame still goes through finishDrag.
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            finishDrag(ctx, target);
        } else if (target.kind == TargetKind::None) {
            endGizmoDrag(ui); // the object or scene went away under the drag
        } else if (frame) {
            // Each step uses the movement since the previous frame, so the position is stored
            // again every time.
            const ImVec2 previous(ui.gizmoLastMouse[0], ui.gizmoLastMouse[1]);
            ui.gizmoLastMouse[0] = mouse.x;
            ui.gizmoLastMouse[1] = mouse.y;
            // The edit goes to the document, then the line below copies it into the evaluation, so
            // the next frame's frame and hit test start from the moved target if nothing evaluates
            // in between.
            applyGizmoDrag(documentTransform(target), ui.gizmoTool, ui.gizmoDragAxis, mouse, previous, frame->hitOrigin,
                           view);
            applyGizmoEditToEvaluation(target, evaluation);
        }
    }

    if (target.kind == TargetKind::None || !hasTool) return;
    // Read again because a drag step or the start of a drag may have changed the transform since
    // the frame was made.
    const Transform shown = shownTransform(target, evaluation);
    const bool offScreen = makeGizmoFrame(view, image, shown.position.x, shown.position.y).offScreen;
    evaluation.gizmoVisible = true;
    evaluation.gizmoMode = ui.gizmoTool;
    evaluation.gizmoActiveAxis = ui.gizmoDragAxis;
    evaluation.gizmoHoverAxis = ui.gizmoHoveredAxis;
    // An off-screen target gets its gizmo at the image centre. The overlay takes a world position,
    // so the world point shown there is passed, matching the hit origin from makeGizmoFrame.
    const ImVec2 centre = offScreen ? worldAtImageCentre(view) : ImVec2(shown.position.x, shown.position.y);
    evaluation.gizmoPosition = Vec2{centre.x, centre.y};
}

void updateZoomAndPan(EditorUiState& ui, const ViewportImage& image, bool imageHovered)
{
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 mouse = io.MousePos;
    // The wheel comes before the pan, so a pan step in the same frame is already divided by the
    // new zoom.
    if (imageHovered && io.MouseWheel != 0.0f) {
        const ViewportZoomPan next = zoomAboutCursor({ui.viewportZoom, ui.viewportPanX, ui.viewportPanY}, io.MouseWheel,
                                                     ImVec2(mouse.x - image.centre.x, mouse.y - image.centre.y));
        ui.viewportZoom = next.zoom;
        ui.viewportPanX = next.panX;
        ui.viewportPanY = next.panY;
    }
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Right)) {
        ui.viewportPanning = false;
        return;
    }
    // A pan has to begin over the image but may continue outside it until the right button is
    // released.
    if (!ui.viewportPanning) {
        if (!imageHovered) return;
        ui.viewportPanning = true;
        ui.viewportPanLastMouse[0] = mouse.x;
        ui.viewportPanLastMouse[1] = mouse.y;
    }
    // Pan counts unzoomed pixels: at zoom 2 a mouse movement of 40 pixels changes it by 20, and
    // the projection doubles that again. Subtracting makes the picture follow the mouse.
    const float zp = std::max(ui.viewportZoom, 1.0f);
    ui.viewportPanX -= (mouse.x - ui.viewportPanLastMouse[0]) / zp;
    ui.viewportPanY -= (mouse.y - ui.viewportPanLastMouse[1]) / zp;
    ui.viewportPanLastMouse[0] = mouse.x;
    ui.viewportPanLastMouse[1] = mouse.y;
}

// The scene as the renderer drew it this frame, texel for pixel: the layer covers the framebuffer
// and the scene lies in it where the image rectangle lies on the window.
void drawSceneImage(const ViewportContext& ctx, const ViewportImage& image)
{
    // Also keeps the texture size from being a zero divisor below.
    if (ctx.sceneTexture == 0 || ctx.sceneTextureSize.x < 1.0f || ctx.sceneTextureSize.y < 1.0f) return;
    // ImGui positions can be relative to the desktop rather than the window, so the main
    // viewport's origin is taken off first.
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const ImVec2 max = offset(image.min, image.size.x, image.size.y);
    // Turns a GUI position into framebuffer pixels and then into a fraction of the texture: 300
    // units from the origin at scale 2 in a 1200 pixel wide texture gives 0.5.
    const auto uv = [&](ImVec2 p) {
        return ImVec2((p.x - origin.x) * scale.x / ctx.sceneTextureSize.x,
                      (p.y - origin.y) * scale.y / ctx.sceneTextureSize.y);
    };
    ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(ctx.sceneTexture)),
                                         image.min, max, uv(image.min), uv(max));
}

void drawImageArea(ViewportContext& ctx)
{
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // Returning here keeps the empty rectangle that drawViewportPanel reported. The negated form
    // also turns away a size that is not a number.
    if (!(available.x > kViewportMinimumImageRegion && available.y > kViewportMinimumImageRegion)) return;
    EditorUiState& ui = *ctx.ui;
    const ProjectSettings& settings = ctx.document->project.settings;
    // Read before the invisible button below moves the cursor on.
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    const ViewportImage image = fitViewportImage(p0, available, settings.width, settings.height);
    // Black fills the whole region first; what the fitted image leaves uncovered remains as bars.
    ImGui::GetWindowDrawList()->AddRectFilled(p0, offset(p0, available.x, available.y), IM_COL32(0, 0, 0, 255));
    drawSceneImage(ctx, image);
    // Covers the region with an item that takes the left mouse button, so dragging in the picture
    // does not move the window.
    ImGui::InvisibleButton("viewport_gpu_surface", available);
    // The flag keeps the hover alive while an item is held, such as the button above during a
    // drag. The rectangle test leaves out the bars beside the image.
    const bool imageHovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                              ImGui::IsMouseHoveringRect(image.min, offset(image.min, image.size.x, image.size.y));

    SceneEvaluation& evaluation = ctx.playback->evaluation;
    // Cleared each frame before updateGizmo, which returns early without a target or tool and
    // would otherwise leave the old overlay showing.
    evaluation.gizmoVisible = false;
    ui.gizmoHoveredAxis = -1;
    // Built before the wheel and pan are read, so hit testing uses the view as it stood at the
    // start of the call; new zoom and pan values enter the next projection.
    const ViewportProjection view = projectionFor(evaluation, image, ui);
    // Playback has no gizmo, but zoom and pan below still work there.
    if (!isPlayback(ctx)) updateGizmo(ctx, image, view, imageHovered);
    updateZoomAndPan(ui, image, imageHovered);
    if (imageHovered) ui.hintText = kViewportHint;
    ctx.setViewportRect(image.min.x, image.min.y, image.size.x, image.size.y);
}

} // namespace

bool objectHasTransformKeys(const Scene& scene, const SceneObject& object)
{
    // Keys can sit on the object itself or on scene tracks that name it by id; either is enough.
    if (!object.transformKeyframes.empty()) return true;
    for (const TimelineTrack& track : scene.tracks) {
        // A track without keys does not animate anything, so it does not count.
        if (track.objectId != object.id || track.keyframes.empty()) continue;
        if (track.property == AnimatedProperty::Position || track.property == AnimatedProperty::Rotation ||
            track.property == AnimatedProperty::Scale)
            return true;
    }
    return false;
}

void drawGizmoToolButton(ImDrawList* drawList, ImVec2 min, ImVec2 max, int tool, bool active, bool hovered)
{
    // The active colour wins over the hover colour.
    const ImU32 fill =
        active ? IM_COL32(65, 105, 170, 245) : (hovered ? IM_COL32(68, 72, 84, 245) : IM_COL32(32, 35, 42, 235));
    drawList->AddRectFilled(min, max, fill, 4.0f);
    drawList->AddRect(min, max, IM_COL32(140, 148, 165, 255), 4.0f, ImDrawFlags_None, 1.0f);
    const ImU32 glyph = IM_COL32(235, 238, 245, 255);
    // The glyphs use fixed pixel offsets from the centre, so they stay the same size when the
    // button grows. A tool number outside the three draws the box alone.
    const ImVec2 c((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    if (tool == kGizmoToolMove) {
        drawList->AddLine(offset(c, -8.0f, 0.0f), offset(c, 8.0f, 0.0f), glyph, 2.0f);
        drawList->AddLine(offset(c, 0.0f, -8.0f), offset(c, 0.0f, 8.0f), glyph, 2.0f);
        drawList->AddTriangleFilled(offset(c, 9.0f, 0.0f), offset(c, 4.0f, -3.0f), offset(c, 4.0f, 3.0f), glyph);
        drawList->AddTriangleFilled(offset(c, -9.0f, 0.0f), offset(c, -4.0f, 3.0f), offset(c, -4.0f, -3.0f), glyph);
    } else if (tool == kGizmoToolRotate) {
        drawList->AddCircle(c, 7.0f, glyph, 20, 2.0f);
        drawList->AddTriangleFilled(offset(c, 8.0f, -5.0f), offset(c, 8.0f, 2.0f), offset(c, 2.0f, -1.0f), glyph);
    } else if (tool == kGizmoToolScale) {
        drawList->AddRect(offset(c, -7.0f, -7.0f), offset(c, 7.0f, 7.0f), glyph, 1.5f, ImDrawFlags_None, 1.0f);
        drawList->AddLine(offset(c, 3.0f, -7.0f), offset(c, 7.0f, -3.0f), glyph, 2.0f);
        drawList->AddLine(offset(c, -7.0f, 3.0f), offset(c, -3.0f, 7.0f), glyph, 2.0f);
    }
}

void drawViewportPanel(ViewportContext& ctx)
{
    // Reported first so that each early return, here or in drawImageArea, leaves an empty
    // rectangle; drawImageArea replaces it once an image is laid out.
    ctx.setViewportRect(0.0f, 0.0f, 0.0f, 0.0f);
    EditorUiState& ui = *ctx.ui;
    const bool playback = isPlayback(ctx);
    const bool fullView = playback || ui.viewportOnly;
    // ImGui keeps position, size and other state by window name, so the separate names stop the
    // full views from disturbing the normal window's layout.
    const char* name =
        playback ? kPlaybackViewportWindow : (ui.viewportOnly ? kFullscreenViewportWindow : kViewportWindow);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground;
    if (fullView) {
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        // The work area leaves out space taken by main menu or status bars.
        ImGui::SetNextWindowPos(viewport->WorkPos);
        ImGui::SetNextWindowSize(viewport->WorkSize);
        flags |= ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                 ImGuiWindowFlags_NoBringToFrontOnFocus;
    }
    // Pushed before Begin, which reads the padding; without it the picture would not reach the
    // window's edges.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ScopedStyleVar padding;
    // ImGui needs End even when Begin returns false, so the guard exists before the visibility
    // test. Declared after the padding guard, it is destroyed first, which closes the window
    // before the style is restored.
    ScopedWindow window(ImGui::Begin(name, nullptr, flags));
    if (!window.visible) return;
    if (!playback) {
        // The transport slot may be empty. When drawn, it comes before the image area, which then
        // fits itself into the height that remains.
        if (ui.viewportOnly && ctx.drawTimelineTransport) {
            ctx.drawTimelineTransport();
            ImGui::Separator();
        }
        drawToolbar(ctx);
    }
    drawImageArea(ctx);
}

} // namespace kavro_engine
