// The drawing-tip search: editor and active candidates, meshes and traced pictures.

#include "render/drawing_tip.hpp"

#include "document/project_records.hpp"

#include <gtest/gtest.h>

#include <map>

namespace kavro_engine {
namespace {

// A two-edge mesh along x from 0 to 2: edge 0 from (0,0) to (1,0), edge 1 from (1,0) to (2,0).
PreviewMesh lineMesh()
{
    PreviewMesh mesh;
    mesh.vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}};
    mesh.edges = {{0u, 1u}, {1u, 2u}};
    return mesh;
}

// Progress is set directly and not derived from the start time, so a test must choose a pair that
// fits the scene's clock. The x position shifts the whole line, which lets the tip's x tell which
// object won.
RenderObjectSnapshot objectAt(const char* id, float x, float start, float progress)
{
    RenderObjectSnapshot snapshot;
    snapshot.id = id;
    snapshot.assetId = "asset-line";
    snapshot.position = {x, 0.0f, 0.0f};
    snapshot.draw.start = start;
    snapshot.drawProgress = progress;
    return snapshot;
}

// Scene shared by the tests: one enabled asset, one mesh and a clock at 5 s, so an object with an
// earlier start and a progress below 1 counts as being drawn.
struct TipScene {
    Project project;
    PreviewMesh mesh = lineMesh();
    SceneEvaluation evaluation;

    TipScene()
    {
        AssetRecord asset;
        asset.id = "asset-line";
        asset.type = AssetKind::Obj;
        project.assets = {asset};
        evaluation.localSeconds = 5.0f;
    }
    // Resolves anew on each call, so edits to the objects, the asset or the mesh between two
    // searches take effect. The callback hands out the scene's own mesh for whichever asset is
    // asked for.
    std::vector<ObjectGeometry> geometry()
    {
        return resolveObjectGeometry(project, evaluation, [this](const AssetRecord&) { return &mesh; });
    }
};

