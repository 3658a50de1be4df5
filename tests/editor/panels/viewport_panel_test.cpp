// The Viewport panel in the editor frame: gizmo drags on objects and on the pencil, keying an
// animated object's drag, and the image-less narrow window.

#include "editor/core/runtime_fixture.hpp"
#include "editor/panels/viewport_panel.hpp"
#include "support/gui/gui_harness.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

using test::GuiHarness;
using test::GuiHarnessOptions;
using test::makeEntry;
using test::makeObject;
using test::makeScene;
using test::RuntimeFixture;

// Builds a small project, runs the editor's frame over it and acts on the viewport with a
// simulated mouse. ViewportFixture owns the runtime and the GUI, and a test selects something,
// sets the gizmo tool, draws some frames and only then reads the image rectangle to work out where
// to press. Each expected position comes from the dragged pixels divided by pixelsPerUnit, and the
// results are read back from the live project. The last test needs no frames and checks the rule
// that decides whether an object counts as animated.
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
        Keyframe key;
        // The track needs at least one key: objectHasTransformKeys ignores a track without keys,
        // and the object would then count as not animated.
        key.timeTick = 12000;
        track.keyframes.push_back(key);
        scene.tracks.push_back(track);
    }
    // This copies the scene, so objects and tracks have to be added before it.
    project.scenes.push_back(scene);
    project.sequence.push_back(makeEntry("scene-1", 0));
    return project;
}

// Holds one runtime and the GUI that draws it. The UI advances only through frames(), so a change
// made to the runtime shows in the viewport after the next call.
struct ViewportFixture {
    RuntimeFixture runtime;
    GuiHarness gui{GuiHarnessOptions{ImVec2(1600, 900)}};

    explicit ViewportFixture(Project project) : runtime(std::move(project)) {}
    void frames(int count)
    {
        gui.frames(count, [&] { runtime->drawUi(); });
    }
    // The rectangle is read afresh on each call, so call this after frames have been drawn and the
    // rectangle is valid.
    ImVec2 imageCentre() const
    {
        const ViewportRect& image = runtime.runtime->viewportRect;
        return ImVec2(image.x + image.width / 2, image.y + image.height / 2);
    }
    // One world unit covers 0.36 of the image's shorter side. In an image of 1000 by 500 that is
    // 180 pixels, so a drag of 36 pixels moves by 0.2 units.
    float pixelsPerUnit() const
    {
        const ViewportRect& image = runtime.runtime->viewportRect;
        return 0.36f * std::min(image.width, image.height);
    }
    // Press at `from`, move by `by`, release.
    void drag(ImVec2 from, ImVec2 by)
    {
        // The pointer arrives one frame before the button goes down, so the UI can see what it
        // hovers before the press. The frames between the later steps let press, move and release
        // be handled one by one.
        gui.mouseMove(from);
        frames(1);
        gui.mouseDown();
        frames(2);
        gui.mouseMove(ImVec2(from.x + by.x, from.y + by.y));
        frames(2);
        gui.mouseUp();
        frames(2);
    }
    // A reference into the live project, so each use sees the current state; it needs the first
    // scene to have an object.
    SceneObject& object() { return runtime.project().scenes[0].objects[0]; }
};

