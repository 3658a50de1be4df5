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

// Push-constant block sizes in bytes. Every push stays within the 128 bytes that Vulkan guarantees
// on any device; the mesh pipelines push only the per-draw part of their block (the view part goes
// to a uniform block, see vertex_formats.hpp).
inline constexpr uint32_t kVulkanMinPushConstantBytes = 128;
inline constexpr uint32_t kCanvasPushSize = 8;
inline constexpr uint32_t kSmallPushSize = 16;
inline constexpr uint32_t kDrawPushSize = 112; // kDrawItemBytes of vertex_formats.hpp
static_assert(kDrawPushSize <= kVulkanMinPushConstantBytes && kSmallPushSize <= kVulkanMinPushConstantBytes);

// Uniform blocks of the frame slots (the draw view and the 160-byte depth-contour blocks): the
// largest block, each slot buffer's first size, and descriptor sets per slot (one live, the rest
// for buffers a slot outgrew until the slot comes round again).
inline constexpr uint32_t kUniformBlockBytes = 160;
inline constexpr uint64_t kUniformRingInitialBytes = 16384;
inline constexpr uint32_t kUniformRingSetsPerSlot = 32;
inline constexpr std::string_view kUniformRingNotInitializedMessage = "Uniform ring is not initialized";
inline constexpr std::string_view kUniformRingBlockTooLargeMessage = "Uniform block exceeds the ring's block size";

// --- Scene geometry: view, camera, background, strokes, hand and pencil, overlays ---

// View: one world unit is this share of the viewport's shorter side at zoom 1.
inline constexpr float kPixelsPerUnitShare = 0.36f;
inline constexpr float kViewZoomMin = 1.0f;
inline constexpr float kViewZoomMax = 8.0f;
// Per-draw time step bounds (seconds) and the largest step that still smooths instead of jumping.
inline constexpr double kDrawStepMinSeconds = 1.0 / 240.0;
inline constexpr double kDrawStepMaxSeconds = 0.1;
inline constexpr double kCameraJumpSeconds = 0.5;
inline constexpr double kModelTipJumpSeconds = 0.25;
// Turn constants of the follow steps: the wrap test bound and the step of one turn, as the
// smoothing has always used them (slightly inside pi so that a half turn stays where it is).
inline constexpr float kFollowWrapLimit = 3.1415925f;
inline constexpr float kFollowTurn = 6.2831855f;
inline constexpr float kHalfTurn = 3.1415927f;
inline constexpr float kQuarterTurn = 1.5707964f;

// Hand-drawn strokes, outermost pass first.
inline constexpr int kStrokePassCount = 3;
inline constexpr float kStrokePassWidth[kStrokePassCount] = {1.65f, 1.18f, 0.78f};
inline constexpr float kStrokePassAlpha[kStrokePassCount] = {0.2f, 0.3f, 0.4f};
inline constexpr float kStrokePassWobble[kStrokePassCount] = {0.24f, 0.14f, 0.07f};
inline constexpr float kStrokeColorR = 0.2f;
inline constexpr float kStrokeColorG = 0.17f;
inline constexpr float kStrokeColorB = 0.14f;
inline constexpr float kStrokeExtra = 1.0f;
inline constexpr float kStrokeAlphaScale = 230.0f;
inline constexpr float kMinimumStrokeWidthPx = 0.75f;
inline constexpr float kDrawFinishedProgress = 0.999f;
// Cluster scatter: clusters whose hash lies below this never move.
inline constexpr float kScatterThreshold = 0.12f;
inline constexpr uint32_t kClusterSeedStride = 7919u;
inline constexpr uint32_t kSegmentSeedStride = 17u;

// Hand and pencil (world units unless named otherwise).
inline constexpr float kHandHeightShare = 0.68f;
inline constexpr float kHandTipShareX = 0.41f;
inline constexpr float kHandTipShareY = 0.24f;
inline constexpr float kPencilSpriteCenterShare = 0.1f;
inline constexpr float kPencilSpriteHeightShare = 0.2f;
inline constexpr float kPencilModelLengthShare = 0.28f;
inline constexpr float kHandLeanRate = 2.6f; // radians per second without a model
inline constexpr float kHandInstantFollowRate = 100.0f;
inline constexpr float kPencilModelStrokeWidth = 0.0018f;
inline constexpr float kPencilModelShading = 0.35f;

