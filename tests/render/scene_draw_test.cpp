// CPU side of the scene draw: vertex lists, mesh draw records, material order and push blocks.

#include "render/scene_draw.hpp"

#include "document/project_records.hpp"
#include "render/depth_layer_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace kavro_engine;

namespace {

// Supplies the scene that the geometry tests build from: one mesh with faces and edges, one traced
// picture, an evaluation and default follow states. Tests add objects, call build, then check the
// returned vertex lists and draw items as well as the evaluation, which the build updates in
// place. The remaining tests call the item, push block, material order and list placement helpers
// directly, borrowing the square mesh where they need one. Expected values are worked out by hand
// from small inputs, so changing the fixture's meshes changes the counts expected further down.
struct DrawFixture {
    Project project;
    SceneEvaluation evaluation;
    PreviewMesh square;
    PreviewMesh trace;
    ViewFollowState view;
    PencilFollowState follow;
    PencilAimState aim;
    ModelTipFollowState tipFollow;

    DrawFixture()
    {
        // The z values run from -0.5 to 0.5 around zero, which gives the mesh centre z of 0
        // expected in the placement test.
        square.vertices = {{-1, -1, -0.5f}, {1, -1, 0.5f}, {1, 1, 0}, {-1, 1, 0}};
        square.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
        square.triangles = {{0, 1, 2}, {0, 2, 3}};
        trace.vertices = {{0, 0, 0}};
        trace.rasterPixels = {0xFF000000u};
        // Three points make two segments, the number behind the stroke vertex count.
        trace.polylines = {{{0, 0}, {0.5f, 0}, {0.5f, 0.5f}}};
        project.scenes.resize(1);
        // Both records have the same kind, so the tests tell a mesh from a trace by the
        // PreviewMesh the lookup returns.
        for (const char* id : {"square", "trace"}) {
            AssetRecord asset;
            asset.id = id;
            asset.type = AssetKind::Obj;
            project.assets.push_back(asset);
        }
        evaluation.sceneIndex = 0;
        evaluation.sceneEnabled = true;
        // With hand and background off, their vertices do not disturb the exact totals and offsets
        // that the tests expect.
        evaluation.content.hand.enabled = false;
        evaluation.content.background.enabled = false;
    }

    // The asset id is stored unchecked, so a test can name an asset that the project does not
    // hold. Insertion order is the object order.
    void addObject(const std::string& id, const std::string& assetId, float drawProgress)
    {
        RenderObjectSnapshot object;
        object.id = id;
        object.assetId = assetId;
        object.drawProgress = drawProgress;
        evaluation.objects.push_back(object);
    }

    // The lookup hands out pointers to the fixture's own meshes, and draw items keep them, so the
    // fixture must outlive the geometry it returns.
    SceneGeometry build(ViewportRect viewport = {0, 0, 320, 240, true})
    {
        const MeshLookup lookup = [this](const AssetRecord& asset) -> const PreviewMesh* {
            // Any id other than "square" yields the trace, so an object with an unknown asset has
            // to be dropped before the lookup; otherwise it would add strokes.
            return asset.id == "square" ? &square : &trace;
        };
        return buildSceneGeometry(viewport, project, evaluation, lookup, {}, {view, follow, aim, tipFollow});
    }
};

} // namespace

TEST(SceneDraw, EmptySceneHasOnlyTheSheetAndADrawnCamera)
{
    DrawFixture f;
    f.evaluation.pencilModelTransformValid = true; // left over from an earlier draw
    f.evaluation.pencilModelAssetId = "old";
    const SceneGeometry geometry = f.build();

    const std::vector<CanvasVertex>& sheet = geometry.lists[SceneList::Canvas];
    ASSERT_EQ(sheet.size(), 6u);
    // The total equals the sheet's six vertices, so the other lists are empty.
    EXPECT_EQ(geometry.lists.totalVertexCount(), 6u);
    const float corners[6][2] = {{0, 0}, {320, 0}, {320, 240}, {0, 0}, {320, 240}, {0, 240}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(sheet[i].x, corners[i][0]);
        EXPECT_EQ(sheet[i].y, corners[i][1]);
        EXPECT_FLOAT_EQ(sheet[i].r, 0.929f);
        EXPECT_FLOAT_EQ(sheet[i].g, 0.91f);
        EXPECT_FLOAT_EQ(sheet[i].b, 0.855f);
        EXPECT_EQ(sheet[i].a, 1.0f);
        EXPECT_EQ(sheet[i].extra, 0.0f);
    }
    EXPECT_TRUE(geometry.items.empty());
    // The build fills in the camera view even when there are no objects, while the stale pencil
    // placement set above is cleared.
    EXPECT_TRUE(f.evaluation.cameraViewValid);
    EXPECT_FALSE(f.evaluation.pencilModelTransformValid);
    EXPECT_TRUE(f.evaluation.pencilModelAssetId.empty());
    EXPECT_FALSE(geometry.pencilPlaced);
}

