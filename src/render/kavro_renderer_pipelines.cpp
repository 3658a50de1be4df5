// KavroRenderer pipelines: the fixed state shared by every pipeline, the eight builders, the
// preview-pick render pass and the teardown.

#include "render/kavro_renderer.hpp"

#include "render/pipeline_builder.hpp"
#include "vulkan/depth_format.hpp"
#include "vulkan/sample_count.hpp"
#include "vulkan/vulkan_result.hpp"
#include "render/spirv_file.hpp"
#include "render/vertex_formats.hpp"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_engine {
namespace {

// Creates the Vulkan pipelines and their layouts, and destroys them again. Each builder loads a
// shader pair, creates or reuses a pipeline layout, fills a PipelineDescription and stores the
// handles in the renderer. The shader modules are released when the builder returns. The device,
// the main render pass, the draw uniforms and the texture cache's set layout must exist before the
// builders that use them. destroyPipelines resets every handle to null, which the builders with a
// shared layout rely on when they run again.
constexpr std::string_view kNoPickDepthFormatMessage = "No supported Vulkan depth format for preview picking";
// SPIR-V files of the pipelines, in the renderer's shader folder.
constexpr std::string_view kCanvasVertexShader = "kavro.vert.spv";
constexpr std::string_view kCanvasFragmentShader = "kavro.frag.spv";
// Shared by the fill, model fill and pick pipelines, which therefore all read fillInput. A change
// to its inputs affects all three.
constexpr std::string_view kFillVertexShader = "kavro_fill.vert.spv";
constexpr std::string_view kFillFragmentShader = "kavro_fill.frag.spv";
constexpr std::string_view kModelFillFragmentShader = "kavro_model_fill.frag.spv";
constexpr std::string_view kEdgeVertexShader = "kavro_edge.vert.spv";
constexpr std::string_view kEdgeFragmentShader = "kavro_edge.frag.spv";
constexpr std::string_view kGizmoVertexShader = "kavro_gizmo.vert.spv";
constexpr std::string_view kGizmoFragmentShader = "kavro_gizmo.frag.spv";
constexpr std::string_view kTextureVertexShader = "kavro_texture.vert.spv";
constexpr std::string_view kTextureFragmentShader = "kavro_texture.frag.spv";
constexpr std::string_view kDepthContourFragmentShader = "depth_contour.frag.spv";
constexpr std::string_view kPickFragmentShader = "kavro_pick.frag.spv";
// Bytes of push constants for the canvas vertex stage. Vulkan requires a multiple of 4, and the
// block declared in the shader has to fit in it.
constexpr uint32_t kCanvasPushSize = 8;

// Both stages of one pipeline; the modules live only while the pipeline is created.
struct ShaderPair {
    VkDevice device = VK_NULL_HANDLE;
    VkShaderModule vertex = VK_NULL_HANDLE;
    VkShaderModule fragment = VK_NULL_HANDLE;

