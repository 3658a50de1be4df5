// KavroRenderer::drawScene: the CPU lists of the draw uploaded into one vertex buffer, then the ten
// passes in their fixed order: sheet, background picture, depth-contour layers, fills, raster
// strokes, edges, pencil model, hand sprite, pencil sprite, overlays.

#include "render/kavro_renderer.hpp"

#include "animation/scene_evaluation_records.hpp"
#include "assets/preview_mesh_cache.hpp"
#include "document/document_constants.hpp"
#include "document/project_records.hpp"
#include "vulkan/vulkan_result.hpp"
#include "render/hand_drawn_strokes.hpp"
#include "render/scene_draw.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace kavro_engine {
namespace {

// Floor for the size of the vertex buffer: when every list is empty the total is 0 bytes, and
// Vulkan does not allow a buffer of size zero.
constexpr uint32_t kMinimumSlotBufferBytes = 36;

// What a frame leaves out rather than pass the device's buffer limits, or when its buffer cannot be
// made; each text is logged once, so none carries a size that changes from frame to frame.
constexpr std::string_view kFrameLeftOutPrefix = "Left out of the frame: ";
constexpr std::string_view kSceneListWouldPass = " would pass the device's ";
// Indexed by the numeric value of SceneList, like the lists and their placement, so a change in
// the order of that enum has to be made here too.
constexpr std::array<std::string_view, kSceneListCount> kSceneListNames = {
    "the scene's sheet",   "the scene's background picture",
    "the scene's strokes", "the scene's hand",
    "the scene's pencil",  "the scene's overlays"};
constexpr std::string_view kSceneVertexBufferWhat = "the scene's vertex buffer";
constexpr std::string_view kStrokeBufferWhat = "the scene's stroke buffer";
constexpr const char* kWhatFailedSeparator = ": ";
constexpr std::string_view kTracedStrokesPrefix = "the strokes of '";
constexpr std::string_view kTracedStrokesBytes = "' (";
constexpr std::string_view kTracedStrokesSuffix = " bytes)";

// Vulkan wants a push to name every stage of the layout's range it touches, so the layouts given
// to pushDrawBlock have to declare that range for both stages.
constexpr VkShaderStageFlags kVertexAndFragment = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

SpriteTextureSize spriteSize(const CachedTexture* texture)
{
    // A missing texture gives the default size record; the leading true below marks one that is
    // there.
    if (texture == nullptr) return {};
    return {true, texture->width, texture->height};
}

SceneTextureSizes textureSizes(const CachedTexture* background, const CachedTexture* hand, const CachedTexture* pencil)
{
    SceneTextureSizes sizes;
    sizes.background = background != nullptr;
    if (background != nullptr) sizes.backgroundSize = {background->width, background->height};
    sizes.hand = spriteSize(hand);
    sizes.pencil = spriteSize(pencil);
    return sizes;
}

// The vertices one frame buffer may hold: the device's tightest limit, and no more than a draw can
// count.
uint64_t frameVertexLimit(const BufferLimit& limit)
{
    // The division rounds down, so a vertex that would fit only in part is not counted. The cap is
    // 4294967295, the largest count the 32-bit parameter of vkCmdDraw can carry.
    return std::min<uint64_t>(limit.bytes / sizeof(CanvasVertex), std::numeric_limits<uint32_t>::max());
}

// The asset's name in messages, or its id when the project has no such asset.
std::string_view assetLabel(const Project& project, std::string_view assetId)
{
    // The result is a view into the project or into the caller's id, so it must not outlive either
    // of them.
    for (const AssetRecord& asset : project.assets)
        if (asset.id == assetId) return asset.name;
    return assetId;
}

// Returns null for a layer with no prepared frame, and the caller then skips the layer. The
// pointer leads into the vector and holds only until that vector changes.
const DepthLayerFrame* findDepthLayerFrame(const std::vector<DepthLayerFrame>& frames, const std::string& layerId)
{
    for (const DepthLayerFrame& frame : frames)
        if (frame.layerId == layerId) return &frame;
    return nullptr;
}

// The meshes of one draw, looked up once per asset of the project however many objects share it.
struct FrameMeshMemo {
    const Project& project;
    const std::filesystem::path& projectDirectory;
    PreviewMeshCache& meshCache;
    // One entry per asset, at the asset's index in project.assets. A null entry alone does not
    // tell a mesh not yet looked up from one the cache could not give, so looked keeps that apart
    // and a null answer is not asked for again in the same draw.
    std::vector<const PreviewMesh*>& meshes;
    std::vector<bool>& looked;

