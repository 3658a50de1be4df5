// CPU preparation of a scene draw: vertex lists, mesh draw records and push-constant blocks.

#include "render/scene_draw.hpp"

#include "document/fnv1a.hpp"
#include "document/document_constants.hpp"
#include "document/project_records.hpp"
#include "document/rotation_math.hpp"
#include "procedural/procedural_constants.hpp"
#include "render/background_quad.hpp"
#include "render/camera_follow.hpp"
#include "render/draw_helpers.hpp"
#include "render/drawing_tip.hpp"
#include "render/editor_overlays.hpp"
#include "render/hand_drawn_strokes.hpp"
#include "render/render_constants.hpp"
#include "render/stroke_context.hpp"

#include <algorithm>
#include <cmath>

namespace kavro_engine {
namespace {

// Takes the place of the draw settings' stroke width, which the pencil model does not have.
constexpr float kPencilModelStrokeWidth = 0.0018f;
constexpr float kPencilModelShading = 0.35f;
// Scene draw: the sheet colour, the per-item defaults and the vertex list order of one draw.
constexpr float kSheetColor[4] = {0.929f, 0.91f, 0.855f, 1.0f};
// Caps an object's alpha at about 0.902 even at full opacity. Material draws are not bound by it,
// since materialPushConstants replaces the alpha.
constexpr float kMeshItemAlphaScale = 230.0f / 255.0f;
// Depth positions are clamped to plus or minus this range before meshPushConstants packs them.
constexpr float kPackedDepthRange = 64.0f;
constexpr float kPackedDepthSpan = 256.0f;

float clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Middle of the z extent, not the average of the vertices: z values 0, 0, 0 and 4 give 2. The
// empty case returns early because there would be no element to dereference.
float meshCenterZ(const PreviewMesh& mesh)
{
    if (mesh.vertices.empty()) return 0.0f;
    const auto [low, high] = std::minmax_element(mesh.vertices.begin(), mesh.vertices.end(),
                                                 [](const Vec3& a, const Vec3& b) { return a.z < b.z; });
    return (low->z + high->z) * 0.5f;
}

// Reads the item's mesh, rotations, scales, ySign and meshCenterZ, so call it after all of these
// are set and only with a non-null mesh.
void setDepthScale(MeshDrawItem& item)
{
    item.depthScale = previewDepthScale(*item.mesh, {item.rotationX, item.rotationY, item.rotationZ}, item.ySign,
                                        {item.scaleX, item.scaleY, item.scaleZ}, item.meshCenterZ);
}

} // namespace

size_t SceneVertexLists::totalVertexCount() const
{
    size_t total = 0;
    for (const std::vector<CanvasVertex>& list : lists)
        total += list.size();
    return total;
}

// Offset of a list when all lists are laid back to back in SceneList order: with sizes 6, 0 and 10
// the third starts at 6. It knows nothing of lists that placeSceneLists leaves out, so do not mix
// the two layouts.
uint32_t SceneVertexLists::firstVertex(SceneList list) const
{
    size_t first = 0;
    for (size_t i = 0; i < static_cast<size_t>(list); ++i)
        first += lists[i].size();
    return static_cast<uint32_t>(first);
}

SceneListPlacement placeSceneLists(const SceneVertexLists& lists, uint64_t maxVertices)
{
    SceneListPlacement placement;
    for (size_t i = 0; i < kSceneListCount; ++i) {
        const uint64_t size = lists.lists[i].size();
        // A list is placed whole or not at all, and a later, smaller one may still fit: with room
        // for 100, sizes 60, 50 and 30 place the first at 0, skip the second and place the third
        // at 60. The subtraction cannot wrap, because vertexCount never exceeds maxVertices.
        if (size > maxVertices - placement.vertexCount) continue;
        placement.firstVertex[i] = static_cast<uint32_t>(placement.vertexCount);
        placement.placed[i] = true;
        placement.vertexCount += size;
    }
    return placement;
}

void appendSheetQuad(std::vector<CanvasVertex>& list, float width, float height)
{
    // Two triangles sharing the diagonal from the origin to (width, height).
    const float corners[6][2] = {{0, 0}, {width, 0}, {width, height}, {0, 0}, {width, height}, {0, height}};
    for (const auto& corner : corners) {
        CanvasVertex vertex;
        vertex.x = corner[0];
        vertex.y = corner[1];
        vertex.r = kSheetColor[0];
        vertex.g = kSheetColor[1];
        vertex.b = kSheetColor[2];
        vertex.a = kSheetColor[3];
        list.push_back(vertex);
    }
}

MeshDrawItem makeObjectDrawItem(const RenderObjectSnapshot& snapshot, const AssetRecord& asset, const PreviewMesh& mesh,
                                float ySign)
{
    const DrawSettings& draw = snapshot.draw;
    MeshDrawItem item;
    item.assetId = asset.id;
    // The item only borrows the mesh, which must outlive it.
    item.mesh = &mesh;
    item.positionX = snapshot.position.x;
    item.positionY = snapshot.position.y;
    // Zero and negative x and y scales are raised to the minimum, so a scale of -2 becomes 0.001
    // here, whereas z below keeps its magnitude and becomes 2.
    item.scaleX = std::max(snapshot.scale.x, kMinimumItemScale);
    item.scaleY = std::max(snapshot.scale.y, kMinimumItemScale);
    item.rotationZ = snapshot.rotation.z;
    item.offsetX = snapshot.effectOffset.x;
    item.offsetY = snapshot.effectOffset.y;
    // The product is clamped before scaling: effect opacity 0.5 with draw opacity 0.8 gives 0.4,
    // then about 0.36.
    item.alpha = clamp01(snapshot.effectOpacity * draw.opacity) * kMeshItemAlphaScale;
    item.modelFillOpacity = clamp01(draw.modelFillOpacity);
    item.drawProgress = clamp01(snapshot.drawProgress);
    item.fillProgress = clamp01(snapshot.fillProgress);
    item.fillRemoveProgress = clamp01(snapshot.fillCompleteProgress);
    item.strokeWidth = draw.strokeWidth;
    item.jitter = draw.jitter;
    item.scatterAmount = snapshot.clusterScatterAmount;
    item.scatterProgress = snapshot.clusterScatterProgress;
    item.flyAwayCluster = snapshot.flyAwayCluster;
    item.flyAwayAmount = snapshot.flyAwayAmount;
    item.flyAwayProgress = snapshot.flyAwayProgress;
    item.flyAwayDirection = snapshot.flyAwayDirectionDegrees * kDegreesToRadians;
    // Removing the edges implies a fill, so fillEnabled is derived from this flag as well as from
    // the plain after-edges mode.
    item.removeEdges = draw.fillMode == kFillModeAfterEdgesRemove;
    item.fillEnabled = item.removeEdges || draw.fillMode == kFillModeAfterEdges;
    item.outlineMaterials = draw.enableOutlineMaterials;
    // Keeps the low 32 bits of the id's hash. It becomes the seed in meshPushConstants, so an
    // object has the same seed in every draw as long as its id stays the same.
    item.idHash = static_cast<uint32_t>(fnv1a64(snapshot.id));
    item.ySign = ySign;
    item.scaleZ = std::max(std::abs(snapshot.scale.z), kMinimumItemScale);
    item.rotationX = snapshot.rotation.x;
    item.rotationY = snapshot.rotation.y;
    item.meshCenterZ = meshCenterZ(mesh);
    // Must follow the scales, rotations, ySign and meshCenterZ set above, since the result is
    // computed from them.
    setDepthScale(item);
    item.positionZ = snapshot.position.z;
    item.textFillColor = draw.textFillColor;
    // The colour's own alpha is dropped; the opacity of a material draw comes from
    // modelFillOpacity instead.
    item.textFillColor.a = 1.0f;
    item.hasTextFillColor = asset.type == AssetKind::Procedural && asset.generatorId == kTextGeneratorId;
    return item;
}

// Builds the item from values the placement has already resolved: scales are not clamped and
// meshCenterZ is not measured again. All progress values are 1, so the pencil is complete from the
// start. A null mesh is accepted and leaves depthScale at its default.
MeshDrawItem makePencilDrawItem(const PencilModelPlacement& placement)
{
    MeshDrawItem item;
    item.assetId = placement.assetId;
    item.mesh = placement.mesh;
    item.positionX = placement.position.x;
    item.positionY = placement.position.y;
    item.positionZ = placement.positionZ;
    item.scaleX = placement.scaleX;
    item.scaleY = placement.scaleY;
    item.scaleZ = placement.scaleZ;
    item.rotationX = placement.rotation.x;
    item.rotationY = placement.rotation.y;
    item.rotationZ = placement.rotation.z;
    item.alpha = placement.alpha;
    item.modelFillOpacity = placement.alpha;
    item.drawProgress = 1.0f;
    item.fillProgress = 1.0f;
    item.fillRemoveProgress = 1.0f;
    item.strokeWidth = kPencilModelStrokeWidth;
    item.fillEnabled = true;
    item.idHash = placement.idHash;
    item.ySign = placement.ySign;
    item.shading = kPencilModelShading;
    item.meshCenterZ = placement.meshCenterZ;
    if (item.mesh != nullptr) setDepthScale(item);
    return item;
}

SceneGeometry buildSceneGeometry(const ViewportRect& viewport, const Project& project, SceneEvaluation& evaluation,
                                 const MeshLookup& meshLookup, const SceneTextureSizes& textures,
                                 SceneFollowStates states)
{
    SceneGeometry geometry;
    // Without a stroke cache, the strokes of traced pictures go straight into the Strokes list.
    buildSceneGeometryInto(geometry, viewport, project, evaluation, meshLookup, textures, states, nullptr);
    return geometry;
}

// Refills a geometry that can be reused from draw to draw; clearing the vectors keeps their
// capacity. The evaluation is also an output: its pencil and camera results are reset here. With a
// stroke cache, traced pictures add nothing to the Strokes list, and the caller must draw the
// entries named in cachedStrokeObjects.
void buildSceneGeometryInto(SceneGeometry& geometry, const ViewportRect& viewport, const Project& project,
                            SceneEvaluation& evaluation, const MeshLookup& meshLookup,
                            const SceneTextureSizes& textures, SceneFollowStates states,
                            StrokeGeometryCache* strokeCache)
{
    for (std::vector<CanvasVertex>& list : geometry.lists.lists)
        list.clear();
    geometry.items.clear();
    geometry.pencilPlaced = false;
    geometry.pencilItem = MeshDrawItem{};
    geometry.cachedStrokeObjects.clear();
    // Reset first, so that results of an earlier draw do not linger when this one sets none.
    evaluation.pencilModelTransformValid = false;
    evaluation.pencilModelAssetId.clear();
    evaluation.cameraViewValid = false;
    geometry.items.reserve(evaluation.objects.size());
    appendSheetQuad(geometry.lists[SceneList::Canvas], viewport.width, viewport.height);

    geometry.view.constants = makeViewConstants(viewport);
    std::vector<ObjectGeometry>& objects = geometry.objects;
    resolveObjectGeometryInto(objects, project, evaluation, meshLookup);
    // The tip is searched before the camera step, which takes it as input. The view is complete
    // only once the camera is stored in it, so whatever uses geometry.view has to come after that.
    DrawingTipSearch tip = findDrawingTip(evaluation, objects);
    const CameraStep camera = stepCamera(states.view, evaluation, tip);
    geometry.view.camera = camera.view;
    writeDrawingTip(evaluation, tip);

    if (textures.background)
        emitBackgroundQuad(geometry.lists[SceneList::Background], evaluation, geometry.view, textures.backgroundSize);

    // Announces the object count before any update, whose index i is the object's position in the
    // same list.
    if (strokeCache != nullptr) strokeCache->beginDraw(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const ObjectGeometry& object = objects[i];
        if (object.mesh == nullptr) continue;
        // objects and evaluation.objects run in parallel, so the index must not be shifted when
        // entries without a mesh are skipped.
        const RenderObjectSnapshot& snapshot = evaluation.objects[i];
        const StrokeContext context = makeStrokeContext(snapshot, *object.mesh, object.ySign, &geometry.view);
        if (isRasterTrace(*object.mesh)) {
            if (strokeCache == nullptr) {
                emitRasterTraceStrokes(geometry.lists[SceneList::Strokes], context, evaluation, tip);
                continue;
            }
            // The uncached path hands tip to the stroke emitter; here the strokes come from the
            // cache, so the tip is offered separately, using the entry's segment count.
            const StrokeGeometryEntry& strokes = strokeCache->update(i, context);
            offerRasterTraceTip(tip, context, evaluation, strokes.segmentCount);
            geometry.cachedStrokeObjects.push_back(i);
            continue;
        }
        // Traced pictures and objects without a mesh add no item, so an index into items is not an
        // object index.
        geometry.items.push_back(makeObjectDrawItem(snapshot, *object.asset, *object.mesh, object.ySign));
        offerMeshEdgeTip(tip, context, evaluation);
    }

    HandPencilInputs hand;
    hand.project = &project;
    hand.meshLookup = meshLookup;
    hand.view = geometry.view;
    // Taken after the loop, which offers the drawn objects to the tip search; set any earlier, the
    // hand and pencil would miss those offers.
    hand.tip = tip;
    // The hand and pencil follow with the same time step as the camera.
    hand.dt = camera.dt;
    hand.handTexture = textures.hand;
    hand.pencilTexture = textures.pencil;
    const PencilModelPlacement placement =
        placeHandAndPencil(evaluation, hand, {states.pencilFollow, states.pencilAim, states.modelTipFollow},
                           geometry.lists[SceneList::Hand], geometry.lists[SceneList::Pencil]);
    // A placement without a mesh leaves pencilPlaced false and pencilItem at its defaults.
    if (placement.placed && placement.mesh != nullptr) {
        geometry.pencilPlaced = true;
        geometry.pencilItem = makePencilDrawItem(placement);
    }

    emitEditorOverlays(geometry.lists[SceneList::Overlays], evaluation, geometry.view);
}

DrawPushConstants meshPushConstants(const DrawView& view, const MeshDrawItem& item)
{
    const ViewConstants& c = view.constants;
    // The three Euler angles are turned into one quaternion, of which three components travel in
    // the block.
    const Vec3 rotation = packQuatXyz(quatFromEuler({item.rotationX, item.rotationY, item.rotationZ}));
    DrawPushConstants block;
    block.viewportWidth = c.width;
    block.viewportHeight = c.height;
    block.pixelsPerUnit = c.pixelsPerUnit;
    block.viewZoom = c.viewZoom;
    block.cameraX = view.camera.center.x;
    block.cameraY = view.camera.center.y;
    block.cameraAngle = view.camera.angle;
    block.cameraZoom = view.camera.zoom;
    block.halfWidth = c.halfWidth;
    block.halfHeight = c.halfHeight;
    block.panX = c.panX;
    block.panY = c.panY;
    block.positionX = item.positionX;
    block.positionY = item.positionY;
    block.scaleX = item.scaleX;
    block.scaleY = item.scaleY;
    block.rotationQz = rotation.z;
    block.offsetX = item.offsetX;
    block.offsetY = item.offsetY;
    block.alpha = item.alpha;
    block.drawProgress = item.drawProgress;
    // A null mesh is allowed here and counts as having no edges.
    block.edgeCount = item.mesh != nullptr ? static_cast<float>(item.mesh->edges.size()) : 0.0f;
    block.strokeWidth = item.strokeWidth;
    block.jitter = item.jitter;
    block.scatterAmount = item.scatterAmount;
    block.scatterProgress = item.scatterProgress;
    block.flyAwayAmount = item.flyAwayAmount;
    block.flyAwayProgress = item.flyAwayProgress;
    block.flyAwayCluster = static_cast<float>(item.flyAwayCluster);
    block.flyAwayDirection = item.flyAwayDirection;
    // Maps the hash to 0..1: 0x80000000 gives 0.5. The very largest hashes round up to exactly 1
    // in float, so the upper end is included.
    block.seed = static_cast<float>(item.idHash) * kSeedScale;
    block.ySign = item.ySign;
    block.scaleZ = item.scaleZ;
    block.rotationQx = rotation.x;
    block.rotationQy = rotation.y;
    block.shading = item.shading;
    // Maps -64..64 to 1.0..1.5: position 0 gives 1 + 64 / 256 = 1.25, and 100 is clamped to 64 and
    // gives 1.5. Whatever unpacks the value must use the same range and span.
    block.packedPositionZ =
        1.0f +
        (std::clamp(item.positionZ, -kPackedDepthRange, kPackedDepthRange) + kPackedDepthRange) / kPackedDepthSpan;
    block.packedFillProgress = packFillProgress(item.fillProgress, item.fillRemoveProgress, item.removeEdges ? 1u : 0u);
    // Negated so that adding it moves the middle of the mesh's z extent to zero.
    block.depthOffset = -item.meshCenterZ;
    block.depthScale = item.depthScale;
    return block;
}

// Works on a copy of the mesh block and reuses two of its fields: strokeWidth carries the packed
// text colour and jitter says whether there is one. The flag is needed because the packed number
// alone need not tell a colour from none.
DrawPushConstants materialPushConstants(DrawPushConstants block, float modelFillOpacity, const Color4* textColor)
{
    block.alpha = clamp01(modelFillOpacity);
    block.strokeWidth = textColor != nullptr ? packRgb8({textColor->r, textColor->g, textColor->b}) : 0.0f;
    block.jitter = textColor != nullptr ? 1.0f : 0.0f;
    return block;
}

std::vector<MaterialDraw> planMaterialDraws(const std::vector<FillBatch>& batches, const PreviewMesh& mesh,
                                            const std::vector<bool>& hasTexture, bool modelFillAvailable,
                                            bool outlineMaterials)
{
    std::vector<MaterialDraw> draws;
    planMaterialDrawsInto(draws, batches, mesh, hasTexture, modelFillAvailable, outlineMaterials);
    return draws;
}

// Orders the draws in three walks: untextured ranges, then textured ones, then outlines, keeping
// batch order within each. For textured, plain, outline, plain the result is batches 1, 3, 0, 2;
// without the model-fill pipeline it is 0, 1, 3, 2.
void planMaterialDrawsInto(std::vector<MaterialDraw>& draws, const std::vector<FillBatch>& batches,
                           const PreviewMesh& mesh, const std::vector<bool>& hasTexture, bool modelFillAvailable,
                           bool outlineMaterials)
{
    draws.clear();
    for (int walk = 0; walk < 3; ++walk) {
        for (size_t i = 0; i < batches.size(); ++i) {
            const FillBatch& batch = batches[i];
            if (!batch.drawable) continue;
            const bool outline = isOutlineMaterial(mesh, batch.materialIndex);
            // Without the model-fill pipeline a textured range is drawn as an untextured one.
            const bool usesTexture = i < hasTexture.size() && hasTexture[i] && modelFillAvailable;
            // Outline wins over texture, so a textured outline range still waits for the last
            // walk. hasTexture is indexed by batch, not by material, and a batch beyond its end
            // counts as untextured.
            const int rangeWalk = outline ? 2 : (usesTexture ? 1 : 0);
            if (rangeWalk != walk) continue;
            if (outline && !outlineMaterials) continue;
            // Stores the index into batches rather than a copy, so the plan is valid only with the
            // same batch list.
            draws.push_back({i, usesTexture});
        }
    }
}

} // namespace kavro_engine
