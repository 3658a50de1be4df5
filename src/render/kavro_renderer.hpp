#pragma once

// KavroRenderer owns every GPU resource of the scene renderer: its memory allocator, pipelines,
// the vertex buffers of the meshes it draws, the per-frame vertex buffers and the texture cache.
// It is created empty, initialised once the Vulkan window exists, rebuilt when the window's
// multisampling changes and shut down before the window's device is destroyed. Main thread only.

#include "assets/depth_sequence_runtime.hpp"
#include "mesh/mesh_constants.hpp"
#include "render/renderer_problems.hpp"
#include "render/depth_contour_post_process.hpp"
#include "render/depth_layer_frame.hpp"
#include "render/follow_states.hpp"
#include "render/frame_retirement.hpp"
#include "render/gpu_buffer.hpp"
#include "render/offscreen_target.hpp"
#include "render/preview_pick.hpp"
#include "render/render_constants.hpp"
#include "render/scene_draw.hpp"
#include "render/scene_layer.hpp"
#include "render/stroke_geometry_cache.hpp"
#include "render/stroke_slot_buffer.hpp"
#include "render/string_keyed_map.hpp"
#include "render/texture_cache.hpp"
#include "render/thumbnail_request.hpp"
#include "render/uniform_ring.hpp"
#include "render/viewport_rect.hpp"
#include "vulkan/device_limits.hpp"

#include <volk.h>
#include <vk_mem_alloc.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

struct Project;
struct SceneEvaluation;
class PreviewMeshCache;
struct MeshDrawItem;
struct SceneGeometry;
struct DrawPushConstants;
struct AssetPreviewVulkanRequest;
struct GizmoVertex;
struct PreloadDepthLayer;

// The one pending screenshot: the PNG to write and the rectangle the scene is drawn into, whose
// width and height (truncated) are the picture's size; the PNG's tidy leaves the files of `keep`.
struct ScreenshotRequest {
    std::filesystem::path output;
    ViewportRect viewport;
    std::vector<std::filesystem::path> keep;
};

// What the renderer is initialised for: the window's device, its one allocator and its main render
// pass with the pass's colour format and sample count.
struct RendererSetup {
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VmaAllocator allocator = nullptr; // the device's, owned by the window; outlives the renderer
    VkRenderPass mainRenderPass = VK_NULL_HANDLE;
    VkFormat colorFormat = VK_FORMAT_UNDEFINED;
    uint32_t sampleCount = 1;
    std::filesystem::path shaderDirectory;
    // The window's number of frames in flight; resources a recorded frame may still read are released
    // only when their slot comes round again.
    uint32_t frameSlotCount = kDefaultFrameSlotCount;
};

// One scene draw: the command buffer it is recorded into, the viewport rectangle, what it draws
// and the frame slot whose buffers and uploads it uses (taken modulo the slot count where slots are
// kept per frame).
struct SceneDrawRequest {
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    ViewportRect viewport;
    const Project& project;
    const std::filesystem::path& projectDirectory;
    SceneEvaluation& evaluation;
    PreviewMeshCache& meshCache;
    uint32_t frameSlot = 0;
};

// What the user reads of a mesh asset whose stream the device refused:
// "Cannot draw mesh asset '<name>': <refusal>".
std::string meshNotDrawnMessage(std::string_view assetName, std::string_view refusal);
// What the user reads of an asset whose picture the device refused: "Cannot draw raster asset
// '<name>': <refusal>", or for a model's picture (the model is drawn without it) "Cannot draw a
// picture of mesh asset '<name>': <refusal>".
std::string pictureNotDrawnMessage(const AssetRecord& asset, std::string_view refusal);

class KavroRenderer {
public:
    KavroRenderer() = default;
    KavroRenderer(const KavroRenderer&) = delete;
    KavroRenderer& operator=(const KavroRenderer&) = delete;
    ~KavroRenderer() { shutdown(); }

    // --- Lifecycle (kavro_renderer.cpp) ---
    // Throws on any failure; what was created stays for shutdown.
    void initialize(const RendererSetup& setup);
    void rebuildPipelines(VkRenderPass mainRenderPass, VkFormat colorFormat, uint32_t sampleCount);
    // Never throws; safe to call twice and on a renderer that was never initialised.
    void shutdown() noexcept;
    // Starts recording frame slot s: releases what frames of this slot kept alive (the window has
    // waited for the slot's fence) and makes s the slot replaced buffers are retired into.
    void beginFrameSlot(uint32_t frameSlot);