    // Both modules start as null, so a pair that is only partly filled can still be destroyed.
    explicit ShaderPair(VkDevice owner) : device(owner) {}
    // Takes the modules and leaves null behind, so the source's destructor does not destroy what
    // the new pair now owns.
    ShaderPair(ShaderPair&& other) noexcept
        : device(other.device), vertex(std::exchange(other.vertex, VK_NULL_HANDLE)),
          fragment(std::exchange(other.fragment, VK_NULL_HANDLE))
    {
    }
    // A copy would make two owners destroy the same modules. Assignment is ruled out as well,
    // since it would have to release the modules already held.
    ShaderPair(const ShaderPair&) = delete;
    ShaderPair& operator=(const ShaderPair&) = delete;
    ShaderPair& operator=(ShaderPair&&) = delete;
    ~ShaderPair()
    {
        // Vulkan allows a module to be destroyed once the pipelines made from it exist, so the
        // pair can go at the end of a builder.
        if (vertex != VK_NULL_HANDLE) vkDestroyShaderModule(device, vertex, nullptr);
        if (fragment != VK_NULL_HANDLE) vkDestroyShaderModule(device, fragment, nullptr);
    }
};

// The offsets follow CanvasVertex: two floats at 0, four at 8, two at 24 and one at 32. They are
// written as numbers, so a change to the struct has to be repeated here. The function-local static
// keeps the layout alive for the pointer stored in PipelineDescription.
const VertexInputLayout& canvasInput()
{
    static const VertexInputLayout input{
        sizeof(CanvasVertex),
        {vertexAttribute(0, VK_FORMAT_R32G32_SFLOAT, 0), vertexAttribute(1, VK_FORMAT_R32G32B32A32_SFLOAT, 8),
         vertexAttribute(2, VK_FORMAT_R32G32_SFLOAT, 24), vertexAttribute(3, VK_FORMAT_R32_SFLOAT, 32)}};
    return input;
}

// Reads the same vertices as canvasInput but leaves out the float at offset 32. The stride is
// still the full CanvasVertex, so one vertex buffer format serves both pipelines.
const VertexInputLayout& texturedInput()
{
    static const VertexInputLayout input{sizeof(CanvasVertex),
                                         {vertexAttribute(0, VK_FORMAT_R32G32_SFLOAT, 0),
                                          vertexAttribute(1, VK_FORMAT_R32G32B32A32_SFLOAT, 8),
                                          vertexAttribute(2, VK_FORMAT_R32G32_SFLOAT, 24)}};
    return input;
}

// Each offset is the previous one plus the attribute's size: 12 bytes for three floats gives 12,
// then 16 gives 28, 16 gives 44 and 8 gives 52. The last attribute is an unsigned integer, so the
// shader input must be an integer type too.
const VertexInputLayout& fillInput()
{
    static const VertexInputLayout input{
        sizeof(FillVertex),
        {vertexAttribute(0, VK_FORMAT_R32G32B32_SFLOAT, 0), vertexAttribute(1, VK_FORMAT_R32G32B32A32_SFLOAT, 12),
         vertexAttribute(2, VK_FORMAT_R32G32B32A32_SFLOAT, 28), vertexAttribute(3, VK_FORMAT_R32G32_SFLOAT, 44),
         vertexAttribute(4, VK_FORMAT_R32_UINT, 52)}};
    return input;
}

// Two three-float attributes surround the four-float one, at 0, 12 and 28, followed by single
// floats at 40 and 44.
const VertexInputLayout& edgeInput()
{
    static const VertexInputLayout input{
        sizeof(EdgeVertex),
        {vertexAttribute(0, VK_FORMAT_R32G32B32_SFLOAT, 0), vertexAttribute(1, VK_FORMAT_R32G32B32A32_SFLOAT, 12),
         vertexAttribute(2, VK_FORMAT_R32G32B32_SFLOAT, 28), vertexAttribute(3, VK_FORMAT_R32_SFLOAT, 40),
         vertexAttribute(4, VK_FORMAT_R32_SFLOAT, 44)}};
    return input;
}

// Positions have two components here, unlike the three of the fill and edge vertices; the four
// floats follow at 8.
const VertexInputLayout& gizmoInput()
{
    static const VertexInputLayout input{
        sizeof(GizmoVertex),
        {vertexAttribute(0, VK_FORMAT_R32G32_SFLOAT, 0), vertexAttribute(1, VK_FORMAT_R32G32B32A32_SFLOAT, 8)}};
    return input;
}

// Destroys a handle if there is one and resets it to null, which makes a second teardown harmless
// and lets a builder see that a layout is gone.
template <typename Handle, typename Destroy> void destroyHandle(VkDevice device, Handle& handle, Destroy destroy)
{
    if (handle != VK_NULL_HANDLE) destroy(device, handle, nullptr);
    handle = VK_NULL_HANDLE;
}

// Stages that see the push range of the mesh layouts. Vulkan wants the push command to name these
// same stages, and layouts with different ranges would not be compatible with each other.
constexpr VkShaderStageFlags kVertexAndFragment = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

// The mesh layouts (fill, model fill, edge, pick) share set 0 (the draw view) and their push range,
// so the view bound once stays valid across their pipelines; model fill adds its texture as set 1.

// Loads both files first, so a missing or malformed file fails before any module exists.
ShaderPair loadShaderPair(KavroRenderer& renderer, std::string_view vertexFile, std::string_view fragmentFile)
{
    const std::vector<uint32_t> vertexCode = loadSpirv(renderer.shaderDirectory / vertexFile);
    const std::vector<uint32_t> fragmentCode = loadSpirv(renderer.shaderDirectory / fragmentFile);
    // The pair exists before its modules, so if creating the fragment module throws, the vertex
    // module is still destroyed.
    ShaderPair pair(renderer.device);
    pair.vertex = renderer.createShaderModule(vertexCode);
    pair.fragment = renderer.createShaderModule(fragmentCode);
    return pair;
}

} // namespace