    const PreviewMesh* find(const AssetRecord& asset)
    {
        // std::less orders any two pointers, even into different arrays, where the plain operator
        // promises nothing. An asset outside the project's vector goes straight to the cache,
        // because it has no index here.
        const std::less<const AssetRecord*> before;
        const AssetRecord* first = project.assets.data();
        const AssetRecord* end = first + project.assets.size();
        if (before(&asset, first) || !before(&asset, end)) return meshCache.getOrLoad(asset, projectDirectory);
        // Defined only after the range check above: an asset at first + 3 gives index 3.
        const auto index = static_cast<size_t>(&asset - first);
        if (!looked[index]) {
            meshes[index] = meshCache.getOrLoad(asset, projectDirectory);
            looked[index] = true;
        }
        return meshes[index];
    }
};

} // namespace

void KavroRenderer::drawScene(const SceneDrawRequest& request)
{
    // Also keeps the modulo below from dividing by zero.
    if (frameVertexBuffers.empty()) return;
    // The reusing path takes its vertex buffer and its stroke buffer by the same slot index, so it
    // needs as many of one as of the other.
    if (reuseFrameGeometry && frameStrokeBuffers.size() == frameVertexBuffers.size()) {
        drawSceneReusing(request);
        return;
    }
    // Slots wrap around: frame slot 5 with two buffers uses buffer 1.
    drawSceneInto(frameVertexBuffers[request.frameSlot % frameVertexBuffers.size()], request);
}

// Draws with geometry kept between frames. Strokes come from strokeCache and live in a buffer of
// their own per slot, where only changed objects are copied again; the other lists are uploaded on
// each draw. Both uploads come before recordScenePasses, which needs the placement and the
// strokeDraws they produce.
void KavroRenderer::drawSceneReusing(const SceneDrawRequest& request)
{
    const ViewportRect& viewport = request.viewport;
    if (canvasPipeline == VK_NULL_HANDLE || !viewport.valid) return;
    if (viewport.width <= 1.0f || viewport.height <= 1.0f) return;
    const Project& project = request.project;
    SceneEvaluation& evaluation = request.evaluation;

    // Another scene or another size redraws every stroke: what the last one kept is let go.
    if (evaluation.sceneIndex != frameGeometryScene || viewport.width != frameGeometrySize.x ||
        viewport.height != frameGeometrySize.y) {
        // Must come before the build below, which would otherwise find strokes in the cache that
        // were made for the old scene or size.
        releaseFrameGeometry();
        frameGeometryScene = evaluation.sceneIndex;
        frameGeometrySize = {viewport.width, viewport.height};
    }

    // Reset on each draw, so no mesh pointer is carried over from an earlier frame, and sized to
    // the assets because the memo indexes both vectors without a check.
    frameMeshes.assign(project.assets.size(), nullptr);
    frameMeshLooked.assign(project.assets.size(), false);
    FrameMeshMemo memo{project, request.projectDirectory, request.meshCache, frameMeshes, frameMeshLooked};
    const MeshLookup lookup = [&memo](const AssetRecord& asset) { return memo.find(asset); };
    // With the cache passed in, traced strokes are listed as object indices in
    // cachedStrokeObjects, and writeStrokeRegions looks up their vertices in the cache.
    buildSceneGeometryInto(frameGeometry, viewport, project, evaluation, lookup,
                           textureSizes(backgroundTexture, handTexture, pencilTexture),
                           {viewFollow, pencilFollow, pencilAim, modelTipFollow}, &strokeCache);
    lastBuiltStrokeObjects = strokeCache.builtObjectCount();

    const size_t slot = request.frameSlot % frameVertexBuffers.size();
    GpuBuffer& vertexBuffer = frameVertexBuffers[slot];
    const SceneListPlacement placement = uploadSceneLists(vertexBuffer, frameGeometry.lists);
    StrokeSlotBuffer& strokes = frameStrokeBuffers[slot];
    writeStrokeRegions(strokes, frameGeometry.cachedStrokeObjects, request);
    recordScenePasses(request, frameGeometry, placement, vertexBuffer, strokes.buffer.buffer, strokeDraws);
}

