// The Viewport panel in the editor frame: gizmo drags on objects and on the pencil, keying an
// animated object's drag, and the image-less narrow window.

#include "editor/core/runtime_fixture.hpp"
#include "editor/viewport/viewport_panel.hpp"
#include "render/editor_overlays.hpp"
#include "render/plane_vector.hpp"
#include "render/view_transform.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::GuiHarnessOptions;
using test::makeEntry;
using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

// Drives the viewport panel with simulated mouse input in a 1600 by 900 GUI and checks what
// reaches the project, the editor state and the evaluation. Most tests hand a one-object project
// to ViewportFixture, set selection and tool, then draw four frames, because press positions are
// computed from the image rectangle and the evaluation those frames leave behind. Press points
// come from the image's centre or from the overlay vertices gathered by drawnGizmo, which ties hit
// testing to the picture as drawn. The last two tests stand apart: one needs a tiny window, the
// other calls a plain function.
Project oneObjectProject(bool animated)
{
    Project project;
    project.settings.width = 1920;
    project.settings.height = 1080;
    Scene scene = makeScene("scene-1", 4.0f);
    scene.objects.push_back(makeObject("object-1", "Box"));
    scene.content.hand.pencilModelAssetId = "asset-pencil";
    if (animated) {
        TimelineTrack track;
        track.id = "track-1";
        track.objectId = "object-1";
        track.property = AnimatedProperty::Position;
        // A single key is enough to make the object count as animated. Its value stays at the
        // default, and the keyed drag test searches at the runtime's current tick, not at this
        // one.
        Keyframe key;
        key.timeTick = 12000;
        track.keyframes.push_back(key);
        scene.tracks.push_back(track);
    }
    project.scenes.push_back(scene);
    project.sequence.push_back(makeEntry("scene-1", 0));
    return project;
}

// Couples a runtime with the GUI it is drawn in. The runtime is declared first, so it is built
// before the harness and destroyed after it.
struct ViewportFixture {
    RuntimeFixture runtime;
    GuiHarness gui{GuiHarnessOptions{ImVec2(1600, 900)}};

    explicit ViewportFixture(Project project) : runtime(std::move(project)) {}
    // Tests change the mouse state between calls, so the panel meets each state in a frame of its
    // own.
    void frames(int count)
    {
        gui.frames(count, [&] { runtime->drawUi(); });
    }
    // Valid only after a frame has filled viewportRect. With zoom, pan and camera at rest this is
    // also where the world origin is drawn.
    ImVec2 imageCentre() const
    {
        const ViewportRect& image = runtime.runtime->viewportRect;
        return ImVec2(image.x + image.width / 2, image.y + image.height / 2);
    }
    // Screen pixels per world unit at zoom 1: an image of 1000 by 800 gives 0.36 * 800 = 288, so a
    // 36 pixel drag is 0.125 units. The zoom is not read here, so tests that change it must go
    // through worldUnder.
    float pixelsPerUnit() const
    {
        const ViewportRect& image = runtime.runtime->viewportRect;
        return 0.36f * std::min(image.width, image.height);
    }
    // Press at `from`, move by `by`, release.
    void drag(ImVec2 from, ImVec2 by)
    {
        // A frame with the mouse merely hovering comes before the press, so the panel already
        // knows what lies under it when the button goes down.
        gui.mouseMove(from);
        frames(1);
        gui.mouseDown();
        frames(2);
        gui.mouseMove(ImVec2(from.x + by.x, from.y + by.y));
        frames(2);
        gui.mouseUp();
        frames(2);
    }
    // Looks the object up anew on each call, so a value read after a drag comes from the project
    // as it stands then.
    SceneObject& object() { return runtime.project().scenes[0].objects[0]; }

