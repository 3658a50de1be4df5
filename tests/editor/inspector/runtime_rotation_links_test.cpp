// The runtime's rotation links between the Inspector's mesh preview and the scene: linking,
// following the preview each frame, and dropping a link when the selection moves on.

#include "document/project_normalization.hpp"
#include "editor/core/runtime_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace kavro_engine {
namespace {

// A flat pot (OBJ) and a flat drawing (SVG), scenes s1 with objects on both and s2 empty.
struct LinkFixture {
    // Built before the fixture's own constructor body runs. The tests reach the runtime with f->
    // and the project with f.project().
    test::RuntimeFixture f{linkProject()};

    // Static because it feeds the initializer of f, when the fixture has no finished members to
    // read.
    static Project linkProject()
    {
        Project project = createProject("Links");
        AssetRecord pot;
        pot.id = "pot";
        pot.name = "Pot";
        pot.type = AssetKind::Obj;
        pot.source = "pot.obj";
        AssetRecord drawing;
        drawing.id = "drawing";
        drawing.name = "Drawing";
        drawing.type = AssetKind::Svg;
        drawing.source = "drawing.svg";
        project.assets = {pot, drawing};
        Scene first = test::makeScene("s1", 4.0f);
        first.objects = {test::makeObject("o1", "Pot", "pot"), test::makeObject("o2", "Drawing", "drawing")};
        // Three different angles, so a change on the wrong axis shows. Later expectations start
        // from them: 0.2 + 0.5 = 0.7 about y, 0.3 + 0.25 = 0.55 about z.
        first.objects[0].transform.rotation = {0.1f, 0.2f, 0.3f};
        project.scenes = {first, test::makeScene("s2", 4.0f)};
        return project;
    }

