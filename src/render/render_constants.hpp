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
inline constexpr uint32_t kEdgesPerFallbackCluster = 6;
inline constexpr uint32_t kEdgeVerticesPerEdge = 6;
inline constexpr uint32_t kFillVerticesPerTriangle = 3;
// What a refused vertex buffer is called in its message when its caller names nothing else.
inline constexpr std::string_view kVertexBufferWhat = "vertex buffer";

inline constexpr std::string_view kDepthContourVertexShader = "depth_contour.vert.spv";

// Push-constant block sizes in bytes. Every push stays within the 128 bytes that Vulkan guarantees
// on any device; the mesh pipelines push only the per-draw part of their block, kDrawItemBytes (the
// view part goes to a uniform block, see vertex_formats.hpp).
inline constexpr uint32_t kVulkanMinPushConstantBytes = 128;
inline constexpr uint32_t kSmallPushSize = 16;
static_assert(kSmallPushSize <= kVulkanMinPushConstantBytes);

// --- Scene geometry: view, camera, background, strokes, hand and pencil, overlays ---

// View: one world unit is this share of the viewport's shorter side at zoom 1.
inline constexpr float kPixelsPerUnitShare = 0.36f;
inline constexpr float kViewZoomMin = 1.0f;
inline constexpr float kViewZoomMax = 8.0f;
// Turn constants of the follow steps: the wrap test bound and the step of one turn, as the
// smoothing has always used them (slightly inside pi so that a half turn stays where it is).
inline constexpr float kFollowWrapLimit = 3.1415925f;
inline constexpr float kHalfTurn = 3.1415927f;

inline constexpr float kDrawFinishedProgress = 0.999f;

inline constexpr float kGizmoHandleLength = 96.0f;
inline constexpr float kGizmoRingRadius = 42.0f;
inline constexpr float kGizmoRingStep = 17.0f;

// --- Depth-contour post-process and its line geometry ---

// Descriptor sets and combined image samplers of one post-process descriptor pool; a full pool is
// joined by another of the same size.
inline constexpr uint32_t kDepthContourSetsPerPool = 256;

inline constexpr std::size_t kContourLineMaxVertices = 840000;

// --- Scene draw, preload, screenshots, thumbnails, picking, asset preview ---

inline constexpr float kMinimumItemScale = 0.001f;
inline constexpr float kSeedScale = 1.0f / 4294967296.0f; // 2^-32

// Preview picking: the copied window around a click and its texels of four u32.
inline constexpr uint32_t kPickWindowSize = 5;

} // namespace kavro_engine