    // The view the renderer draws this frame with (the Viewport's rectangle, zoom, pan and camera).
    DrawView drawnView() const
    {
        const SceneEvaluation& evaluation = runtime.runtime->playback.evaluation;
        DrawView view;
        view.constants = makeViewConstants(runtime.runtime->viewportRect);
        // Without a valid camera view the camera part of the view keeps its default instead of
        // taking stale evaluation values.
        if (evaluation.cameraViewValid)
            view.camera =
                CameraView{evaluation.cameraViewCenter, evaluation.cameraViewAngle, evaluation.cameraViewZoom};
        return view;
    }
    // A GUI point from a point of the drawn picture, and back.
    ImVec2 toGui(Vec2 p) const
    {
        // Picture points count from the image's top left corner. With the image at (300, 50), the
        // picture point (10, 20) is the GUI point (310, 70).
        const ViewportRect& image = runtime.runtime->viewportRect;
        return ImVec2(image.x + p.x, image.y + p.y);
    }
    // Takes off the image's corner and then undoes the current view, zoom, pan and camera
    // included. The same GUI point can therefore give another world point once the view has
    // changed.
    Vec2 worldUnder(ImVec2 gui) const
    {
        const ViewportRect& image = runtime.runtime->viewportRect;
        return screenToWorld(drawnView(), Vec2{gui.x - image.x, gui.y - image.y});
    }
};

// Alpha is left out of the comparison, so vertices of one handle match whatever their opacity.
bool sameColor(const CanvasVertex& v, const Color4& c)
{
    return std::fabs(v.r - c.r) < 1e-4f && std::fabs(v.g - c.g) < 1e-4f && std::fabs(v.b - c.b) < 1e-4f;
}

// The drawn gizmo's centre and, for each handle, a point on its drawn line 80 % of the way out,
// read from the overlay geometry the renderer draws (white centre cross, one colour per handle).
struct DrawnGizmo {
    // Both members are in picture coordinates and have to pass through toGui before they can serve
    // as mouse positions.
    Vec2 centre;
    std::array<Vec2, 3> handles{};
};

DrawnGizmo drawnGizmo(const ViewportFixture& viewport)
{
    // Works on a copy, so clearing the hovered and active axes leaves the runtime alone. With
    // neither set, the handles should carry the plain colours matched below.
    SceneEvaluation evaluation = viewport.runtime.runtime->playback.evaluation;
    evaluation.gizmoHoverAxis = -1;
    evaluation.gizmoActiveAxis = -1;
    std::vector<CanvasVertex> list;
    emitTransformGizmo(list, evaluation, viewport.drawnView());
    DrawnGizmo gizmo;
    const Color4 white{1, 1, 1, 1};
    // The index is the axis: 0 for x, 1 for y, 2 for z. These values must agree with what
    // emitTransformGizmo emits, since a handle whose colour matches no vertex keeps its initial
    // point.
    const Color4 handleColors[3] = {{0.92f, 0.16f, 0.16f, 1}, {0.16f, 0.86f, 0.28f, 1}, {0.2f, 0.42f, 1.0f, 1}};
    int whiteCount = 0;
    for (const CanvasVertex& v : list) {
        if (!sameColor(v, white)) continue;
        gizmo.centre = gizmo.centre + Vec2{v.x, v.y};
        ++whiteCount;
    }
    // The cross is symmetrical, so the mean of its vertices is its centre. The lower bound of 1
    // avoids a division by zero when no white vertex was found.
    gizmo.centre = gizmo.centre * (1.0f / static_cast<float>(std::max(whiteCount, 1)));
    for (std::size_t k = 0; k < 3; ++k) {
        // Starting below zero lets the first matching vertex count even at distance 0. Each
        // farther vertex replaces the point, so the last one written belongs to the handle's far
        // end.
        float farthest = -1.0f;
        for (const CanvasVertex& v : list) {
            if (!sameColor(v, handleColors[k])) continue;
            const float d = std::hypot(v.x - gizmo.centre.x, v.y - gizmo.centre.y);
            if (d <= farthest) continue;
            farthest = d;
            gizmo.handles[k] = gizmo.centre + (Vec2{v.x, v.y} - gizmo.centre) * 0.8f;
        }
    }
    return gizmo;
}

// Reflects a point about the horizontal centre line: with the centre at y 400, y 300 becomes 500.
// If hit testing flipped y against the drawing, the handle would answer here.
ImVec2 mirrored(const ViewportFixture& viewport, ImVec2 p)
{
    return ImVec2(p.x, 2.0f * viewport.imageCentre().y - p.y);
}