// Lets go of the kept strokes in the cache and in each slot together: a region left behind would
// claim that its vertices are still in a buffer that has been given up.
void KavroRenderer::releaseFrameGeometry()
{
    strokeCache.clear();
    for (StrokeSlotBuffer& slot : frameStrokeBuffers) {
        retireBuffer(slot.buffer);
        slot.regions.clear();
        // clear alone keeps the capacity; this asks for the memory back as well.
        slot.regions.shrink_to_fit();
    }
    frameGeometry = SceneGeometry{};
}

// Places the lists one after another in a single buffer, notes each one that does not fit, then
// copies the rest. The returned placement tells drawList which lists are there and at which vertex
// they start.
SceneListPlacement KavroRenderer::uploadSceneLists(GpuBuffer& vertexBuffer, const SceneVertexLists& lists)
{
    // One host-visible buffer holds every list of the draw that fits the device, written and flushed
    // once.
    const BufferLimit limit = tightestBufferLimit(deviceLimits, BufferBinding::Vertex);
    const SceneListPlacement placement = placeSceneLists(lists, frameVertexLimit(limit));
    for (size_t i = 0; i < kSceneListCount; ++i) {
        if (placement.placed[i]) continue;
        noteRendererProblem(problems, std::string(kFrameLeftOutPrefix) + std::string(kSceneListNames[i]) +
                                          std::string(kSceneListWouldPass) + describeBufferLimit(limit));
    }
    const uint64_t total = placement.vertexCount * sizeof(CanvasVertex);
    try {
        // Creation comes after placement, so the size is already within the device's limits; the
        // floor matters only for a total smaller than it.
        createBuffer(vertexBuffer, std::max<uint64_t>(total, kMinimumSlotBufferBytes), kSceneVertexBufferWhat);
    } catch (const std::exception& error) {
        // The lists fit the limits, so this is the allocator's refusal.
        noteRendererProblem(problems, std::string(kFrameLeftOutPrefix) + std::string(kSceneVertexBufferWhat) +
                                          kWhatFailedSeparator + error.what());
        // An empty placement gives drawList nothing to draw, while the mesh passes, which have
        // their own buffers, still run.
        return {};
    }
    auto* out = static_cast<CanvasVertex*>(vertexBuffer.mapped);
    for (size_t i = 0; i < kSceneListCount; ++i) {
        const std::vector<CanvasVertex>& list = lists.lists[i];
        if (!placement.placed[i] || list.empty()) continue;
        // firstVertex counts vertices, not bytes; the typed pointer does the scaling.
        std::memcpy(out + placement.firstVertex[i], list.data(), list.size() * sizeof(CanvasVertex));
    }
    // Needed where the memory is not host coherent: without the flush the device could read old
    // vertices.
    checkRendererResult(vmaFlushAllocation(allocator, vertexBuffer.allocation, 0, total), "vmaFlushAllocation");
    return placement;
}