TEST(DrawingTip, ActiveCandidateIsTheLatestBegunUnfinishedObject)
{
    TipScene scene;
    // At 5 s, "finished" has the latest start that has passed but is complete, and "later" starts
    // only at 6 s. That leaves the two objects starting at 3 s, where the last in the list wins.
    scene.evaluation.objects = {objectAt("first", 0.0f, 1.0f, 0.25f), objectAt("tie", 10.0f, 3.0f, 0.5f),
                                objectAt("latest", 20.0f, 3.0f, 0.75f), objectAt("finished", 30.0f, 4.0f, 1.0f),
                                objectAt("later", 40.0f, 6.0f, 0.5f)};
    const DrawingTipSearch search = findDrawingTip(scene.evaluation, scene.geometry());
    ASSERT_TRUE(search.drawingActive);
    EXPECT_FALSE(search.editorFound);
    // "latest" (last of the start-3 tie) at 0.75: edge 1, halfway, at x = 20 + 1.5.
    EXPECT_FLOAT_EQ(search.activeTip.x, 21.5f);
    EXPECT_EQ(search.activeDirection, (Vec2{1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(search.bestActiveStart, 3.0f);

    SceneEvaluation evaluation = scene.evaluation;
    writeDrawingTip(evaluation, search);
    EXPECT_FALSE(evaluation.currentStrokePointValid) << "the stroke point shows only in the editor";
    // The coordinates are written even though the flag stays false, so the flag alone tells
    // whether to show them.
    EXPECT_FLOAT_EQ(evaluation.currentStrokePoint[0], 21.5f);
}

TEST(DrawingTip, EditorCandidateIsTheEarliestStartFinishedOrNot)
{
    TipScene scene;
    scene.evaluation.showCurrentStrokePoint = true;
    scene.evaluation.localSeconds = 0.5f; // nothing has begun
    // Two objects share the earliest start, and here the first in the list wins, unlike in the
    // active search: the tip is at 10 + 2 = 12, not at 22.
    scene.evaluation.objects = {objectAt("a", 0.0f, 2.0f, 0.0f), objectAt("done", 10.0f, 1.0f, 1.0f),
                                objectAt("tie", 20.0f, 1.0f, 1.0f)};
    const DrawingTipSearch search = findDrawingTip(scene.evaluation, scene.geometry());
    EXPECT_FALSE(search.drawingActive);
    ASSERT_TRUE(search.editorFound);
    // "done" at progress 1 sits at the very end of its last edge.
    EXPECT_NEAR(search.editorTip.x, 12.0f, 1e-4f);

    writeDrawingTip(scene.evaluation, search);
    EXPECT_TRUE(scene.evaluation.currentStrokePointValid);

    // Without the editor option finished objects are skipped and nothing is found.
    scene.evaluation.showCurrentStrokePoint = false;
    // The clock is still at 0.5 s, so "a" has not begun either and no active candidate remains.
    const DrawingTipSearch none = findDrawingTip(scene.evaluation, scene.geometry());
    EXPECT_FALSE(none.editorFound);
    EXPECT_FALSE(none.drawingActive);
}

TEST(DrawingTip, SkipsObjectsWithoutAUsableEnabledAsset)
{
    TipScene scene;
    RenderObjectSnapshot hidden = objectAt("hidden", 0.0f, 0.0f, 0.5f);
    hidden.visible = false;
    RenderObjectSnapshot missing = objectAt("missing", 0.0f, 0.0f, 0.5f);
    missing.assetId = "no-such-asset";
    scene.evaluation.objects = {hidden, missing};
    EXPECT_FALSE(findDrawingTip(scene.evaluation, scene.geometry()).drawingActive);

    // This object would be active at 5 s, so each check below fails for one reason alone: first
    // the disabled asset, then, once that is enabled again, the mesh's non-empty status text.
    scene.evaluation.objects = {objectAt("o", 0.0f, 0.0f, 0.5f)};
    scene.project.assets[0].enabled = false;
    EXPECT_FALSE(findDrawingTip(scene.evaluation, scene.geometry()).drawingActive);
    scene.project.assets[0].enabled = true;
    scene.mesh.statusText = "broken";
    EXPECT_FALSE(findDrawingTip(scene.evaluation, scene.geometry()).drawingActive);
}

TEST(DrawingTip, SecondSearchMovesTheTipToTheCurrentEdgeStartWithTheEffectOffset)
{
    TipScene scene;
    RenderObjectSnapshot snapshot = objectAt("o", 0.0f, 0.0f, 0.75f);
    snapshot.effectOffset = {0.0f, 2.0f, 0.0f};
    scene.evaluation.objects = {snapshot};
    // Progress 0.75 over two edges is 1.5 edges, halfway along edge 1. This first search leaves
    // out the effect offset, hence y = 0.
    DrawingTipSearch search = findDrawingTip(scene.evaluation, scene.geometry());
    EXPECT_FLOAT_EQ(search.activeTip.x, 1.5f);
    EXPECT_FLOAT_EQ(search.activeTip.y, 0.0f);

    const StrokeContext context = makeStrokeContext(scene.evaluation.objects[0], scene.mesh, 1.0f, nullptr);
    // Updates the same search in place: the tip moves back to the start of edge 1 at x = 1, and
    // the offset's y of 2 is now added.
    offerMeshEdgeTip(search, context, scene.evaluation);
    EXPECT_FLOAT_EQ(search.activeTip.x, 1.0f);
    EXPECT_FLOAT_EQ(search.activeTip.y, 2.0f);
}

TEST(DrawingTip, FlippedAssetsAndObjectTransformPlaceTheTip)
{
    TipScene scene;
    scene.project.assets[0].type = AssetKind::Svg; // SVG meshes are y-down
    scene.mesh.vertices = {{0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}};
    scene.mesh.edges = {{0u, 1u}};
    RenderObjectSnapshot snapshot = objectAt("o", 1.0f, 0.0f, 0.0f);
    snapshot.scale = {1.0f, 2.0f, 1.0f};
    snapshot.position.z = 2.0f; // depth divisor max(1 - 0.7, 0.25) = 0.3
    scene.evaluation.objects = {snapshot};
    // Progress 0 puts the tip on the first vertex. Its y of 1 is flipped to -1, scaled to -2 and
    // divided by 0.3, giving about -6.67. The object's x of 1 is not divided, so the perspective
    // acts on the mesh offset and not on the position.
    const DrawingTipSearch search = findDrawingTip(scene.evaluation, scene.geometry());
    ASSERT_TRUE(search.drawingActive);
    EXPECT_FLOAT_EQ(search.activeTip.x, 1.0f);
    EXPECT_FLOAT_EQ(search.activeTip.y, -2.0f / 0.3f);
    // The direction follows the flipped edge and has unit length, whatever the scale and depth.
    EXPECT_EQ(search.activeDirection, (Vec2{0.0f, -1.0f}));
}

} // namespace
} // namespace kavro_engine