// Editor overlays, in pixels.
inline constexpr float kTipMarkerOutlineWidth = 5.0f;
inline constexpr float kTipMarkerCoreWidth = 2.5f;
inline constexpr float kTipMarkerCrossHalf = 11.0f;
inline constexpr float kTipMarkerArrowLength = 24.0f;
inline constexpr float kTipMarkerBarbLength = 7.0f;
inline constexpr float kTipMarkerBarbSpread = 0.65f;
inline constexpr float kGizmoOutlineWidth = 10.0f;
inline constexpr float kGizmoCoreWidth = 5.0f;
inline constexpr float kGizmoHandleLength = 96.0f;
inline constexpr float kGizmoFreeHandleOffset = 67.88225f;
inline constexpr float kGizmoHeadSize = 12.0f;
inline constexpr float kGizmoHoveredHeadSize = 14.0f;
inline constexpr float kGizmoHeadSpread = 0.55f;
inline constexpr float kGizmoRingRadius = 42.0f;
inline constexpr float kGizmoRingStep = 17.0f;
inline constexpr int kGizmoRingSegments = 48;
inline constexpr float kGizmoCenterCrossHalf = 6.0f;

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

// Scene draw: the sheet colour, the per-item defaults and the vertex list order of one draw.
inline constexpr float kSheetColor[4] = {0.929f, 0.91f, 0.855f, 1.0f};
inline constexpr float kMeshItemAlphaScale = 230.0f / 255.0f;
inline constexpr float kDefaultItemStrokeWidth = 0.004f;
inline constexpr float kDefaultFlyAwayDirection = 1.5707963f; // radians, 90 degrees
inline constexpr float kDefaultItemDepthScale = 0.5f;
inline constexpr float kMinimumItemScale = 0.001f;
inline constexpr float kPackedDepthRange = 64.0f;
inline constexpr float kPackedDepthSpan = 256.0f;
inline constexpr float kSeedScale = 1.0f / 4294967296.0f; // 2^-32
inline constexpr uint32_t kMinimumSlotBufferBytes = 36;
inline constexpr size_t kSceneVertexListCount = 6; // canvas, background, strokes, hand, pencil, overlays

// Preload and frame preparation: texture keys and error texts.
inline constexpr std::string_view kMaterialTextureKeyPrefix = "gltf-model:";
inline constexpr std::string_view kMaterialTextureKeyMaterial = ":material:";
inline constexpr std::string_view kMaterialTextureKeySuffix = ":srgb";
inline constexpr std::string_view kPresetThumbnailKeyPrefix = "preset-thumbnail:";
inline constexpr std::string_view kDepthTextureKeyPrefix = "__depth_sequence:";
inline constexpr std::string_view kDepthTextureKeyFrame = ":frame:";
inline constexpr std::string_view kDepthTextureKeyField = ":field";
inline constexpr std::string_view kDepthTextureKeyColor = ":color";
inline constexpr uint32_t kDepthTextureSlotCount = 3;
inline constexpr float kDepthCutoffKeyScale = 1000000.0f;
inline constexpr uint64_t kGoldenRatio64 = 0x9E3779B97F4A7C15ull;
// Preload dependency check: each message is followed by the asset id, name or path it names.
inline constexpr std::string_view kPreloadMissingFromProject = "Preload dependency is missing from project: ";
inline constexpr std::string_view kPreloadDisabled = "Preload dependency is disabled: ";
inline constexpr std::string_view kPreloadSourceMissing = "Preload source is missing: ";
// "Preload mesh decode failed for '<name>': <status text>"
inline constexpr std::string_view kPreloadDecodeFailedPrefix = "Preload mesh decode failed for '";
inline constexpr std::string_view kPreloadDecodeFailedSeparator = "': ";
inline constexpr std::string_view kPreloadNullMesh = "null mesh";
// The renderer's preload: messages of what cannot be uploaded.
inline constexpr std::string_view kPreloadRasterPrefix = "Cannot preload raster asset: ";
inline constexpr std::string_view kPreloadMeshPrefix = "Cannot preload mesh asset '";
inline constexpr std::string_view kPreloadMeshNull = "mesh cache returned null";
inline constexpr std::string_view kPreloadDepthInvalidPrefix = "Depth sequence preload dependency is invalid: ";

