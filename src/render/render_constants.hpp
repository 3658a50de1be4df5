#pragma once

// Fixed texts and numbers of the renderer. Each section belongs to one concept family; add new
// values to the section of their family.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Renderer core: lifecycle, buffers, pipelines, vertex formats, textures ---

// Frame slots the renderer keeps retired resources for when the window does not say otherwise.
inline constexpr uint32_t kDefaultFrameSlotCount = 3;
// Marks a triangle side that is no edge, and a triangle without a valid material.
inline constexpr uint32_t kNoMeshEdge = 0xFFFFFFFFu;
inline constexpr uint32_t kNoFillMaterial = 0xFFFFFFFFu;
// Fill colour of triangles without a valid material (r, g, b, a), and the alpha factor of every fill.
inline constexpr float kDefaultFillColor[4] = {0.42f, 0.38f, 0.32f, 0.42f};
inline constexpr float kFillAlphaFactor = 0.78f;
// Edge vertices of an edge whose vertex index is out of range sit past the end of the drawing.
inline constexpr float kInvalidEdgePlacement = 2.0f;
inline constexpr float kMinEdgeLength = 0.0001f;
inline constexpr uint32_t kEdgesPerFallbackCluster = 6;
inline constexpr uint32_t kEdgeVerticesPerEdge = 6;
inline constexpr uint32_t kFillVerticesPerTriangle = 3;
// previewDepthScale: the deepest rotated point lands at this depth, within these bounds.
inline constexpr float kPreviewDepthTarget = 0.45f;
inline constexpr float kPreviewDepthMinScale = 0.0001f;
inline constexpr float kPreviewDepthMaxScale = 0.99f;
inline constexpr std::string_view kOutlineMaterialWord = "outline";

// Vulkan API version the allocator is created for.
inline constexpr uint32_t kRendererVulkanApiVersion = (1u << 22u) | (1u << 12u); // 1.1
// Texture descriptor sets per pool; a full pool is followed by another of the same size.
inline constexpr uint32_t kTextureDescriptorPoolSize = 8192;
inline constexpr size_t kTextureKeyReserve = 32;
inline constexpr std::string_view kAlphaTextureKeyJoin = "::alpha::";

// Error texts.
inline constexpr std::string_view kShaderNotFoundPrefix = "KavroRenderer shader not found: ";
inline constexpr std::string_view kShaderInvalidSizePrefix = "KavroRenderer shader has invalid SPIR-V size: ";
inline constexpr std::string_view kShaderUnreadablePrefix = "KavroRenderer shader cannot be read: ";
inline constexpr std::string_view kVulkanCallFailedSuffix = " failed";
inline constexpr std::string_view kNoPickDepthFormatMessage = "No supported Vulkan depth format for preview picking";

// SPIR-V files of the pipelines, in the renderer's shader folder.
inline constexpr std::string_view kCanvasVertexShader = "kavro.vert.spv";
inline constexpr std::string_view kCanvasFragmentShader = "kavro.frag.spv";
inline constexpr std::string_view kFillVertexShader = "kavro_fill.vert.spv";
inline constexpr std::string_view kFillFragmentShader = "kavro_fill.frag.spv";
inline constexpr std::string_view kModelFillFragmentShader = "kavro_model_fill.frag.spv";
inline constexpr std::string_view kEdgeVertexShader = "kavro_edge.vert.spv";
inline constexpr std::string_view kEdgeFragmentShader = "kavro_edge.frag.spv";
inline constexpr std::string_view kGizmoVertexShader = "kavro_gizmo.vert.spv";
inline constexpr std::string_view kGizmoFragmentShader = "kavro_gizmo.frag.spv";
inline constexpr std::string_view kTextureVertexShader = "kavro_texture.vert.spv";
inline constexpr std::string_view kTextureFragmentShader = "kavro_texture.frag.spv";
inline constexpr std::string_view kDepthContourVertexShader = "depth_contour.vert.spv";
inline constexpr std::string_view kDepthContourFragmentShader = "depth_contour.frag.spv";
inline constexpr std::string_view kPickFragmentShader = "kavro_pick.frag.spv";

// Push-constant block sizes in bytes.
inline constexpr uint32_t kCanvasPushSize = 8;
inline constexpr uint32_t kSmallPushSize = 16;
inline constexpr uint32_t kDrawPushSize = 160;

// --- Scene geometry: view, camera, background, strokes, hand and pencil, overlays ---

// --- Depth-contour post-process and its line geometry ---

// Post-process targets: half-float, at most this many pixels on the longer side.
inline constexpr double kDepthContourMaxTargetSide = 1280.0;
inline constexpr uint32_t kDepthContourImagesPerLayer = 4;
// Descriptor sets and combined image samplers of one post-process descriptor pool; a full pool is
// joined by another of the same size.
inline constexpr uint32_t kDepthContourSetsPerPool = 256;
inline constexpr uint32_t kDepthContourParamsBytes = 160;
inline constexpr uint32_t kDepthContourBlurPushBytes = 16;
inline constexpr uint32_t kDepthContourFeedbackOffset = 144;
// Feedback pass clear colour (a dark blue-black) and the blur passes' parameters.
inline constexpr float kDepthContourFeedbackClear[4] = {0.004f, 0.006f, 0.016f, 1.0f};
inline constexpr float kDepthContourHorizontalBlurParameter = 0.2f;
inline constexpr float kDepthContourVerticalBlurParameter = 0.0f;
// Continuity of the feedback: how far back or forward in media time a step may go and still feed
// the previous image into the next one.
inline constexpr double kDepthContourBackwardTolerance = 0.000001;
inline constexpr double kDepthContourSameTimeTolerance = 0.0000001;
inline constexpr double kDepthContourContinuousFrames = 2.5;
inline constexpr double kDepthContourMinContinuousStep = 0.125;

// The full-screen vertex shader is the renderer's kDepthContourVertexShader.
inline constexpr std::string_view kDepthContourFeedbackShader = "depth_contour_feedback.frag.spv";
inline constexpr std::string_view kDepthContourBlurShader = "depth_contour_blur.frag.spv";
inline constexpr std::string_view kDepthContourLinesVertexShader = "depth_contour_lines.vert.spv";
inline constexpr std::string_view kDepthContourLinesFragmentShader = "depth_contour_lines.frag.spv";
inline constexpr std::string_view kDepthContourShaderOpenPrefix = "Cannot open shader: ";
inline constexpr std::string_view kDepthContourShaderSizePrefix = "Invalid SPIR-V shader size: ";
inline constexpr std::string_view kDepthContourShaderReadPrefix = "Cannot read shader: ";

// Line geometry: stored contours are visited with a stride that keeps the seven passes near this
// many quads; one layer appends at most kContourLineMaxVertices per call.
inline constexpr uint64_t kContourLineQuadBudget = 140000;
inline constexpr std::size_t kContourLineMaxVertices = 840000;
inline constexpr int kContourIsolineLevels = 8;
inline constexpr int kContourFibreMaxCount = 760;
inline constexpr int kContourFibreMaxPoints = 18;
inline constexpr int kContourFibreMinPoints = 4;

// --- Scene draw, preload, screenshots, thumbnails, picking, asset preview ---

} // namespace kavro_engine