    VkShaderModule createShaderModule(const std::vector<uint32_t>& code);

    // --- Mesh blocks (kavro_renderer_scene_draw.cpp) ---
    // The view part of a mesh block written to this frame slot's uniforms, and bound as set 0 of
    // the mesh layouts (any of them: they agree on set 0). Binding descriptor sets of another layout
    // (textures, the GUI) unbinds it, so each run of mesh draws binds it first.
    UniformSlice writeDrawView(const DrawPushConstants& block);
    void bindDrawView(VkCommandBuffer commandBuffer, const UniformSlice& view);
    // The per-draw part of a mesh block (112 bytes) to the vertex and fragment stages of a mesh
    // pipeline's layout.
    void pushDrawBlock(VkCommandBuffer commandBuffer, VkPipelineLayout layout, const DrawPushConstants& block);

    // --- Buffers (kavro_renderer_buffers.cpp) ---
    // Grows only: a buffer of at least this many bytes is kept with its mapping and contents. A size
    // past the device's buffer limits throws "<what> of <size> bytes passes the device's <limit> of
    // <n> bytes" and keeps the buffer as it was.
    void createBuffer(GpuBuffer& buffer, uint64_t size, std::string_view what = kVertexBufferWhat);
    void destroyBuffer(GpuBuffer& buffer);
    // Cached vertex streams of a mesh, rebuilt when the mesh object, its generation or its edge or
    // triangle count changes. The replaced buffer lives until its frame slot comes round again. A
    // stream whose buffer is refused or cannot be made has no buffer and says why in its refusal.
    EdgeMeshBuffers& uploadEdgeMesh(std::string_view key, const PreviewMesh& mesh);
    FillMeshBuffers& uploadFillMesh(std::string_view key, const PreviewMesh& mesh);
    // Why this mesh's streams under key have no buffer, as their last upload found; empty when they
    // were made, or were last built from another mesh or generation, or never.
    std::string_view meshRefusal(std::string_view key, const PreviewMesh& mesh) const;

    // --- Scene follow states (kavro_renderer_follow.cpp) ---
    // Seeds the hand follow from a pose so that following the drawing resumes without a jump.
    void resumePencilFollow(int32_t sceneIndex, const Transform& pose);

    // --- Pipelines (kavro_renderer_pipelines.cpp) ---
    void createCanvasPipeline();
    void createFillPipeline(bool depthTest, bool doubleSided, VkPipeline& pipeline);
    void createModelFillPipeline(bool depthTest, bool doubleSided, VkPipeline& pipeline);
    void createEdgePipeline();
    void createGizmoPipeline();
    void createTexturePipeline();
    void createDepthContourPipeline();
    void createPreviewPickPipeline();
    void destroyPipelines();

    // Members in the documented order; handles are null and flags false until set.
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE; // null: not initialised, rebuild and shutdown do nothing
    VkInstance instance = VK_NULL_HANDLE;
    VmaAllocator allocator = nullptr;         // the window's, not owned
    VkRenderPass renderPass = VK_NULL_HANDLE; // the window's main render pass, not owned
    VkFormat colorFormat = VK_FORMAT_UNDEFINED;
    uint32_t sampleCount = 1;
    std::filesystem::path shaderDirectory;
    VkPipelineLayout canvasLayout = VK_NULL_HANDLE;
    VkPipeline canvasPipeline = VK_NULL_HANDLE;
    VkPipelineLayout fillLayout = VK_NULL_HANDLE;
    VkPipeline fillPipeline = VK_NULL_HANDLE;
    VkPipeline fillPipelineCulled = VK_NULL_HANDLE;
    VkPipelineLayout modelFillLayout = VK_NULL_HANDLE;
    VkPipeline modelFillPipeline = VK_NULL_HANDLE;
    VkPipeline modelFillPipelineCulled = VK_NULL_HANDLE;
    VkPipelineLayout edgeLayout = VK_NULL_HANDLE;
    VkPipeline edgePipeline = VK_NULL_HANDLE;
    VkPipelineLayout gizmoLayout = VK_NULL_HANDLE;
    VkPipeline gizmoPipeline = VK_NULL_HANDLE;
    VkPipelineLayout textureLayout = VK_NULL_HANDLE;
    VkPipeline texturePipeline = VK_NULL_HANDLE;
    VkPipelineLayout depthContourLayout = VK_NULL_HANDLE;
    VkPipeline depthContourPipeline = VK_NULL_HANDLE;
    VkRenderPass pickRenderPass = VK_NULL_HANDLE;
    VkPipelineLayout pickLayout = VK_NULL_HANDLE;
    VkPipeline pickPipeline = VK_NULL_HANDLE;
    VkPipeline pickPipelineCulled = VK_NULL_HANDLE;
    VkFormat pickDepthFormat = VK_FORMAT_UNDEFINED;
    // The device's buffer and picture size limits, read at initialisation (tests lower them). Every
    // vertex buffer a mesh or a frame asks for, and every texture, is checked against them before it
    // is made.
    DeviceLimits deviceLimits;
    // The load budget the preload's depth sequences are counted against before they are read (tests
    // lower it).
    uint64_t loadMemoryBudget = kLoadMemoryBudget;
    std::vector<GpuBuffer> frameVertexBuffers;  // one per frame slot after initialisation
    StringKeyedMap<EdgeMeshBuffers> edgeMeshes; // by asset id (or preview key)
    StringKeyedMap<FillMeshBuffers> fillMeshes;
    // The asset preview's gizmo and marker lines, one buffer per frame slot: an earlier frame in
    // flight may still read the lines it was recorded with.
    std::vector<GpuBuffer> previewVertexBuffers;
    TextureCache textureCache;
    DepthContourPostProcess depthContour;
    // Per frame slot: the view part of the mesh blocks (set 0 of the mesh layouts) and the
    // depth-contour pass blocks (set 2 of its layout), which do not fit the push-constant budget.
    UniformRing drawUniforms;