void KavroRenderer::createCanvasPipeline()
{
    const ShaderPair shaders = loadShaderPair(*this, kCanvasVertexShader, kCanvasFragmentShader);
    // Stored in the member before the pipeline is created, so destroyPipelines can still release
    // it if the next step throws. Here, as in the edge, gizmo, texture, contour and pick builders,
    // the handles are overwritten without a check; call destroyPipelines before building again.
    canvasLayout =
        createPipelineLayout(device, {}, VK_SHADER_STAGE_VERTEX_BIT, kCanvasPushSize, "vkCreatePipelineLayout");
    PipelineDescription d;
    d.input = &canvasInput();
    d.renderPass = renderPass;
    d.samples = sampleCountBit(sampleCount);
    d.layout = canvasLayout;
    canvasPipeline = createGraphicsPipeline(device, shaders.vertex, shaders.fragment, d, "vkCreateGraphicsPipelines");
}

// Builds one variant per call and writes it to the given reference, replacing the handle without
// destroying it. The variants differ in depth testing and culling and share one layout.
void KavroRenderer::createFillPipeline(bool depthTest, bool doubleSided, VkPipeline& pipeline)
{
    const ShaderPair shaders = loadShaderPair(*this, kFillVertexShader, kFillFragmentShader);
    // Created by the first call only. A second creation would overwrite the handle and leak the
    // first layout.
    if (fillLayout == VK_NULL_HANDLE)
        fillLayout = createPipelineLayout(device, {drawUniforms.setLayout()}, kVertexAndFragment, kDrawItemBytes,
                                          "vkCreatePipelineLayout fill");
    PipelineDescription d;
    d.input = &fillInput();
    // Double-sided surfaces keep their back faces. For single-sided ones the clockwise front face
    // set below decides which triangles are dropped.
    d.cullMode = doubleSided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    d.frontFace = VK_FRONT_FACE_CLOCKWISE;
    d.depthTest = depthTest;
    d.renderPass = renderPass;
    d.samples = sampleCountBit(sampleCount);
    d.layout = fillLayout;
    pipeline = createGraphicsPipeline(device, shaders.vertex, shaders.fragment, d, "vkCreateGraphicsPipelines fill");
}

// Differs from createFillPipeline in its fragment shader and in the texture set it adds to the
// layout. The vertex input and the winding have to stay the same, as both use the fill vertex
// shader.
void KavroRenderer::createModelFillPipeline(bool depthTest, bool doubleSided, VkPipeline& pipeline)
{
    const ShaderPair shaders = loadShaderPair(*this, kFillVertexShader, kModelFillFragmentShader);
    // The order of the list gives the set numbers: the draw uniforms are set 0 and the material
    // texture is set 1, which the shader's bindings must match.
    if (modelFillLayout == VK_NULL_HANDLE)
        modelFillLayout = createPipelineLayout(device, {drawUniforms.setLayout(), textureCache.descriptorSetLayout},
                                               kVertexAndFragment, kDrawItemBytes, "vkCreatePipelineLayout model fill");
    PipelineDescription d;
    d.input = &fillInput();
    d.cullMode = doubleSided ? VK_CULL_MODE_NONE : VK_CULL_MODE_BACK_BIT;
    d.frontFace = VK_FRONT_FACE_CLOCKWISE;
    d.depthTest = depthTest;
    d.renderPass = renderPass;
    d.samples = sampleCountBit(sampleCount);
    d.layout = modelFillLayout;
    pipeline =
        createGraphicsPipeline(device, shaders.vertex, shaders.fragment, d, "vkCreateGraphicsPipelines model fill");
}

// Uses the same set 0 and push range as the fill pipelines, but has its own vertex format.
void KavroRenderer::createEdgePipeline()
{
    const ShaderPair shaders = loadShaderPair(*this, kEdgeVertexShader, kEdgeFragmentShader);
    edgeLayout = createPipelineLayout(device, {drawUniforms.setLayout()}, kVertexAndFragment, kDrawItemBytes,
                                      "vkCreatePipelineLayout edge");
    PipelineDescription d;
    d.input = &edgeInput();
    d.renderPass = renderPass;
    d.samples = sampleCountBit(sampleCount);
    d.layout = edgeLayout;
    edgePipeline =
        createGraphicsPipeline(device, shaders.vertex, shaders.fragment, d, "vkCreateGraphicsPipelines edge");
}

