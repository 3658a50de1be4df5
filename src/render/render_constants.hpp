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

// --- Scene draw, preload, screenshots, thumbnails, picking, asset preview ---

// Preload dependency check: each message is followed by the asset id, name or path it names.
inline constexpr std::string_view kPreloadMissingFromProject = "Preload dependency is missing from project: ";
inline constexpr std::string_view kPreloadDisabled = "Preload dependency is disabled: ";
inline constexpr std::string_view kPreloadSourceMissing = "Preload source is missing: ";
// "Preload mesh decode failed for '<name>': <status text>"
inline constexpr std::string_view kPreloadDecodeFailedPrefix = "Preload mesh decode failed for '";
inline constexpr std::string_view kPreloadDecodeFailedSeparator = "': ";
inline constexpr std::string_view kPreloadNullMesh = "null mesh";

} // namespace kavro_engine