    // ===== The scene layer (kavro_renderer_scene_layer.cpp) =====
    // Follows the window's main render pass, which a swapchain rebuild replaces by a compatible one;
    // offscreen passes begin with it.
    void useMainRenderPass(VkRenderPass mainRenderPass);
    // Before the GUI frame: a layer of width x height framebuffer pixels with the current format and
    // sample count, rebuilt (after the device is idle) when any of them changed. Nothing without a
    // device or for an empty size.
    void ensureSceneLayer(uint32_t width, uint32_t height);
    // The layer's picture as a GUI texture (a descriptor set), or 0 while there is no layer.
    uint64_t sceneLayerTexture() const;
    // Record the layer's pass: cleared, then the scene drawn into the request's viewport rectangle
    // (framebuffer pixels) as drawScene draws it, or only cleared. Nothing while there is no layer.
    void recordSceneLayer(const SceneDrawRequest& request);
    void clearSceneLayer(VkCommandBuffer commandBuffer);
    void destroySceneLayer();
    SceneLayer sceneLayer;
    // ===== end of the scene layer =====

    // ===== Scene draw, preload and frame preparation, screenshots =====
    // (kavro_renderer_scene_draw.cpp, kavro_renderer_frame_preparation.cpp,
    // kavro_renderer_preload.cpp, kavro_renderer_screenshot.cpp)

    // Records one evaluated scene into the open render pass, inside the viewport rectangle, with
    // the vertex buffers of frameSlot modulo the slot count. Writes the drawn camera, the drawing tip
    // and the placed pencil model back into the evaluation. Records nothing for a viewport of 1 x 1
    // pixels or less or without the canvas pipeline.
    void drawScene(const SceneDrawRequest& request);