void KavroRenderer::createGizmoPipeline()
{
    const ShaderPair shaders = loadShaderPair(*this, kGizmoVertexShader, kGizmoFragmentShader);
    // No descriptor sets: the gizmo shaders get their data from vertices and push constants only.
    gizmoLayout =
        createPipelineLayout(device, {}, VK_SHADER_STAGE_VERTEX_BIT, kSmallPushSize, "vkCreatePipelineLayout gizmo");
    PipelineDescription d;
    d.input = &gizmoInput();
    // Every two vertices form one separate segment, so a corner shared by two segments has to be
    // in the vertex stream twice.
    d.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    d.renderPass = renderPass;
    d.samples = sampleCountBit(sampleCount);
    d.layout = gizmoLayout;
    gizmoPipeline =
        createGraphicsPipeline(device, shaders.vertex, shaders.fragment, d, "vkCreateGraphicsPipelines gizmo");
}

void KavroRenderer::createTexturePipeline()
{
    const ShaderPair shaders = loadShaderPair(*this, kTextureVertexShader, kTextureFragmentShader);
    // Set 0 is the texture here, not the draw view. This layout is not compatible with the mesh
    // layouts, so after binding a texture through it the view must be bound again before meshes
    // are drawn.
    textureLayout = createPipelineLayout(device, {textureCache.descriptorSetLayout}, VK_SHADER_STAGE_VERTEX_BIT,
                                         kSmallPushSize, "vkCreatePipelineLayout texture");
    PipelineDescription d;
    d.input = &texturedInput();
    d.renderPass = renderPass;
    d.samples = sampleCountBit(sampleCount);
    d.layout = textureLayout;
    texturePipeline =
        createGraphicsPipeline(device, shaders.vertex, shaders.fragment, d, "vkCreateGraphicsPipelines texture");
}

// Samples two texture sets and reads its parameters from the draw uniforms at set 2, not at set 0
// as the mesh pipelines do. It names no vertex input, so the description keeps its default there.
void KavroRenderer::createDepthContourPipeline()
{
    const ShaderPair shaders = loadShaderPair(*this, kDepthContourVertexShader, kDepthContourFragmentShader);
    // The 160-byte block is a uniform block (set 2), not push constants.
    depthContourLayout = createPipelineLayout(
        device, {textureCache.descriptorSetLayout, textureCache.descriptorSetLayout, drawUniforms.setLayout()},
        VK_SHADER_STAGE_FRAGMENT_BIT, 0, "vkCreatePipelineLayout depth contour");
    PipelineDescription d;
    d.renderPass = renderPass;
    d.samples = sampleCountBit(sampleCount);
    d.layout = depthContourLayout;
    depthContourPipeline =
        createGraphicsPipeline(device, shaders.vertex, shaders.fragment, d, "vkCreateGraphicsPipelines depth contour");
}