TEST(SceneDraw, MeshesBecomeItemsAndTracesBecomeStrokesInObjectOrder)
{
    DrawFixture f;
    f.addObject("a", "square", 0.5f);
    f.addObject("b", "trace", 1.0f);
    f.addObject("c", "missing", 1.0f);
    f.addObject("d", "square", 1.0f);
    f.evaluation.objects.back().visible = false;
    const SceneGeometry geometry = f.build();

    ASSERT_EQ(geometry.items.size(), 1u);
    EXPECT_EQ(geometry.items[0].mesh, &f.square);
    // Each pass is a quad of six vertices: 2 segments x 3 passes x 6 = 36. Object c has no asset
    // record and d is hidden, so neither adds any.
    EXPECT_EQ(geometry.lists[SceneList::Strokes].size(), 2u * 18u); // two segments, three passes each
    EXPECT_EQ(geometry.lists.firstVertex(SceneList::Strokes), 6u);
    EXPECT_EQ(geometry.lists.firstVertex(SceneList::Overlays), 6u + 36u);
}

TEST(SceneDraw, FillModeDecidesFillAndEdgeRemoval)
{
    struct Case {
        const char* fillMode;
        bool fill;
        bool remove;
    };
    const Case cases[] = {{"stroke", false, false}, {"after_edges", true, false}, {"after_edges_remove", true, true}};
    DrawFixture f;
    const DrawView view{makeViewConstants({0, 0, 400, 200, true}), {}};
    for (const Case& c : cases) {
        RenderObjectSnapshot snapshot;
        snapshot.draw.fillMode = c.fillMode;
        snapshot.fillProgress = 0.25f;
        snapshot.fillCompleteProgress = 2.0f; // clamped to 1
        const MeshDrawItem item = makeObjectDrawItem(snapshot, f.project.assets[0], f.square, 1.0f);
        EXPECT_EQ(item.fillEnabled, c.fill) << c.fillMode;
        EXPECT_EQ(item.removeEdges, c.remove) << c.fillMode;
        // The progress values are packed the same way even for "stroke", where filling is off. The
        // switch for filling is in the item; the last packed argument reflects edge removal.
        EXPECT_EQ(meshPushConstants(view, item).packedFillProgress, packFillProgress(0.25f, 1.0f, c.remove ? 1u : 0u))
            << c.fillMode;
    }
}