    // Uploads everything the listed scenes use, outside a render pass. Throws std::runtime_error on
    // the first missing or unusable dependency; what was uploaded before stays.
    void preload(VkCommandBuffer commandBuffer, const Project& project, const std::filesystem::path& projectDirectory,
                 const std::vector<int>& sceneIndices, PreviewMeshCache& meshCache, uint32_t frameSlot);
    // The preload's depth layers: every frame of each sequence read once and uploaded once per sequence
    // (and colour cutoff), whatever number of assets name its manifest; refused by asset name when what
    // they hold would pass loadMemoryBudget.
    void preloadDepthSequences(VkCommandBuffer commandBuffer, const Project& project,
                               const std::filesystem::path& projectDirectory,
                               const std::vector<PreloadDepthLayer>& layers, uint32_t frameSlot);
    // Before the frame's main render pass: the frame's background, hand and pencil textures, the
    // depth-contour layers with their post-process, and the material textures of visible meshes.
    void prepareFrame(VkCommandBuffer commandBuffer, const Project& project,
                      const std::filesystem::path& projectDirectory, const SceneEvaluation& evaluation,
                      PreviewMeshCache& meshCache, uint32_t frameSlot);
    // The texture of one glTF material, or null when the material has no usable texture.
    CachedTexture* uploadMaterialTexture(std::string_view assetId, const PreviewMesh& mesh, int materialIndex,
                                         VkCommandBuffer commandBuffer, uint32_t frameSlot);
    // Every material texture of a preview mesh, keyed by the preview's id.
    void prepareMaterialTextures(const PreviewMesh* mesh, const std::string& id, VkCommandBuffer commandBuffer,
                                 uint32_t frameSlot);
    // Why the device refused a material's picture, as its last upload found; empty otherwise.
    std::string_view materialTextureRefusal(std::string_view assetId, const PreviewMesh& mesh, int materialIndex);
    CachedTexture* assetTexture(const AssetRecord& asset, const std::filesystem::path& projectDirectory,
                                VkCommandBuffer commandBuffer, uint32_t frameSlot);
    // Why a raster asset's picture has no texture because the device refused it; empty when it has
    // one, was never asked for, or is not a raster asset.
    std::string_view pictureRefusal(const AssetRecord& asset) const;
    CachedTexture* presetThumbnailTexture(const std::filesystem::path& file, VkCommandBuffer commandBuffer,
                                          uint32_t frameSlot);
    // Screenshots: request, record after the frame's main pass, finish after the submission.
    // `keep`: what the project beside the output lists, which the PNG's tidy of leftover temporary
    // files must leave.
    bool requestScreenshot(const std::filesystem::path& output, const ViewportRect& viewport,
                           std::vector<std::filesystem::path> keep = {});
    bool recordScreenshot(VkCommandBuffer commandBuffer, const Project& project,
                          const std::filesystem::path& projectDirectory, SceneEvaluation& evaluation,
                          PreviewMeshCache& meshCache, uint32_t frameSlot);
    bool finishScreenshot();
    void ensureScreenshotTarget(uint32_t width, uint32_t height);
    void destroyScreenshotTarget();
    uint32_t colorBytesPerPixel() const;

    std::optional<ScreenshotRequest> screenshotRequest;
    RenderTarget screenshotTarget;
    bool screenshotRecorded = false;
    // The screenshot's own vertex buffer: the on-screen frame of the same slot may still read its
    // slot buffer when the screenshot is drawn.
    GpuBuffer screenshotVertexBuffer;
    DepthSequenceRuntime depthSequences{8};
    std::vector<DepthLayerFrame> depthLayerFrames;
    CachedTexture* whiteTexture = nullptr;
    CachedTexture* backgroundTexture = nullptr;
    CachedTexture* handTexture = nullptr;
    CachedTexture* pencilTexture = nullptr;
    PencilFollowState pencilFollow;
    PencilAimState pencilAim;
    ModelTipFollowState modelTipFollow;
    ViewFollowState viewFollow;
    bool preloaded = false;
    // What the scene draw keeps from frame to frame: the CPU lists of the draw (cleared, never
    // shrunk), the stroke vertices of traced pictures (rebuilt only for objects whose inputs
    // changed) and each frame slot's stroke buffer (rewritten only where its objects changed).
    // With reuseFrameGeometry false every frame is built from scratch into fresh lists and uploaded
    // whole: the plain path, kept as the reference the kept one is measured and checked against.
    bool reuseFrameGeometry = true;
    StrokeGeometryCache strokeCache;
    SceneGeometry frameGeometry;
    std::vector<StrokeSlotBuffer> frameStrokeBuffers; // one per frame slot after initialisation
    // Traced objects whose stroke geometry the last scene draw built or changed.
    size_t lastBuiltStrokeObjects = 0;
    int32_t frameGeometryScene = -1; // the scene and viewport size the kept geometry is for
    Vec2 frameGeometrySize{0.0f, 0.0f};
    // ===== end of scene draw, preload and screenshots =====

    // ===== Offscreen thumbnails, preview picks and the asset preview =====
    // (kavro_renderer_thumbnail.cpp, kavro_renderer_preview_pick.cpp, kavro_renderer_asset_preview.cpp)

    // Queues a PNG of the mesh drawn with the program's fills and edges. False when refused (no
    // output, no vertices or no triangles); true when queued or already queued or active.
    bool requestThumbnail(const ThumbnailRequest& request, const PreviewMesh& mesh);
    // Before the frame's main render pass: records at most one thumbnail; true when it did.
    bool recordThumbnail(VkCommandBuffer commandBuffer, uint32_t frameSlot);
    // After the frame's submission: reads the recorded thumbnail back and writes its PNG; true when
    // written, and then lastThumbnailKey and lastThumbnailContext name it.
    bool finishThumbnail();
    void ensureThumbnailTarget();
    void destroyThumbnailTarget();