TEST(ViewportPanel, HandlesAnswerWhereTheyAreDrawnAndMovesFollowTheMouse)
{
    // The motion is diagonal, 40 right and 30 up, so a handle that let a foreign axis through
    // would show it.
    const ImVec2 by(40, -30);
    struct Case {
        const char* name;
        int axis;
        bool moveX, moveY, moveZ; // z follows the mouse's upward motion
    };
    const Case cases[] = {
        {"x handle", 0, true, false, false}, {"y handle", 1, false, true, false}, {"z handle", 2, false, false, true}};
    for (const Case& c : cases) {
        Project project = oneObjectProject(false);
        // The object sits off the centre line on purpose. At y 0 the x handle would lie on that
        // line and its mirrored point would be the handle itself.
        project.scenes[0].objects[0].transform.position = Vec3{0.4f, 0.3f, 0.0f};
        ViewportFixture viewport(std::move(project));
        viewport.runtime->selectScene(0);
        viewport.runtime->selectObject(0);
        viewport.runtime->ui.gizmoTool = 1;
        viewport.frames(4);
        const DrawnGizmo gizmo = drawnGizmo(viewport);
        const ImVec2 press = viewport.toGui(gizmo.handles[static_cast<std::size_t>(c.axis)]);

        // The mirrored position about the image's centre line is empty paper.
        viewport.drag(mirrored(viewport, press), by);
        EXPECT_NEAR(viewport.object().transform.position.x, 0.4f, 1e-5f) << c.name;
        EXPECT_NEAR(viewport.object().transform.position.y, 0.3f, 1e-5f) << c.name;
        EXPECT_NEAR(viewport.object().transform.position.z, 0.0f, 1e-5f) << c.name;

        // Both world points are taken before the drag, in the view the gesture starts from. Their
        // difference is the expected move, whatever scale the view has.
        const Vec2 from = viewport.worldUnder(press);
        const Vec2 to = viewport.worldUnder(ImVec2(press.x + by.x, press.y + by.y));
        viewport.drag(press, by);
        const Vec3 moved = viewport.object().transform.position;
        EXPECT_NEAR(moved.x, 0.4f + (c.moveX ? to.x - from.x : 0.0f), 1e-4f) << c.name;
        EXPECT_NEAR(moved.y, 0.3f + (c.moveY ? to.y - from.y : 0.0f), 1e-4f) << c.name;
        EXPECT_NEAR(moved.z, c.moveZ ? to.y - from.y : 0.0f, 1e-4f) << c.name;
    }
}

TEST(ViewportPanel, ScaleAndRotateHandlesAnswerWhereTheyAreDrawn)
{
    // Tool 2 is tested through rotation and tool 3 through scale. The object is again off centre,
    // so that the mirrored press misses the gizmo.
    for (int tool : {2, 3}) {
        Project project = oneObjectProject(false);
        project.scenes[0].objects[0].transform.position = Vec3{0.4f, 0.3f, 0.0f};
        ViewportFixture viewport(std::move(project));
        viewport.runtime->selectScene(0);
        viewport.runtime->selectObject(0);
        viewport.runtime->ui.gizmoTool = tool;
        viewport.frames(4);
        const DrawnGizmo gizmo = drawnGizmo(viewport);
        // Scale: the y handle; rotate: the innermost ring (the x turn) straight above the centre.
        const Vec2 drawn = tool == 3 ? gizmo.handles[1] : gizmo.centre + Vec2{0.0f, -42.0f};
        const ImVec2 press = viewport.toGui(drawn);

        viewport.drag(mirrored(viewport, press), ImVec2(-30, 0));
        // Both values are checked for both tools: a missed press must leave scale at 1 and
        // rotation at 0.
        EXPECT_FLOAT_EQ(viewport.object().transform.scale.y, 1.0f) << tool;
        EXPECT_FLOAT_EQ(viewport.object().transform.rotation.x, 0.0f) << tool;

        // One motion serves both tools: the upward part pulls the scale handle outward and the
        // leftward part turns the ring. Only the direction of the change is checked afterwards.
        viewport.drag(press, ImVec2(-30, -30));
        if (tool == 3) {
            EXPECT_GT(viewport.object().transform.scale.y, 1.0f); // dragged up the upward handle
        } else {
            // Above the centre, moving left turns counter-clockwise on the picture: a positive turn.
            EXPECT_GT(viewport.object().transform.rotation.x, 0.0f);
        }
    }
}