// Brings one slot's stroke buffer up to date. Each region remembers the version of the object it
// holds, so an unchanged object costs no copy. Since every slot has its own regions, a changed
// object is copied once into each slot as that slot comes round.
void KavroRenderer::writeStrokeRegions(StrokeSlotBuffer& slot, const std::vector<size_t>& objects,
                                       const SceneDrawRequest& request)
{
    // Cleared first, so that each early return below leaves no ranges of an earlier frame to be
    // drawn.
    strokeDraws.clear();
    const BufferLimit limit = tightestBufferLimit(deviceLimits, BufferBinding::Vertex);
    fitStrokeObjects(objects, strokeCache, frameVertexLimit(limit), strokeObjectsKept, strokeObjectsLeftOut);
    for (const size_t object : strokeObjectsLeftOut) {
        const std::vector<RenderObjectSnapshot>& snapshots = request.evaluation.objects;
        // The index is checked against the snapshots, because here it only serves to name the
        // asset in a message.
        const std::string_view assetId = object < snapshots.size() ? snapshots[object].assetId : std::string_view{};
        // Worked out from the segment count: segments times vertices per segment times the size of
        // a vertex.
        const uint64_t bytes = strokeCache.entry(object).segmentCount * kVerticesPerTraceSegment * sizeof(CanvasVertex);
        noteRendererProblem(problems, std::string(kFrameLeftOutPrefix) + std::string(kTracedStrokesPrefix) +
                                          std::string(assetLabel(request.project, assetId)) +
                                          std::string(kTracedStrokesBytes) + std::to_string(bytes) +
                                          std::string(kTracedStrokesSuffix) + std::string(kSceneListWouldPass) +
                                          describeBufferLimit(limit));
    }
    const uint64_t vertices = layoutStrokeRegions(slot.regions, strokeObjectsKept, strokeCache);
    if (vertices == 0) return;
    const uint64_t bytes = vertices * sizeof(CanvasVertex);
    // The buffer is replaced only when it is too small. One that is large enough stays, and with
    // it the vertices that the region versions vouch for.
    if (slot.buffer.capacity < bytes) {
        try {
            createBuffer(slot.buffer, bytes, kStrokeBufferWhat);
        } catch (const std::exception& error) {
            noteRendererProblem(problems, std::string(kFrameLeftOutPrefix) + std::string(kStrokeBufferWhat) +
                                              kWhatFailedSeparator + error.what());
            // Without a buffer no region may keep a version, or a later frame would skip copying
            // vertices that were never written.
            slot.regions.clear();
            return;
        }
        // A new buffer holds none of the old vertices, so the remembered versions are dropped and
        // each region is copied again below.
        forgetStrokeRegions(slot.regions);
    }
    auto* base = static_cast<CanvasVertex*>(slot.buffer.mapped);
    for (StrokeRegion& region : slot.regions) {
        const StrokeGeometryEntry& entry = strokeCache.entry(region.objectIndex);
        if (region.version == entry.version) continue;
        const uint64_t byteCount = entry.vertices.size() * sizeof(CanvasVertex);
        if (byteCount > 0) {
            std::memcpy(base + region.firstVertex, entry.vertices.data(), byteCount);
            // The copy above counts in vertices from a typed pointer, but the flush wants its
            // offset in bytes. Only the region just written is flushed.
            checkRendererResult(vmaFlushAllocation(allocator, slot.buffer.allocation,
                                                   region.firstVertex * sizeof(CanvasVertex), byteCount),
                                "vmaFlushAllocation strokes");
        }
        // Stored after the copy and the flush: if the flush throws, the old version stays and the
        // region is written again next time. An object without vertices still gets its version and
        // a count of 0.
        region.version = entry.version;
        region.vertexCount = entry.vertices.size();
    }
    appendStrokeDraws(strokeDraws, slot.regions);
}

// Builds all geometry anew without a stroke cache, so the strokes are in the ordinary list and no
// separate stroke buffer is passed on.
void KavroRenderer::drawSceneInto(GpuBuffer& vertexBuffer, const SceneDrawRequest& request)
{
    const ViewportRect& viewport = request.viewport;
    if (canvasPipeline == VK_NULL_HANDLE || !viewport.valid) return;
    if (viewport.width <= 1.0f || viewport.height <= 1.0f) return;

    const MeshLookup lookup = [&request](const AssetRecord& asset) {
        return request.meshCache.getOrLoad(asset, request.projectDirectory);
    };
    const SceneGeometry geometry = buildSceneGeometry(viewport, request.project, request.evaluation, lookup,
                                                      textureSizes(backgroundTexture, handTexture, pencilTexture),
                                                      {viewFollow, pencilFollow, pencilAim, modelTipFollow});
    const SceneListPlacement placement = uploadSceneLists(vertexBuffer, geometry.lists);
    const std::vector<StrokeDrawRange> noStrokeDraws;
    recordScenePasses(request, geometry, placement, vertexBuffer, VK_NULL_HANDLE, noStrokeDraws);
}