TEST(SceneDraw, ItemAndPushBlockCarryTheObjectsPlacement)
{
    DrawFixture f;
    RenderObjectSnapshot snapshot;
    snapshot.id = "object-1";
    snapshot.position = {0.5f, -0.25f, 100.0f};
    snapshot.scale = {-2.0f, 0.0f, -3.0f};
    snapshot.draw.opacity = 0.5f;
    // 0.5 x 4 = 2, which becomes 1 and then about 0.902.
    snapshot.effectOpacity = 4.0f; // the product is clamped to 1 before the 230/255 scale
    snapshot.flyAwayDirectionDegrees = 180.0f;
    snapshot.flyAwayCluster = 3;
    AssetRecord text;
    text.type = AssetKind::Procedural;
    text.generatorId = "text";
    snapshot.draw.textFillColor = {1.0f, 0.5f, 0.0f, 0.2f};
    const MeshDrawItem item = makeObjectDrawItem(snapshot, text, f.square, -1.0f);
    EXPECT_FLOAT_EQ(item.alpha, 230.0f / 255.0f);
    EXPECT_FLOAT_EQ(item.scaleX, 0.001f); // a negative x or y scale is raised to 0.001, z keeps its size
    EXPECT_FLOAT_EQ(item.scaleZ, 3.0f);
    EXPECT_FLOAT_EQ(item.meshCenterZ, 0.0f);
    EXPECT_FLOAT_EQ(item.flyAwayDirection, 3.1415927f);
    EXPECT_TRUE(item.hasTextFillColor);
    // The text colour's own alpha of 0.2 is replaced by 1.
    EXPECT_EQ(item.textFillColor.a, 1.0f);

    const DrawView view{makeViewConstants({0, 0, 400, 200, true, 20.0f, 3.0f, 4.0f}), {{1.0f, 2.0f}, 0.5f, 2.0f}};
    const DrawPushConstants block = meshPushConstants(view, item);
    // 0.36 times the shorter viewport side: 0.36 x 200 = 72.
    EXPECT_FLOAT_EQ(block.pixelsPerUnit, 72.0f);
    // The viewport asks for a zoom of 20, which is limited to 8.
    EXPECT_FLOAT_EQ(block.viewZoom, 8.0f);
    EXPECT_FLOAT_EQ(block.cameraX, 1.0f);
    EXPECT_FLOAT_EQ(block.cameraZoom, 2.0f);
    EXPECT_FLOAT_EQ(block.panY, 4.0f);
    EXPECT_FLOAT_EQ(block.edgeCount, 4.0f);
    EXPECT_FLOAT_EQ(block.flyAwayCluster, 3.0f);
    // Dividing by 2^32 brings the 32-bit id hash into the range 0 to 1.
    EXPECT_FLOAT_EQ(block.seed, static_cast<float>(item.idHash) / 4294967296.0f);
    EXPECT_FLOAT_EQ(block.packedPositionZ, 1.5f); // z clamped to 64: 1 + 128 / 256
    EXPECT_FLOAT_EQ(block.ySign, -1.0f);

    const DrawPushConstants material = materialPushConstants(block, 1.7f, &item.textFillColor);
    EXPECT_EQ(material.alpha, 1.0f);
    // The stroke width slot carries the text colour here: red 1.0 gives 255, green 0.5 rounds up
    // to 128 and is shifted by 256, blue adds nothing. The sum, 33023, is exact in a float. Jitter
    // is 1 with a colour and 0 without.
    EXPECT_EQ(material.strokeWidth, 255.0f + 128.0f * 256.0f);
    EXPECT_EQ(material.jitter, 1.0f);
    const DrawPushConstants plain = materialPushConstants(block, 0.4f, nullptr);
    EXPECT_FLOAT_EQ(plain.alpha, 0.4f);
    EXPECT_EQ(plain.strokeWidth, 0.0f);
    EXPECT_EQ(plain.jitter, 0.0f);
}

TEST(SceneDraw, OutlineMaterialsDrawLastAndOnlyWhenAsked)
{
    PreviewMesh mesh;
    mesh.materials.resize(3);
    // The mixed case is deliberate input: the material must still be recognised as an outline by
    // its name.
    mesh.materials[0].name = "Ink_OutLine";
    mesh.materials[1].name = "paper";
    mesh.materials[2].name = "wood";
    // Batches: outline, textured paper, untextured wood, a paper run that is not drawable.
    std::vector<FillBatch> batches(4);
    batches[0].materialIndex = 0;
    batches[1].materialIndex = 1;
    batches[2].materialIndex = 2;
    batches[3].materialIndex = 1;
    batches[3].drawable = false;
    // One flag per batch, not per material.
    const std::vector<bool> textured = {false, true, false, true};

    const auto order = [&](bool modelFill, bool outline) {
        std::vector<std::pair<size_t, bool>> result;
        for (const MaterialDraw& draw : planMaterialDraws(batches, mesh, textured, modelFill, outline))
            result.emplace_back(draw.batch, draw.textured);
        return result;
    };
    using Order = std::vector<std::pair<size_t, bool>>;
    // Untextured batches come before textured ones, hence 2 before 1. Batch 3 is absent from every
    // order because it is not drawable.
    EXPECT_EQ(order(true, false), (Order{{2, false}, {1, true}}));
    EXPECT_EQ(order(true, true), (Order{{2, false}, {1, true}, {0, false}}));
    // Without the model-fill pipeline the textured run is drawn untextured, in batch order.
    EXPECT_EQ(order(false, true), (Order{{1, false}, {2, false}, {0, false}}));
}