// Creates a render pass of its own, because picking draws into an integer target and not into the
// main render pass, and then two pipelines for it that differ in culling.
void KavroRenderer::createPreviewPickPipeline()
{
    // Kept in a member because the depth image attached to this pass must have the same format.
    pickDepthFormat = findDepthFormat(physicalDevice);
    // Thrown before any Vulkan object of this builder exists.
    if (pickDepthFormat == VK_FORMAT_UNDEFINED) throw std::runtime_error(std::string(kNoPickDepthFormatMessage));

    VkAttachmentDescription attachments[2]{};
    // Four unsigned 32-bit integers per pixel, written as exact values.
    attachments[0].format = VK_FORMAT_R32G32B32A32_UINT;
    // One sample, since a multisampled image cannot be copied directly to a buffer. The pick
    // pipelines must use the same sample count.
    attachments[0].samples = VK_SAMPLE_COUNT_1_BIT;
    attachments[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachments[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // The pass itself leaves the image ready to be copied from, so no separate layout transition
    // is needed before the copy.
    attachments[0].finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    attachments[1].format = pickDepthFormat;
    attachments[1].samples = VK_SAMPLE_COUNT_1_BIT;
    attachments[1].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    // Depth only sorts surfaces within this pass, so its contents may be dropped afterwards.
    attachments[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachments[1].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachments[1].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachments[1].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    attachments[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    // The first number is the index into attachments, and the colour reference's place in
    // pColorAttachments is the fragment shader's output location 0.
    VkAttachmentReference colorRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkAttachmentReference depthRef{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colorRef;
    subpass.pDepthStencilAttachment = &depthRef;
    VkSubpassDependency dependencies[2]{};
    dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
    dependencies[0].dstSubpass = 0;
    // Waits for no earlier work; it only makes the layout transitions finish before the colour and
    // depth writes. Earlier use of the same images has to be synchronised elsewhere.
    dependencies[0].srcStageMask = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
    dependencies[0].dstStageMask =
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT;
    dependencies[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    dependencies[1].srcSubpass = 0;
    dependencies[1].dstSubpass = VK_SUBPASS_EXTERNAL;
    // Makes the colour writes finish and become visible before a transfer reads them. Without it,
    // a copy recorded after the pass could read pixels that are not written yet.
    dependencies[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependencies[1].dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
    dependencies[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependencies[1].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    VkRenderPassCreateInfo passInfo{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    passInfo.attachmentCount = 2;
    passInfo.pAttachments = attachments;
    passInfo.subpassCount = 1;
    passInfo.pSubpasses = &subpass;
    passInfo.dependencyCount = 2;
    passInfo.pDependencies = dependencies;
    // Must succeed before the pipelines below, which are created against this render pass.
    checkRendererResult(vkCreateRenderPass(device, &passInfo, nullptr, &pickRenderPass),
                        "vkCreateRenderPass preview pick");

    const ShaderPair shaders = loadShaderPair(*this, kFillVertexShader, kPickFragmentShader);
    // Set 0 and the push range match the other mesh layouts, so picking can use the same per-draw
    // data as the fill.
    pickLayout = createPipelineLayout(device, {drawUniforms.setLayout()}, kVertexAndFragment, kDrawItemBytes,
                                      "vkCreatePipelineLayout preview pick");
    PipelineDescription d;
    d.input = &fillInput();
    // Same winding as the fill pipelines, so the culled pick variant drops the same faces as the
    // culled fill and hidden back faces cannot be picked.
    d.frontFace = VK_FRONT_FACE_CLOCKWISE;
    d.depthTest = true;
    d.blend = PipelineBlend::None; // the target holds unsigned integers
    d.renderPass = pickRenderPass;
    d.layout = pickLayout;
    pickPipeline =
        createGraphicsPipeline(device, shaders.vertex, shaders.fragment, d, "vkCreateGraphicsPipelines preview pick");
    // Only the cull mode changes for the second pipeline; every other setting carries over from
    // the description above.
    d.cullMode = VK_CULL_MODE_BACK_BIT;
    pickPipelineCulled =
        createGraphicsPipeline(device, shaders.vertex, shaders.fragment, d, "vkCreateGraphicsPipelines preview pick");
}

// Releases everything the builders made, and can run after a partial build because null handles
// are skipped. The GPU must have finished using the pipelines. The main render pass and the
// descriptor set layouts were not created here and are left alone.
void KavroRenderer::destroyPipelines()
{
    // Without a device nothing can have been created, and the destroy calls need a valid one.
    if (device == VK_NULL_HANDLE) return;
    destroyHandle(device, pickPipeline, vkDestroyPipeline);
    destroyHandle(device, pickPipelineCulled, vkDestroyPipeline);
    destroyHandle(device, pickLayout, vkDestroyPipelineLayout);
    // Goes after both pick pipelines, which were created against it.
    destroyHandle(device, pickRenderPass, vkDestroyRenderPass);
    destroyHandle(device, texturePipeline, vkDestroyPipeline);
    destroyHandle(device, textureLayout, vkDestroyPipelineLayout);
    destroyHandle(device, depthContourPipeline, vkDestroyPipeline);
    destroyHandle(device, depthContourLayout, vkDestroyPipelineLayout);
    destroyHandle(device, fillPipeline, vkDestroyPipeline);
    destroyHandle(device, fillPipelineCulled, vkDestroyPipeline);
    destroyHandle(device, fillLayout, vkDestroyPipelineLayout);
    destroyHandle(device, modelFillPipeline, vkDestroyPipeline);
    destroyHandle(device, modelFillPipelineCulled, vkDestroyPipeline);
    destroyHandle(device, modelFillLayout, vkDestroyPipelineLayout);
    destroyHandle(device, edgePipeline, vkDestroyPipeline);
    destroyHandle(device, edgeLayout, vkDestroyPipelineLayout);
    destroyHandle(device, gizmoPipeline, vkDestroyPipeline);
    destroyHandle(device, gizmoLayout, vkDestroyPipelineLayout);
    destroyHandle(device, canvasPipeline, vkDestroyPipeline);
    destroyHandle(device, canvasLayout, vkDestroyPipelineLayout);
    // Back to the value that means no format, as the render pass it described is gone.
    pickDepthFormat = VK_FORMAT_UNDEFINED;
}

} // namespace kavro_engine