// Records the passes of one view inside a render pass the caller has already begun. Their order
// decides what covers what, as later passes are drawn over earlier ones. Sprites and canvas lists
// use layouts other than those of the meshes, so the shared view block is bound again when mesh
// drawing resumes.
void KavroRenderer::recordScenePasses(const SceneDrawRequest& request, const SceneGeometry& geometry,
                                      const SceneListPlacement& placement, GpuBuffer& vertexBuffer,
                                      VkBuffer strokeBuffer, const std::vector<StrokeDrawRange>& strokes)
{
    VkCommandBuffer commandBuffer = request.commandBuffer;
    const ViewportRect& viewport = request.viewport;
    const VkViewport vkViewport{viewport.x, viewport.y, viewport.width, viewport.height, 0.0f, 1.0f};
    vkCmdSetViewport(commandBuffer, 0, 1, &vkViewport);
    // Vulkan does not allow a negative scissor offset, so an x of -12 becomes 0. The casts drop
    // the fraction: a width of 640.7 gives 640.
    const VkRect2D scissor{
        {static_cast<int32_t>(std::max(viewport.x, 0.0f)), static_cast<int32_t>(std::max(viewport.y, 0.0f))},
        {static_cast<uint32_t>(viewport.width), static_cast<uint32_t>(viewport.height)}};
    vkCmdSetScissor(commandBuffer, 0, 1, &scissor);

    const float canvasPush[2] = {viewport.width, viewport.height};
    // Textured lists push four floats, 16 bytes, and plain ones the two floats above, 8 bytes.
    // Each size has to agree with the push range of its layout.
    const float texturePush[4] = {viewport.width, viewport.height, 0.0f, 0.0f};
    // Draws one list from the shared buffer; the mesh passes bind their own buffers in between.
    const auto drawList = [&](SceneList list, VkPipeline pipeline, VkPipelineLayout layout,
                              const CachedTexture* texture, bool textured) {
        const std::vector<CanvasVertex>& vertices = geometry.lists[list];
        const auto index = static_cast<size_t>(list);
        // A list that was not placed has no vertices in the buffer, so its firstVertex must not be
        // used.
        if (vertices.empty() || !placement.placed[index] || vertexBuffer.buffer == VK_NULL_HANDLE) return;
        if (pipeline == VK_NULL_HANDLE || layout == VK_NULL_HANDLE) return;
        if (textured && (texture == nullptr || texture->descriptorSet == VK_NULL_HANDLE)) return;
        vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        if (textured) {
            // This takes set 0, the place where bindDrawView puts the view block, so mesh draws
            // after a textured list need that block bound again.
            vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1,
                                    &texture->descriptorSet, 0, nullptr);
            vkCmdPushConstants(commandBuffer, layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(texturePush), texturePush);
        } else {
            vkCmdPushConstants(commandBuffer, layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(canvasPush), canvasPush);
        }
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(commandBuffer, 0, 1, &vertexBuffer.buffer, &offset);
        // The buffer is bound at offset 0, and the list is chosen by its first vertex instead.
        vkCmdDraw(commandBuffer, static_cast<uint32_t>(vertices.size()), 1, placement.firstVertex[index], 0);
    };

    drawList(SceneList::Canvas, canvasPipeline, canvasLayout, nullptr, false);
    drawList(SceneList::Background, texturePipeline, textureLayout, backgroundTexture, true);
    drawDepthContourLayers(commandBuffer, geometry, request.evaluation);

    // Every mesh draw of the view shares the view part of its block: written once, bound per pass.
    UniformSlice view;
    // The default item is only a filler here, as writeDrawView takes just the view part of the
    // block. With no mesh to draw nothing is written, and bindDrawView ignores a slice whose set
    // is null.
    if (!geometry.items.empty() || geometry.pencilPlaced)
        view = writeDrawView(meshPushConstants(geometry.view, MeshDrawItem{}));
    bindDrawView(commandBuffer, view);
    for (const MeshDrawItem& item : geometry.items) {
        if (!item.fillEnabled || item.mesh->triangles.empty()) continue;
        drawItemFills(request, item, meshPushConstants(geometry.view, item), item.outlineMaterials);
    }
    drawList(SceneList::Strokes, canvasPipeline, canvasLayout, nullptr, false);
    // Filled on the reusing path only; drawSceneInto passes an empty range list and a null buffer.
    if (!strokes.empty() && strokeBuffer != VK_NULL_HANDLE) {
        // The kept strokes: the same vertices in the same order as the strokes list would hold.
        vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, canvasPipeline);
        vkCmdPushConstants(commandBuffer, canvasLayout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(canvasPush), canvasPush);
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(commandBuffer, 0, 1, &strokeBuffer, &offset);
        for (const StrokeDrawRange& range : strokes)
            vkCmdDraw(commandBuffer, range.vertexCount, 1, range.firstVertex, 0);
    }
    // The strokes may have been drawn with canvasLayout since the last bind, so the view block is
    // bound again for the edges.
    bindDrawView(commandBuffer, view);
    for (const MeshDrawItem& item : geometry.items)
        drawItemEdges(request, item, meshPushConstants(geometry.view, item));

    if (geometry.pencilPlaced) {
        // The pencil model stands in front of everything drawn so far.
        VkClearAttachment clear{};
        // Only depth is reset, to 1.0, the far end of the viewport's 0 to 1 range; the colours
        // drawn so far stay. Without this, older depth values could still hide parts of the
        // pencil.
        clear.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
        clear.clearValue.depthStencil = {1.0f, 0};
        const VkClearRect rect{scissor, 0, 1};
        vkCmdClearAttachments(commandBuffer, 1, &clear, 1, &rect);
        const MeshDrawItem& pencil = geometry.pencilItem;
        bindDrawView(commandBuffer, view);
        // The pencil gets fills only, without outline materials, and has no edge pass.
        if (!pencil.mesh->triangles.empty())
            drawItemFills(request, pencil, meshPushConstants(geometry.view, pencil), false);
    }

    drawList(SceneList::Hand, texturePipeline, textureLayout, handTexture, true);
    drawList(SceneList::Pencil, texturePipeline, textureLayout, pencilTexture, true);
    drawList(SceneList::Overlays, canvasPipeline, canvasLayout, nullptr, false);
}