    // After the frame's main render pass: renders the previewed mesh into the pick target and
    // copies the window around the click; true when recorded.
    bool recordPreviewPick(VkCommandBuffer commandBuffer, const AssetPreviewVulkanRequest& request);
    // After the submission: the answer of the recorded (or failed) pick, else nothing.
    std::optional<PreviewPick> readPreviewPick();
    void ensurePreviewPickTarget(uint32_t width, uint32_t height);
    void destroyPickTarget();

    // Inside the main render pass: the request's mesh fitted into its rectangle (framebuffer
    // pixels), with edges, the rotation gizmo and the calibration markers as asked.
    void drawAssetPreview(VkCommandBuffer commandBuffer, const AssetPreviewVulkanRequest& request, uint32_t frameSlot);

    // What was left out of a frame and why, once per cause; the editor takes it into its log.
    RendererProblems problems;
    std::deque<QueuedThumbnail> thumbnailQueue;
    std::optional<QueuedThumbnail> activeThumbnail;
    RenderTarget thumbnailTarget; // built on first use at the fixed size, destroyed after every thumbnail
    bool thumbnailRecorded = false;
    std::string lastThumbnailKey;
    void* lastThumbnailContext = nullptr;
    // The thumbnail's own mesh streams: the scene draw keys its streams by asset id as thumbnails
    // do, and sharing one entry would rebuild it back and forth between two meshes every frame.
    FillMeshBuffers thumbnailFill;
    EdgeMeshBuffers thumbnailEdges;
    RenderTarget pickTarget; // the integer picture of the pick pass, 5 x 5 texels read back
    std::optional<PendingPreviewPick> pendingPick;
    bool pickRecorded = false;
    bool pickFailed = false;
    uint64_t pickTriangleCount = 0;
    const PreviewMesh* pickMesh = nullptr;
    uint32_t pickWindowWidth = 0;
    uint32_t pickWindowHeight = 0;
    uint32_t pickPixelX = 0;
    uint32_t pickPixelY = 0;
    // ===== end of thumbnails, picks and the asset preview =====