TEST(ViewportPanel, MoveDragOnTheXHandleMovesTheObjectAndMarksTheChange)
{
    ViewportFixture viewport(oneObjectProject(false));
    viewport.runtime->selectScene(0);
    viewport.runtime->selectObject(0);
    viewport.runtime->ui.gizmoTool = 1;
    viewport.frames(4);
    // Stop here if there is no image: its size goes into pixelsPerUnit, which the expected value
    // divides by.
    ASSERT_TRUE(viewport.runtime->viewportRect.valid);
    EXPECT_TRUE(viewport.runtime->playback.evaluation.gizmoVisible);

    const ImVec2 centre = viewport.imageCentre(); // the object sits at the camera's centre
    const std::size_t undoBefore = viewport.runtime->undoHistory.undoStack.size();
    // The press lands 50 pixels right of the centre, on the handle and not on the object's origin.
    // The distance moved counts from the press point, so those 50 pixels do not appear in the
    // result.
    viewport.drag(ImVec2(centre.x + 50, centre.y), ImVec2(36, 0));
    EXPECT_NEAR(viewport.object().transform.position.x, 36.0f / viewport.pixelsPerUnit(), 1e-4f);
    EXPECT_FLOAT_EQ(viewport.object().transform.position.y, 0.0f);
    EXPECT_FALSE(viewport.runtime->ui.gizmoDragging);
    // -1 means that no handle is held.
    EXPECT_EQ(viewport.runtime->ui.gizmoDragTarget, -1);
    EXPECT_TRUE(viewport.runtime->document.hasUnsavedChanges);
    // The drag spans several frames but must leave exactly one undo step.
    EXPECT_EQ(viewport.runtime->undoHistory.undoStack.size(), undoBefore + 1);
    // Without transform keys nothing is keyed.
    EXPECT_TRUE(viewport.runtime.project().scenes[0].tracks.empty());
}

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
    // Without this flag the test would pass when the loop finds no key at the current tick.
    bool keyed = false;
    for (const TimelineTrack& track : scene.tracks) {
        if (track.property != AnimatedProperty::Position) continue;
        for (const Keyframe& key : track.keyframes) {
            // The drag is keyed at the current tick, so keys at other ticks say nothing about it.
            if (key.timeTick != viewport.runtime->currentTick()) continue;
            keyed = true;
            EXPECT_NEAR(key.value[0], expected, 1e-4f);
        }
    }
    EXPECT_TRUE(keyed);
    // Evaluating again computes the position anew, so a drag that had reached only the displayed
    // result would be lost here.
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
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        ViewportFixture viewport(oneObjectProject(false));
        viewport.runtime->selectScene(0);
        viewport.runtime->selectSceneContent();
        viewport.runtime->ui.gizmoTool = 1;
        viewport.runtime->ui.pencilInteractionMode = c.mode;
        viewport.frames(4);
        // A copy, not a reference: the drag changes the hand, and the check below needs the old
        // position.
        const Transform before = viewport.runtime.project().scenes[0].content.hand.transform;
        const ImVec2 origin = viewport.imageCentre();
        // The pencil rests where the hand is: find its screen point the way the gizmo does.
        const ImVec2 press(origin.x + before.position.x * viewport.pixelsPerUnit() + 50,
                           origin.y + before.position.y * viewport.pixelsPerUnit());
        viewport.drag(press, ImVec2(36, 0));
        const SceneHand& hand = viewport.runtime.project().scenes[0].content.hand;
        EXPECT_NEAR(hand.transform.position.x, before.position.x + 36.0f / viewport.pixelsPerUnit(), 1e-4f) << c.mode;
        EXPECT_EQ(hand.pencilFrozen, c.frozenAfter) << c.mode;
        // Auto aim ends up off in both modes, unlike the frozen flag.
        EXPECT_EQ(hand.pencilAutoAimMode, PencilAutoAimMode::Off);
        EXPECT_TRUE(viewport.runtime->document.hasUnsavedChanges);
    }
}

TEST(ViewportPanel, ANarrowWindowShowsNoImage)
{
    RuntimeFixture runtime(oneObjectProject(false), 1);
    GuiHarness gui{GuiHarnessOptions{ImVec2(80, 200)}};
    gui.frames(3, [&] { runtime->drawUi(); });
    EXPECT_FALSE(runtime->viewportRect.valid);
    // The rectangle is emptied as well as marked invalid, so no old width is left to read.
    EXPECT_EQ(runtime->viewportRect.width, 0.0f);
}

TEST(ViewportPanel, TransformKeysAreTracksWithKeysOrOlderKeyLists)
{
    Scene scene = makeScene("s", 1);
    SceneObject object = makeObject("o", "O");
    EXPECT_FALSE(objectHasTransformKeys(scene, object));
    TimelineTrack opacity;
    // The track's objectId has to match the object's id, so that only the property and the missing
    // keys decide the answer.
    opacity.objectId = "o";
    opacity.property = AnimatedProperty::Opacity;
    opacity.keyframes.emplace_back();
    scene.tracks.push_back(opacity);
    TimelineTrack emptyScale;
    emptyScale.objectId = "o";
    emptyScale.property = AnimatedProperty::Scale;
    scene.tracks.push_back(emptyScale);
    EXPECT_FALSE(objectHasTransformKeys(scene, object));
    // The scene holds copies of the tracks, so the key goes into the scene's own last track, the
    // Scale one; changing emptyScale would have no effect.
    scene.tracks.back().keyframes.emplace_back();
    EXPECT_TRUE(objectHasTransformKeys(scene, object));
    scene.tracks.clear();
    // With the tracks cleared, the object's own key list alone has to make the answer true.
    object.transformKeyframes.emplace_back();
    EXPECT_TRUE(objectHasTransformKeys(scene, object));
}

} // namespace
} // namespace kavro_engine