// Draws the visible contour layers in the order of the evaluation, so a later layer lies over an
// earlier one. It relies on the viewport and scissor set by recordScenePasses and on images
// prepared before the draw; a layer without them is skipped.
void KavroRenderer::drawDepthContourLayers(VkCommandBuffer commandBuffer, const SceneGeometry& geometry,
                                           const SceneEvaluation& evaluation)
{
    if (depthContourPipeline == VK_NULL_HANDLE || depthContourLayout == VK_NULL_HANDLE) return;
    for (const RenderVisualLayerSnapshot& layer : evaluation.visualLayers) {
        if (!layer.visible || layer.type != VisualLayerType::DepthContour || !layer.hole.enabled) continue;
        const DepthLayerFrame* prepared = findDepthLayerFrame(depthLayerFrames, layer.id);
        if (prepared == nullptr || prepared->feedbackSet == VK_NULL_HANDLE || prepared->blurredSet == VK_NULL_HANDLE)
            continue;
        const DepthContourParams block = depthContourDrawBlock(layer, *prepared, geometry.view);
        const UniformSlice uniforms = drawUniforms.write(&block, sizeof(block));
        // The position in this array is the set number in the shader. Only the uniform set takes a
        // dynamic offset, hence the count of one below.
        const VkDescriptorSet sets[3] = {prepared->feedbackSet, prepared->blurredSet, uniforms.set};
        vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, depthContourPipeline);
        vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, depthContourLayout, 0, 3, sets, 1,
                                &uniforms.offset);
        // One triangle with no vertex buffer of its own: the vertex shader has to make its
        // positions from the vertex index.
        vkCmdDraw(commandBuffer, 3, 1, 0, 0);
    }
}