TEST(SceneDraw, DepthContourBlockPlacesTheHoleOnScreen)
{
    RenderVisualLayerSnapshot layer;
    layer.hole.width = 2.0f;
    layer.hole.rotation = 10.0f;
    layer.hole.center = {0.0f, 0.0f, 0.0f};
    layer.transform.rotation.z = 0.5f;
    DepthLayerFrame prepared;
    prepared.hasColor = true;
    prepared.fieldWidth = 4;
    prepared.aspect = 1.5f;
    DrawView view{makeViewConstants({0, 0, 400, 200, true}), {{0.0f, 0.0f}, 0.25f, 2.0f}};
    const DepthContourParams block = depthContourDrawBlock(layer, prepared, view);
    EXPECT_FLOAT_EQ(block.projectAspect, 2.0f);
    EXPECT_FLOAT_EQ(block.hasColor, 1.0f);
    EXPECT_NEAR(block.holeCenterX, 0.0f, 1e-6f); // the world origin is the view centre
    EXPECT_NEAR(block.holeCenterY, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(block.holeWidth, 4.0f); // hole width x camera zoom x view zoom 1
    // The 0.25 radians equal the layer's 0.5 minus the camera's 0.25; the hole's own 10 is already
    // in degrees, giving about 24.3.
    EXPECT_FLOAT_EQ(block.holeRotationDegrees, 0.25f * 57.29578f + 10.0f);
    EXPECT_FLOAT_EQ(block.sourceAspect, 1.5f);
    EXPECT_FLOAT_EQ(block.inverseFieldWidth, 0.25f);
    // The field height is left at its default, and its inverse comes out as 1.
    EXPECT_FLOAT_EQ(block.inverseFieldHeight, 1.0f);

    // A hole right of the origin by one post-process unit lands height / 2 pixels right of centre.
    layer.hole.center.x = 1.0f;
    // Zoom 1 and angle 0 keep the offset unscaled and unturned. One unit is 100 pixels here, half
    // the height of 200, and the block expresses the centre in that same unit.
    view.camera.zoom = 1.0f;
    view.camera.angle = 0.0f;
    EXPECT_NEAR(depthContourDrawBlock(layer, prepared, view).holeCenterX, 1.0f, 1e-5f);
}

TEST(SceneDraw, ListsThatDoNotFitTheBufferAreLeftOutAndTheRestPacked)
{
    SceneVertexLists lists;
    const size_t sizes[kSceneListCount] = {6, 0, 100, 6, 0, 12};
    for (size_t i = 0; i < kSceneListCount; ++i)
        lists.lists[i].resize(sizes[i]);

    // Without a limit the lists lie one after another.
    const SceneListPlacement whole = placeSceneLists(lists, UINT32_MAX);
    EXPECT_EQ(whole.vertexCount, 124u);
    for (size_t i = 0; i < kSceneListCount; ++i) {
        EXPECT_TRUE(whole.placed[i]) << i;
        EXPECT_EQ(whole.firstVertex[i], lists.firstVertex(static_cast<SceneList>(i))) << i;
    }

    // The strokes pass 30 vertices; the hand and the overlays move up behind the sheet.
    const SceneListPlacement fitted = placeSceneLists(lists, 30);
    // 6 + 100 exceeds 30, so the strokes are skipped without advancing the position; 6 + 6 + 12 =
    // 24 then fits.
    EXPECT_EQ(fitted.vertexCount, 24u);
    EXPECT_FALSE(fitted.placed[static_cast<size_t>(SceneList::Strokes)]);
    EXPECT_EQ(fitted.firstVertex[static_cast<size_t>(SceneList::Hand)], 6u);
    EXPECT_EQ(fitted.firstVertex[static_cast<size_t>(SceneList::Overlays)], 12u);

    // Room for the sheet alone: empty lists still count as placed, nothing else is.
    const SceneListPlacement sheetOnly = placeSceneLists(lists, 6);
    // The limit is inclusive: the sheet uses all 6 vertices, an empty list still fits at 6 + 0,
    // and the hand would need 12.
    const bool expected[kSceneListCount] = {true, true, false, false, true, false};
    EXPECT_EQ(sheetOnly.vertexCount, 6u);
    for (size_t i = 0; i < kSceneListCount; ++i)
        EXPECT_EQ(sheetOnly.placed[i], expected[i]) << i;
}
