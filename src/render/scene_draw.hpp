#pragma once

// The CPU side of one scene draw: the vertex lists of everything that is not a mesh, the mesh draw
// records of the objects and the pencil model, and the push-constant blocks of the mesh passes.
// The renderer's drawScene uploads and records what this builds.

#include "animation/scene_evaluation_records.hpp"
#include "document/asset_records.hpp"
#include "mesh/preview_mesh.hpp"
#include "render/background_quad.hpp"
#include "render/follow_states.hpp"
#include "render/hand_and_pencil.hpp"
#include "render/mesh_streams.hpp"
#include "render/object_geometry.hpp"
#include "render/stroke_geometry_cache.hpp"
#include "render/vertex_formats.hpp"
#include "render/view_transform.hpp"
#include "render/viewport_rect.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kavro_engine {

struct Project;

// How one mesh is placed, revealed and stroked in one draw: an object, or the 3-D pencil model.
struct MeshDrawItem {
    std::string_view assetId; // the project's asset record's id, also the key of the mesh's GPU buffers
    const PreviewMesh* mesh = nullptr;
    float positionX = 0.0f;
    float positionY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotationZ = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float alpha = 1.0f;
    float modelFillOpacity = 1.0f;
    float drawProgress = 0.0f;
    float fillProgress = 0.0f;
    float fillRemoveProgress = 0.0f;
    float strokeWidth = 0.004f; // world units
    float jitter = 0.0f;
    float scatterAmount = 0.0f;
    float scatterProgress = 0.0f;
    int32_t flyAwayCluster = -1;
    float flyAwayAmount = 0.0f;
    float flyAwayProgress = 0.0f;
    float flyAwayDirection = 1.5707963f; // radians
    bool fillEnabled = false;
    bool outlineMaterials = false;
    uint32_t idHash = 0;
    float ySign = 1.0f;
    bool removeEdges = false;
    float scaleZ = 1.0f;
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    float shading = 0.0f;
    float meshCenterZ = 0.0f;
    float depthScale = 0.5f;
    float positionZ = 0.0f;
    Color4 textFillColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool hasTextFillColor = false;
};

// The six CanvasVertex lists of a draw, which share one buffer in this order.
enum class SceneList : uint32_t { Canvas, Background, Strokes, Hand, Pencil, Overlays };
inline constexpr size_t kSceneListCount = 6;

struct SceneVertexLists {
    std::array<std::vector<CanvasVertex>, kSceneListCount> lists;

    std::vector<CanvasVertex>& operator[](SceneList list) { return lists[static_cast<size_t>(list)]; }
    const std::vector<CanvasVertex>& operator[](SceneList list) const { return lists[static_cast<size_t>(list)]; }
    size_t totalVertexCount() const;
    // Where a list starts in the shared buffer: the vertex count of the lists before it.
    uint32_t firstVertex(SceneList list) const;
};

// Where the lists of a draw lie in a vertex buffer of at most maxVertices: in list order, each right
// after the ones placed before it, and a list that does not fit in what is left is left out (not
// placed) while the lists after it are still tried. Without a limit this is firstVertex's layout.
struct SceneListPlacement {
    std::array<uint32_t, kSceneListCount> firstVertex{};
    std::array<bool, kSceneListCount> placed{};
    uint64_t vertexCount = 0; // of the placed lists together
};
SceneListPlacement placeSceneLists(const SceneVertexLists& lists, uint64_t maxVertices);

// What a draw needs to know of the frame's prepared textures: only their presence and sizes.
struct SceneTextureSizes {
    bool background = false;
    BackgroundTextureSize backgroundSize;
    SpriteTextureSize hand;
    SpriteTextureSize pencil;
};

// The renderer's follow states, advanced by each draw.
struct SceneFollowStates {
    ViewFollowState& view;
    PencilFollowState& pencilFollow;
    PencilAimState& pencilAim;
    ModelTipFollowState& modelTipFollow;
};

struct SceneGeometry {
    DrawView view;
    SceneVertexLists lists;
    std::vector<MeshDrawItem> items; // object order
    bool pencilPlaced = false;       // the pencil item holds the placed pencil model
    MeshDrawItem pencilItem;
    // Built with a stroke cache: the traced objects whose strokes the cache holds, in draw order,
    // in place of the strokes list.
    std::vector<size_t> cachedStrokeObjects;
    std::vector<ObjectGeometry> objects; // what each snapshot resolved to
};

// The two triangles of the sheet, (0, 0) to (width, height) in viewport pixels, in the sheet colour.
void appendSheetQuad(std::vector<CanvasVertex>& list, float width, float height);

// The draw record of a visible object with an enabled asset and a drawable mesh (not a trace).
MeshDrawItem makeObjectDrawItem(const RenderObjectSnapshot& snapshot, const AssetRecord& asset, const PreviewMesh& mesh,
                                float ySign);
// The draw record of the placed pencil model.
MeshDrawItem makePencilDrawItem(const PencilModelPlacement& placement);

// Everything of a draw that is built on the CPU, in the order of the draw's preparation: the sheet,
// the tip search, the camera (written into the evaluation with the tip), the background, the
// objects' strokes and draw records, the hand and pencil, and the overlays. The caller has checked
// that the viewport is larger than 1 x 1 pixels.
SceneGeometry buildSceneGeometry(const ViewportRect& viewport, const Project& project, SceneEvaluation& evaluation,
                                 const MeshLookup& meshLookup, const SceneTextureSizes& textures,
                                 SceneFollowStates states);
// The same into a geometry record kept from draw to draw (its vectors keep their capacity). With a
// stroke cache, traced pictures are stroked into the cache instead of the strokes list and listed
// in cachedStrokeObjects; the strokes are the same vertices in the same order.
void buildSceneGeometryInto(SceneGeometry& geometry, const ViewportRect& viewport, const Project& project,
                            SceneEvaluation& evaluation, const MeshLookup& meshLookup,
                            const SceneTextureSizes& textures, SceneFollowStates states,
                            StrokeGeometryCache* strokeCache);

// The 160-byte block of an item's fill and edge passes.
DrawPushConstants meshPushConstants(const DrawView& view, const MeshDrawItem& item);
// The block of a material pass: alpha = the opacity clamped to 0..1, strokeWidth = the packed text
// colour (0 without), jitter = 1 with a text colour, else 0.
DrawPushConstants materialPushConstants(DrawPushConstants block, float modelFillOpacity, const Color4* textColor);

// One fill range to draw, and whether it uses its material texture.
struct MaterialDraw {
    size_t batch = 0;
    bool textured = false;
};

// The order of an item's fill ranges: drawable untextured ranges, then (with the model-fill
// pipeline) drawable textured ranges, then outline-material ranges when outline materials are on;
// outline ranges are otherwise never drawn. hasTexture[i] tells whether batch i has a texture.
std::vector<MaterialDraw> planMaterialDraws(const std::vector<FillBatch>& batches, const PreviewMesh& mesh,
                                            const std::vector<bool>& hasTexture, bool modelFillAvailable,
                                            bool outlineMaterials);
// The same into a list kept by the caller (cleared first).
void planMaterialDrawsInto(std::vector<MaterialDraw>& draws, const std::vector<FillBatch>& batches,
                           const PreviewMesh& mesh, const std::vector<bool>& hasTexture, bool modelFillAvailable,
                           bool outlineMaterials);

} // namespace kavro_engine