// An empty refusal means that the mesh was accepted, so callers can pass the upload's answer on
// without testing it.
void KavroRenderer::noteMeshNotDrawn(const Project& project, std::string_view assetId, const std::string& refusal)
{
    if (refusal.empty()) return;
    noteRendererProblem(problems, meshNotDrawnMessage(assetLabel(project, assetId), refusal));
}

// Uploads the mesh if needed, notes a refusal, then draws its batches. The view block must already
// be bound, because only the item's part of the block is pushed from here.
void KavroRenderer::drawItemFills(const SceneDrawRequest& request, const MeshDrawItem& item,
                                  const DrawPushConstants& block, bool outlineMaterials)
{
    if (fillPipeline == VK_NULL_HANDLE && modelFillPipeline == VK_NULL_HANDLE) return;
    const VkCommandBuffer commandBuffer = request.commandBuffer;
    const uint32_t frameSlot = request.frameSlot;
    const FillMeshBuffers& fill = uploadFillMesh(item.assetId, *item.mesh);
    noteMeshNotDrawn(request.project, item.assetId, fill.refusal);
    if (fill.vertexCount == 0 || fill.buffer.buffer == VK_NULL_HANDLE) return;
    // fillTextures is one member shared by all items, filled here and used up by the draw below
    // before the next item overwrites it.
    fillBatchTexturesInto(fillTextures, item.assetId, *item.mesh, fill, commandBuffer, frameSlot);
    // A null colour tells materialPushConstants that the item has no text fill colour of its own.
    const DrawPushConstants materialBlock =
        materialPushConstants(block, item.modelFillOpacity, item.hasTextFillColor ? &item.textFillColor : nullptr);
    drawFillBatches(commandBuffer, fill, *item.mesh, fillTextures, materialBlock, outlineMaterials);
}

std::vector<CachedTexture*> KavroRenderer::fillBatchTextures(std::string_view key, const PreviewMesh& mesh,
                                                             const FillMeshBuffers& fill, VkCommandBuffer commandBuffer,
                                                             uint32_t frameSlot)
{
    std::vector<CachedTexture*> textures;
    fillBatchTexturesInto(textures, key, mesh, fill, commandBuffer, frameSlot);
    return textures;
}

void KavroRenderer::fillBatchTexturesInto(std::vector<CachedTexture*>& textures, std::string_view key,
                                          const PreviewMesh& mesh, const FillMeshBuffers& fill,
                                          VkCommandBuffer commandBuffer, uint32_t frameSlot)
{
    // One entry per batch at the same index, null until a texture is found. drawFillBatches relies
    // on that match when it binds textures[draw.batch].
    textures.assign(fill.batches.size(), nullptr);
    for (size_t i = 0; i < fill.batches.size(); ++i)
        textures[i] =
            uploadMaterialTexture(key, mesh, static_cast<int>(fill.batches[i].materialIndex), commandBuffer, frameSlot);
}

// Turns the batches into a list of draws and records them in that order. Set 0 holds the view
// block bound earlier by the caller; a texture goes to set 1, so changing it leaves the view in
// place.
void KavroRenderer::drawFillBatches(VkCommandBuffer commandBuffer, const FillMeshBuffers& fill, const PreviewMesh& mesh,
                                    const std::vector<CachedTexture*>& textures, const DrawPushConstants& block,
                                    bool outlineMaterials)
{
    if (fill.vertexCount == 0 || fill.buffer.buffer == VK_NULL_HANDLE) return;
    // Sized by the batches, not by the textures: with 4 batches and 2 textures the last two stay
    // false and count as untextured.
    fillHasTexture.assign(fill.batches.size(), false);
    for (size_t i = 0; i < fill.batches.size() && i < textures.size(); ++i)
        fillHasTexture[i] = textures[i] != nullptr && textures[i]->descriptorSet != VK_NULL_HANDLE;
    planMaterialDrawsInto(materialDraws, fill.batches, mesh, fillHasTexture, modelFillPipeline != VK_NULL_HANDLE,
                          outlineMaterials);
    for (const MaterialDraw& draw : materialDraws) {
        const FillBatch& batch = fill.batches[draw.batch];
        VkPipelineLayout layout = VK_NULL_HANDLE;
        VkPipeline pipeline = VK_NULL_HANDLE;
        if (draw.textured) {
            // A textured draw is skipped when its layout is missing; it does not fall back to the
            // plain fill pipeline.
            if (modelFillLayout == VK_NULL_HANDLE) continue;
            layout = modelFillLayout;
            pipeline = batch.doubleSided ? modelFillPipeline : modelFillPipelineCulled;
        } else {
            if (fillPipeline == VK_NULL_HANDLE) continue;
            layout = fillLayout;
            pipeline = batch.doubleSided ? fillPipeline : fillPipelineCulled;
        }
        if (pipeline == VK_NULL_HANDLE || layout == VK_NULL_HANDLE) continue;
        vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        if (draw.textured)
            vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 1, 1,
                                    &textures[draw.batch]->descriptorSet, 0, nullptr);
        pushDrawBlock(commandBuffer, layout, block);
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(commandBuffer, 0, 1, &fill.buffer.buffer, &offset);
        vkCmdDraw(commandBuffer, static_cast<uint32_t>(batch.vertexCount), 1, static_cast<uint32_t>(batch.firstVertex),
                  0);
    }
}