    LinkFixture()
    {
        // The file name must match the asset's source. The temporary stream closes at the end of
        // this statement, so the mesh is complete on disk before anything is selected.
        std::ofstream(f.folder / "pot.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 2\nf 1 2 3\nf 1 3 4\n";
        f->selectScene(0);
        f->selectObject(0);
    }

    // Looks the object up on each call, so a test never holds a reference across an undo that may
    // rebuild the scene lists.
    SceneObject& pot() { return f.project().scenes[0].objects[0]; }
    // Preview poses are keyed by asset id, not object id: the pot object "o1" is followed through
    // "pot".
    MeshPreviewPose& pose(const char* key) { return f->ui.previewPose(key); }
};

TEST(ObjectRotationLink, OnlyMeshesCanBeLinked)
{
    LinkFixture l;
    // Index 1 is the SVG drawing. The refused toggle must leave no undo step behind, which would
    // otherwise undo nothing visible.
    l.f->toggleObjectRotationLink(1);
    EXPECT_FALSE(l.f->isObjectRotationLinked(1));
    EXPECT_TRUE(l.f->undoHistory.undoStack.empty());

    l.f->toggleObjectRotationLink(0);
    EXPECT_TRUE(l.f->isObjectRotationLinked(0));
    EXPECT_FALSE(l.f->undoHistory.undoStack.empty());
    l.f->toggleObjectRotationLink(0);
    EXPECT_FALSE(l.f->isObjectRotationLinked(0));
}

TEST(ObjectRotationLink, APreviewTurnTurnsTheObjectAndKeysIt)
{
    LinkFixture l;
    l.f->toggleObjectRotationLink(0);
    // Linking shows the object's own rotation in the preview.
    l.f->applyRotationLinks();
    // The first pass brings preview and object to the same rotation, so there is no turn to write
    // and no key may appear.
    EXPECT_TRUE(l.pot().transformKeyframes.empty());

    // Only the y angle is turned, after the pass above has settled the link. The object must gain
    // exactly this difference, 0.2 + 0.5 = 0.7, with x and z kept.
    l.pose("pot").rotationY += 0.5f;
    l.f->applyRotationLinks();
    EXPECT_NEAR(l.pot().transform.rotation.x, 0.1f, 1e-5f);
    EXPECT_NEAR(l.pot().transform.rotation.y, 0.7f, 1e-5f);
    EXPECT_NEAR(l.pot().transform.rotation.z, 0.3f, 1e-5f);
    // Fatal on failure, because the next line reads element 0.
    ASSERT_EQ(l.pot().transformKeyframes.size(), 1u);
    EXPECT_NEAR(l.pot().transformKeyframes[0].value.rotation.y, 0.7f, 1e-5f);
    EXPECT_TRUE(l.f->document.hasUnsavedChanges);

    // Below 1e-4 rad in all nothing moves.
    l.pot().transformKeyframes.clear();
    // Half of the threshold. The keys were cleared first so that an unwanted new one would show,
    // and the 1e-6 tolerance below is finer than this turn, so applying it would fail the check.
    l.pose("pot").rotationX += 5e-5f;
    l.f->applyRotationLinks();
    EXPECT_NEAR(l.pot().transform.rotation.x, 0.1f, 1e-6f);
    EXPECT_TRUE(l.pot().transformKeyframes.empty());
}

TEST(ObjectRotationLink, SelectingAnotherObjectDropsTheLink)
{
    LinkFixture l;
    l.f->toggleObjectRotationLink(0);
    l.f->selectObject(1);
    // A frame passes while the drawing is selected, so coming back to the pot must find the link
    // gone, not merely paused.
    l.f->applyRotationLinks();
    l.f->selectObject(0);
    EXPECT_FALSE(l.f->isObjectRotationLinked(0));
    // A surviving link would carry this turn over and give 0.7. The object has to stay at 0.2.
    l.pose("pot").rotationY += 0.5f;
    l.f->applyRotationLinks();
    EXPECT_NEAR(l.pot().transform.rotation.y, 0.2f, 1e-6f);
}

TEST(ObjectRotationLink, SyncFromPreviewSelectsAndKeysTheObject)
{
    LinkFixture l;
    // Starts from the other object, so that the selection check after the sync proves that the
    // sync itself selected the pot.
    l.f->selectObject(1);
    // The offset is taken before the preview turns, so the sync adds just the later 0.25 to the
    // object's 0.3. No link is switched on here.
    l.f->captureObjectRotationOffset(0);
    l.pose("pot").rotationZ += 0.25f;
    l.f->syncObjectRotationFromPreview(0);
    EXPECT_EQ(l.f->selection.selectedObject, 0);
    EXPECT_NEAR(l.pot().transform.rotation.z, 0.55f, 1e-5f);
    EXPECT_EQ(l.pot().transformKeyframes.size(), 1u);
    l.f->undo();
    // Read afresh from the project after the undo. One undo takes back the synced rotation.
    EXPECT_NEAR(l.f.project().scenes[0].objects[0].transform.rotation.z, 0.3f, 1e-6f);
}

// The base constructor runs first, so the project, the mesh file and the object selection exist
// before the hand is set up and linked.
struct HandLinkFixture : LinkFixture {
    HandLinkFixture()
    {
        // Replaces the object selection made by the base fixture with the scene's content, to
        // which the hand belongs.
        f->selectSceneContent();
        SceneHand& hand = f.project().scenes[0].content.hand;
        hand.pencilModelAssetId = "pot";
        hand.transform.position = {0.5f, 0.25f, 0.0f};
        hand.transform.rotation = {0.2f, -0.1f, 0.4f};
        hand.transform.scale = {2.0f, 2.0f, 2.0f};
        // The hand was written directly, so the evaluation is brought up to date before the link
        // is made from it.
        f->refreshEvaluation();
        // The viewport width of 1000 enters the expected pan distance in the test below.
        f->setViewportRect(0.0f, 0.0f, 1000.0f, 500.0f);
        f->toggleHandPencilRotationLink(f.project().scenes[0]);
    }
    SceneHand& hand() { return f.project().scenes[0].content.hand; }
};

TEST(HandPencilLink, PanAndZoomMoveAndScaleTheHand)
{
    HandLinkFixture l;
    ASSERT_TRUE(l.f->isHandPencilRotationLinked(l.f.project().scenes[0]));
    EXPECT_TRUE(l.hand().pencilFrozen);

    MeshPreviewPose& pose = l.pose("pot");
    // Linking fills in the preview pose without marking it as changed. Otherwise the first frame
    // would treat the link itself as a user's move.
    EXPECT_FALSE(pose.poseChanged);
    // The pan is measured in preview pixels, so the image size is needed to turn it into a share
    // of the width.
    pose.imageWidth = 400.0f;
    pose.imageHeight = 300.0f;
    pose.panX = 100.0f;
    pose.zoom = 3.0f;
    pose.poseChanged = true;
    l.f->applyRotationLinks();
    // 100 of 400 preview pixels is a quarter of the width, or 250 of the viewport's 1000 pixels.
    // At 180 pixels per unit that is about 1.389, so x ends near 1.889.
    EXPECT_NEAR(l.hand().transform.position.x, 0.5f + 100.0f / 400.0f * 1000.0f / 180.0f, 1e-4f);
    EXPECT_NEAR(l.hand().transform.position.y, 0.25f, 1e-5f);
    // The zoom multiplies the scale the hand had when linked: 2 x 3 = 6.
    EXPECT_NEAR(l.hand().transform.scale.x, 6.0f, 1e-5f);
    // The preview's rotation was taken from the hand, so the hand keeps its rotation.
    EXPECT_NEAR(l.hand().transform.rotation.x, 0.2f, 1e-4f);
    EXPECT_NEAR(l.hand().transform.rotation.y, -0.1f, 1e-4f);
    EXPECT_NEAR(l.hand().transform.rotation.z, 0.4f, 1e-4f);
    // Applying consumes the flag, so one change of the preview is carried over once. The test has
    // to raise it again for the next zoom.
    EXPECT_FALSE(pose.poseChanged);

    // Unlimited, this would give 2 x 12 = 24. The hand stops at 16, and the result is built from
    // the scale at linking, not from the 6 reached above.
    pose.zoom = 12.0f;
    pose.poseChanged = true;
    l.f->applyRotationLinks();
    EXPECT_NEAR(l.hand().transform.scale.x, 16.0f, 1e-5f);
}

TEST(HandPencilLink, AnotherSceneUnlinksAndClearsTheLinkedScenesFlag)
{
    HandLinkFixture l;
    l.f->selectScene(1);
    l.f->applyRotationLinks();
    EXPECT_TRUE(l.f->handPencilLinkSceneId.empty());
    EXPECT_TRUE(l.f->handPencilLinkAssetId.empty());
    // The hand read here is in the first scene although the second is now selected: the flag must
    // be cleared where the link was made.
    EXPECT_FALSE(l.hand().pencilFrozen);
}

TEST(HandPencilLink, TogglingAgainUnlinks)
{
    HandLinkFixture l;
    l.f->toggleHandPencilRotationLink(l.f.project().scenes[0]);
    EXPECT_FALSE(l.f->isHandPencilRotationLinked(l.f.project().scenes[0]));
    // Unlinking has to release the frozen pencil too, since linking froze it.
    EXPECT_FALSE(l.hand().pencilFrozen);
}

} // namespace
} // namespace kavro_engine