TEST(ViewportPanel, RightButtonPanKeepsTheWorldPointUnderTheMouse)
{
    ViewportFixture viewport(oneObjectProject(false));
    // At zoom 2 a pan that ignored the zoom would shift the world by the wrong amount and lose the
    // grabbed point.
    viewport.runtime->ui.viewportZoom = 2.0f;
    viewport.frames(4);
    const ImVec2 start(viewport.imageCentre().x + 60, viewport.imageCentre().y - 20);
    const Vec2 grabbed = viewport.worldUnder(start);
    viewport.gui.mouseMove(start);
    viewport.frames(1);
    viewport.gui.mouseDown(ImGuiMouseButton_Right);
    viewport.frames(2);
    const ImVec2 end(start.x + 40, start.y - 30);
    viewport.gui.mouseMove(end);
    viewport.frames(2);
    viewport.gui.mouseUp(ImGuiMouseButton_Right);
    viewport.frames(2);
    // Read through the view as it is after the pan, while the grabbed point was read before it.
    // The two agree only if the pan moved the world exactly with the mouse.
    const Vec2 under = viewport.worldUnder(end);
    EXPECT_NEAR(under.x, grabbed.x, 1e-4f);
    EXPECT_NEAR(under.y, grabbed.y, 1e-4f);
}

TEST(ViewportPanel, MoveDragOnTheXHandleMovesTheObjectAndMarksTheChange)
{
    ViewportFixture viewport(oneObjectProject(false));
    viewport.runtime->selectScene(0);
    viewport.runtime->selectObject(0);
    viewport.runtime->ui.gizmoTool = 1;
    viewport.frames(4);
    // The centre and the scale used below come from this rectangle, so the test stops here if it
    // is not valid.
    ASSERT_TRUE(viewport.runtime->viewportRect.valid);
    EXPECT_TRUE(viewport.runtime->playback.evaluation.gizmoVisible);

    const ImVec2 centre = viewport.imageCentre(); // the object sits at the camera's centre
    const std::size_t undoBefore = viewport.runtime->undoHistory.undoStack.size();
    viewport.drag(ImVec2(centre.x + 50, centre.y), ImVec2(36, 0));
    EXPECT_NEAR(viewport.object().transform.position.x, 36.0f / viewport.pixelsPerUnit(), 1e-4f);
    EXPECT_FLOAT_EQ(viewport.object().transform.position.y, 0.0f);
    EXPECT_FALSE(viewport.runtime->ui.gizmoDragging);
    EXPECT_EQ(viewport.runtime->ui.gizmoDragTarget, -1);
    EXPECT_TRUE(viewport.runtime->document.hasUnsavedChanges);
    // The drag spans several frames yet may add only one undo step.
    EXPECT_EQ(viewport.runtime->undoHistory.undoStack.size(), undoBefore + 1);
    // Without transform keys nothing is keyed.
    EXPECT_TRUE(viewport.runtime.project().scenes[0].tracks.empty());
}

// Evaluation takes an animated object's position from its track, so a drag stored only in the
// object's transform would be lost at the next evaluation. The test looks for the key first and
// then evaluates again.
TEST(ViewportPanel, DragOnAnAnimatedObjectIsKeyedAndSurvivesEvaluation)
{
    ViewportFixture viewport(oneObjectProject(true));
    viewport.runtime->selectScene(0);
    viewport.runtime->selectObject(0);
    viewport.runtime->ui.gizmoTool = 1;
    viewport.frames(4);
    const ImVec2 centre = viewport.imageCentre();
    viewport.drag(ImVec2(centre.x + 50, centre.y), ImVec2(36, 0));

    const float expected = 36.0f / viewport.pixelsPerUnit();
    const Scene& scene = viewport.runtime.project().scenes[0];
    // Without this flag the loops would pass even if they met no key at the current tick.
    bool keyed = false;
    for (const TimelineTrack& track : scene.tracks) {
        if (track.property != AnimatedProperty::Position) continue;
        for (const Keyframe& key : track.keyframes) {
            if (key.timeTick != viewport.runtime->currentTick()) continue;
            keyed = true;
            EXPECT_NEAR(key.value[0], expected, 1e-4f);
        }
    }
    EXPECT_TRUE(keyed);
    viewport.runtime->refreshEvaluation();
    ASSERT_EQ(viewport.runtime->playback.evaluation.objects.size(), 1u);
    EXPECT_NEAR(viewport.runtime->playback.evaluation.objects[0].position.x, expected, 1e-4f);
}