// Notes a refused upload but does not return on it, since drawEdgeStream itself skips a stream
// without vertices or without a buffer.
void KavroRenderer::drawItemEdges(const SceneDrawRequest& request, const MeshDrawItem& item,
                                  const DrawPushConstants& block)
{
    if (item.mesh->edges.empty() || edgePipeline == VK_NULL_HANDLE) return;
    const EdgeMeshBuffers& edges = uploadEdgeMesh(item.assetId, *item.mesh);
    noteMeshNotDrawn(request.project, item.assetId, edges.refusal);
    drawEdgeStream(request.commandBuffer, edges, block);
}

void KavroRenderer::drawEdgeStream(VkCommandBuffer commandBuffer, const EdgeMeshBuffers& edges,
                                   const DrawPushConstants& block)
{
    if (edgePipeline == VK_NULL_HANDLE || edges.vertexCount == 0 || edges.buffer.buffer == VK_NULL_HANDLE) return;
    vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, edgePipeline);
    pushDrawBlock(commandBuffer, edgeLayout, block);
    const VkDeviceSize offset = 0;
    vkCmdBindVertexBuffers(commandBuffer, 0, 1, &edges.buffer.buffer, &offset);
    // The whole stream goes out in one draw from vertex 0; edges have no batches or materials.
    vkCmdDraw(commandBuffer, static_cast<uint32_t>(edges.vertexCount), 1, 0, 0);
}

// Pushes only the part of the block that differs between items. The view part travels through
// writeDrawView and bindDrawView, so a mesh draw needs both.
void KavroRenderer::pushDrawBlock(VkCommandBuffer commandBuffer, VkPipelineLayout layout,
                                  const DrawPushConstants& block)
{
    vkCmdPushConstants(commandBuffer, layout, kVertexAndFragment, 0, kDrawItemBytes, drawItemBytes(block));
}

// The slice returned carries the descriptor set and the offset of this block within it, and
// bindDrawView needs the two together.
UniformSlice KavroRenderer::writeDrawView(const DrawPushConstants& block)
{
    return drawUniforms.write(drawViewBytes(block), kDrawViewBytes);
}

void KavroRenderer::bindDrawView(VkCommandBuffer commandBuffer, const UniformSlice& view)
{
    // Any mesh layout that exists will do, provided all of them are compatible for set 0: then the
    // set stays bound whichever mesh pipeline follows. With no fill layouts, for instance, the
    // edge layout is used, and the pick layout comes last.
    VkPipelineLayout layout = fillLayout;
    if (layout == VK_NULL_HANDLE) layout = modelFillLayout;
    if (layout == VK_NULL_HANDLE) layout = edgeLayout;
    if (layout == VK_NULL_HANDLE) layout = pickLayout;
    if (layout == VK_NULL_HANDLE || view.set == VK_NULL_HANDLE) return;
    vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &view.set, 1, &view.offset);
}

} // namespace kavro_engine