// Screenshots.
inline constexpr std::string_view kScreenshotNoRenderPassMessage =
    "Vulkan screenshot target has no compatible render pass";
inline constexpr std::string_view kScreenshotNoDepthFormatMessage =
    "No supported Vulkan depth format for screenshot target";

// Thumbnails: the fixed picture size, how close two poses must be to count as one request, and
// the stroke width and error texts of the thumbnail pass.
inline constexpr uint32_t kThumbnailWidth = 1024;
inline constexpr uint32_t kThumbnailHeight = 768;
inline constexpr float kThumbnailPoseTolerance = 0.0001f;
inline constexpr std::string_view kThumbnailNoRenderPassMessage =
    "Vulkan thumbnail target has no compatible render pass";
inline constexpr std::string_view kThumbnailNoDepthFormatMessage =
    "No supported Vulkan depth format for thumbnail target";

// Fitting a mesh into a preview: its bounds fill this box of a reference frame.
inline constexpr float kPreviewReferenceWidth = 256.0f;
inline constexpr float kPreviewReferenceHeight = 192.0f;
inline constexpr float kPreviewFitWidth = 232.0f;
inline constexpr float kPreviewFitHeight = 168.0f;
inline constexpr float kPreviewMinBounds = 0.0001f;
inline constexpr float kPreviewStrokeWidth = 0.0022f;
inline constexpr float kPreviewPackedPositionZ = 1.25f;
inline constexpr float kPreviewDepthScaleBias = 2.0f;
inline constexpr std::string_view kPreviewDefaultKey = "preview";

// Preview picking: the copied window around a click and its texels of four u32.
inline constexpr uint32_t kPickWindowSize = 5;
inline constexpr uint32_t kPickWindowReach = 2;
inline constexpr uint32_t kPickTexelBytes = 16;
inline constexpr float kPickMinWeightSum = 0.00001f;
inline constexpr std::string_view kPreviewPickDefaultKey = "preview-pick";
inline constexpr std::string_view kPickNotInitializedMessage = "Vulkan preview picking is not initialized";

// Asset preview gizmos, in pixels of the preview rectangle.
inline constexpr float kPreviewGizmoRadiusShare = 0.24f;
inline constexpr float kPreviewGizmoMinRadius = 28.0f;
inline constexpr float kPreviewGizmoMaxRadius = 72.0f;
inline constexpr float kPreviewRingScale[3] = {0.72f, 0.94f, 1.16f};
inline constexpr int kPreviewRingSegments = 48;
inline constexpr size_t kPreviewGizmoVertexReserve = 294;
inline constexpr size_t kPreviewMarkerVertexReserve = 120;
inline constexpr float kPreviewAxisMinLength = 0.001f;
inline constexpr float kMoveArrowLength = 44.0f;
inline constexpr float kMoveArrowHeadLength = 9.0f;
inline constexpr float kMoveArrowHeadHalfWidth = 4.5f;
inline constexpr float kMarkerCrossHalf = 4.0f;
inline constexpr int kMarkerCircleSegments = 16;
inline constexpr float kMarkerRadius = 6.0f;
inline constexpr float kSelectedMarkerRadius = 8.0f;
inline constexpr float kMarkerCrossOvershoot = 3.0f;
// Colours (r, g, b, a): the three axes, the highlight, the three markers and the selected marker.
inline constexpr float kPreviewAxisColors[3][4] = {
    {0.92f, 0.16f, 0.16f, 1.0f}, {0.16f, 0.88f, 0.32f, 1.0f}, {0.18f, 0.42f, 1.0f, 1.0f}};
inline constexpr float kPreviewHighlightColor[4] = {1.0f, 0.82f, 0.18f, 1.0f};
inline constexpr float kPreviewMarkerColors[3][4] = {
    {1.0f, 0.7f, 0.18f, 1.0f}, {0.28f, 0.74f, 1.0f, 1.0f}, {0.38f, 0.92f, 0.49f, 1.0f}};
inline constexpr float kPreviewSelectedMarkerColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

} // namespace kavro_engine