TEST(ViewportPanel, PencilDragUnfreezesOnlyInFollowDrawing)
{
    struct Case {
        int32_t mode;
        bool frozenAfter;
    };
    // Mode 0 must leave the pencil unfrozen after the drag and mode 1 must leave it frozen. The
    // move itself is the same in both.
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        ViewportFixture viewport(oneObjectProject(false));
        viewport.runtime->selectScene(0);
        viewport.runtime->selectSceneContent();
        viewport.runtime->ui.gizmoTool = 1;
        viewport.runtime->ui.pencilInteractionMode = c.mode;
        viewport.frames(4);
        // A copy, not a reference, because the drag changes the hand and the expected position is
        // measured from the old one.
        const Transform before = viewport.runtime.project().scenes[0].content.hand.transform;
        const ImVec2 origin = viewport.imageCentre();
        // The pencil rests where the hand is: find its screen point the way the gizmo does.
        const ImVec2 press(origin.x + before.position.x * viewport.pixelsPerUnit() + 50,
                           origin.y - before.position.y * viewport.pixelsPerUnit());
        viewport.drag(press, ImVec2(36, 0));
        const SceneHand& hand = viewport.runtime.project().scenes[0].content.hand;
        EXPECT_NEAR(hand.transform.position.x, before.position.x + 36.0f / viewport.pixelsPerUnit(), 1e-4f) << c.mode;
        EXPECT_EQ(hand.pencilFrozen, c.frozenAfter) << c.mode;
        EXPECT_EQ(hand.pencilAutoAimMode, PencilAutoAimMode::Off);
        EXPECT_TRUE(viewport.runtime->document.hasUnsavedChanges);
    }
}

TEST(ViewportPanel, ANarrowWindowShowsNoImage)
{
    // Built without ViewportFixture, whose GUI size is fixed at 1600 by 900.
    RuntimeFixture runtime(oneObjectProject(false), ApplicationMode::Playback);
    GuiHarness gui{GuiHarnessOptions{ImVec2(80, 200)}};
    gui.frames(3, [&] { runtime->drawUi(); });
    EXPECT_FALSE(runtime->viewportRect.valid);
    EXPECT_EQ(runtime->viewportRect.width, 0.0f);
}

TEST(ViewportPanel, TransformKeysAreTracksWithKeysOrOlderKeyLists)
{
    Scene scene = makeScene("s", 1);
    SceneObject object = makeObject("o", "O");
    EXPECT_FALSE(objectHasTransformKeys(scene, object));
    TimelineTrack opacity;
    opacity.objectId = "o";
    opacity.property = AnimatedProperty::Opacity;
    opacity.keyframes.emplace_back();
    scene.tracks.push_back(opacity);
    TimelineTrack emptyScale;
    emptyScale.objectId = "o";
    emptyScale.property = AnimatedProperty::Scale;
    scene.tracks.push_back(emptyScale);
    // Neither track counts: opacity is not part of the transform, and the scale track has no keys
    // yet.
    EXPECT_FALSE(objectHasTransformKeys(scene, object));
    scene.tracks.back().keyframes.emplace_back();
    EXPECT_TRUE(objectHasTransformKeys(scene, object));
    // With the tracks gone, only the object's own key list can make the answer true.
    scene.tracks.clear();
    object.transformKeyframes.emplace_back();
    EXPECT_TRUE(objectHasTransformKeys(scene, object));
}

} // namespace
} // namespace kavro_engine