    uint32_t frameSlotCount = kDefaultFrameSlotCount;
    uint32_t currentFrameSlot = 0;
    FrameRetirement retiredBuffers; // mesh buffers replaced while frames may still draw from them

private:
    void createAllPipelines();
    // The scene draw built from scratch, its lists written into this vertex buffer.
    void drawSceneInto(GpuBuffer& vertexBuffer, const SceneDrawRequest& request);
    // The scene draw on the geometry kept between frames, into the buffers of the request's slot.
    void drawSceneReusing(const SceneDrawRequest& request);
    // Lets the kept geometry go (frames in flight keep their buffers until their slot comes round).
    void releaseFrameGeometry();
    // The lists of a draw, one after another, written and flushed into the buffer (grown as needed).
    // A list that would take the buffer past the device's limits is left out, noted once.
    SceneListPlacement uploadSceneLists(GpuBuffer& vertexBuffer, const SceneVertexLists& lists);
    // Brings the slot's stroke regions up to the cache for the listed objects and fills strokeDraws.
    // A traced picture whose strokes do not fit the device's limits is left out, noted once.
    void writeStrokeRegions(StrokeSlotBuffer& slot, const std::vector<size_t>& objects,
                            const SceneDrawRequest& request);
    // strokes: the draws of the stroke pass from strokeBuffer, after the strokes list.
    void recordScenePasses(const SceneDrawRequest& request, const SceneGeometry& geometry,
                           const SceneListPlacement& placement, GpuBuffer& vertexBuffer, VkBuffer strokeBuffer,
                           const std::vector<StrokeDrawRange>& strokes);
    void drawDepthContourLayers(VkCommandBuffer commandBuffer, const SceneGeometry& geometry,
                                const SceneEvaluation& evaluation);
    void drawItemFills(const SceneDrawRequest& request, const MeshDrawItem& item, const DrawPushConstants& block,
                       bool outlineMaterials);
    void drawItemEdges(const SceneDrawRequest& request, const MeshDrawItem& item, const DrawPushConstants& block);
    // Notes once why a mesh asset's stream has no buffer: "Cannot draw mesh asset '<name>': <refusal>".
    void noteMeshNotDrawn(const Project& project, std::string_view assetId, const std::string& refusal);
    // Notes once "Cannot draw ... asset '<name>': <refusal>"; nothing for an empty refusal.
    void notePictureNotDrawn(const AssetRecord& asset, std::string_view refusal);
    // The frame's texture of a background, hand or pencil picture, its refusal noted.
    CachedTexture* frameAssetTexture(const AssetRecord& asset, const AssetRecord* alphaAsset,
                                     const std::filesystem::path& projectDirectory, VkCommandBuffer commandBuffer,
                                     uint32_t frameSlot);
    void prepareDepthLayers(VkCommandBuffer commandBuffer, const std::filesystem::path& projectDirectory,
                            const Project& project, const SceneEvaluation& evaluation, uint32_t frameSlot);
    void prepareObjectMaterials(VkCommandBuffer commandBuffer, const Project& project,
                                const std::filesystem::path& projectDirectory, const std::string& assetId,
                                PreviewMeshCache& meshCache, uint32_t frameSlot);
    void dropScreenshot();
    // The device, pass and formats an offscreen target of this renderer is built for.
    // Throws noRenderPassMessage without a main render pass and noDepthFormatMessage without a depth
    // format; the target reads its width x height picture back.
    RenderTargetSetup offscreenTargetSetup(uint32_t width, uint32_t height, std::string_view noRenderPassMessage,
                                           std::string_view noDepthFormatMessage) const;
    // After the device is idle: the target's pixels as straight-alpha RGBA8 written to the PNG, whose
    // tidy leaves the files of `keep`. Throws the label followed by " failed" when the readback
    // cannot be invalidated.
    bool writeOffscreenPng(const RenderTarget& target, const std::filesystem::path& output, const char* invalidateLabel,
                           const std::vector<std::filesystem::path>& keep);
    void dropThumbnail();
    // The cached stream of an entry, rebuilt when its mesh, generation or element count changed.
    EdgeMeshBuffers& refreshEdgeMesh(EdgeMeshBuffers& entry, const PreviewMesh& mesh);
    FillMeshBuffers& refreshFillMesh(FillMeshBuffers& entry, const PreviewMesh& mesh);
    void dropPendingPick();
    // Untextured then textured fill runs of one mesh (outline-material runs only when asked).
    void drawFillBatches(VkCommandBuffer commandBuffer, const FillMeshBuffers& fill, const PreviewMesh& mesh,
                         const std::vector<CachedTexture*>& textures, const DrawPushConstants& block,
                         bool outlineMaterials);
    void drawEdgeStream(VkCommandBuffer commandBuffer, const EdgeMeshBuffers& edges, const DrawPushConstants& block);
    std::vector<CachedTexture*> fillBatchTextures(std::string_view key, const PreviewMesh& mesh,
                                                  const FillMeshBuffers& fill, VkCommandBuffer commandBuffer,
                                                  uint32_t frameSlot);
    void fillBatchTexturesInto(std::vector<CachedTexture*>& textures, std::string_view key, const PreviewMesh& mesh,
                               const FillMeshBuffers& fill, VkCommandBuffer commandBuffer, uint32_t frameSlot);
    void drawPreviewLines(VkCommandBuffer commandBuffer, uint32_t frameSlot, const std::vector<GizmoVertex>& lines,
                          float width, float height);
    // Moves the buffer's handles into the current slot's release list and empties the record.
    void retireBuffer(GpuBuffer& buffer);
    // createBuffer for a mesh stream: false with the reason in refusal when the buffer passes the
    // device's limits or cannot be made.
    bool createStreamBuffer(GpuBuffer& buffer, uint64_t size, std::string_view what, std::string& refusal);

    // Scratch lists of the scene draw, kept with their capacity.
    std::vector<StrokeDrawRange> strokeDraws;
    std::vector<size_t> strokeObjectsKept;
    std::vector<size_t> strokeObjectsLeftOut;
    std::vector<CachedTexture*> fillTextures;
    std::vector<bool> fillHasTexture;
    std::vector<MaterialDraw> materialDraws;
    // Per asset of the project: the mesh this draw found for it, and whether it looked.
    std::vector<const PreviewMesh*> frameMeshes;
    std::vector<bool> frameMeshLooked;
    std::vector<bool> preparedAssets; // per asset: materials prepared this frame
    std::string materialKey;          // the key of the material texture looked up last
};

} // namespace kavro_engine
