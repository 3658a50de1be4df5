#pragma once

// The vertex layouts and the push-constant block shared by the renderer's CPU side and its
// shaders. Every field is a tightly packed little-endian 32-bit value; the static_asserts pin the
// byte offsets the pipelines declare as vertex attributes.

#include "document/value_types.hpp"
#include "render/render_constants.hpp"

#include <cstddef>
#include <cstdint>

namespace kavro_engine {

// Screen-space vertex of the canvas (paper, strokes, overlays) and texture pipelines.
struct CanvasVertex {
    float x = 0.0f; // pixels of the target
    float y = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    float extra = 0.0f; // meaning chosen by the writer (stroke shading, paper grain, ...)
};

// One corner of a filled triangle; every corner carries its triangle's own attributes.
struct FillVertex {
    float position[3] = {0.0f, 0.0f, 0.0f};       // mesh space
    float edges[4] = {-1.0f, -1.0f, -1.0f, 0.0f}; // the triangle's three edge indices (-1 none), cluster id
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};    // r, g, b, alpha x 0.78
    float uv[2] = {0.0f, 0.0f};
    uint32_t triangleIndex = 0;
};

// One corner of an edge quad; the vertex shader expands the quad around the edge midpoint.
struct EdgeVertex {
    float midpoint[3] = {0.0f, 0.0f, 0.0f};
    float direction[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // unit direction x, y, z, half length
    float along = 0.0f;                            // 0 at the first end, 1 at the second
    float start = 0.0f;                            // the edge's start fraction in drawing order
    float side = 0.0f;                             // +1 or -1 across the stroke
    float cluster = 0.0f;
    float reveal = 0.0f; // drawing progress at which the edge is complete
};

// Line-list vertex of the editor gizmos, in target pixels.
struct GizmoVertex {
    float x = 0.0f;
    float y = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// The 160-byte block of the fill, model-fill, edge and pick pipelines: how one mesh is placed,
// revealed and stroked. It reaches the GPU in two parts, since a device need offer no more than
// 128 push-constant bytes: the view part (viewportWidth to panY, 48 bytes, the same for every draw
// of one view) as a uniform block bound once per view as set 0, and the draw part (positionX to
// depthScale, 112 bytes) pushed at offset 0 to the vertex and fragment stages with every draw.
struct DrawPushConstants {
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    float pixelsPerUnit = 0.0f;
    float viewZoom = 1.0f;
    float cameraX = 0.0f;
    float cameraY = 0.0f;
    float cameraAngle = 0.0f;
    float cameraZoom = 1.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float positionX = 0.0f;
    float positionY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotationQz = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float alpha = 1.0f; // material fill passes: the material opacity
    float drawProgress = 1.0f;
    float edgeCount = 0.0f;
    float strokeWidth = 0.0f; // material fill passes: packRgb8 of the fill colour
    float jitter = 0.0f;      // material fill passes: 1 when strokeWidth carries a colour
    float scatterAmount = 0.0f;
    float scatterProgress = 0.0f;
    float flyAwayAmount = 0.0f;
    float flyAwayProgress = 0.0f;
    float flyAwayCluster = -1.0f;
    float flyAwayDirection = 0.0f;
    float seed = 0.0f;
    float ySign = 1.0f;
    float scaleZ = 1.0f;
    float rotationQx = 0.0f;
    float rotationQy = 0.0f;
    float shading = 0.0f;
    float packedPositionZ = 0.0f;
    float packedFillProgress = 0.0f;
    float depthOffset = 0.0f;
    float depthScale = 0.0f;
};

static_assert(sizeof(CanvasVertex) == 36);
static_assert(offsetof(CanvasVertex, r) == 8 && offsetof(CanvasVertex, u) == 24 && offsetof(CanvasVertex, extra) == 32);
static_assert(sizeof(FillVertex) == 56);
static_assert(offsetof(FillVertex, edges) == 12 && offsetof(FillVertex, color) == 28);
static_assert(offsetof(FillVertex, uv) == 44 && offsetof(FillVertex, triangleIndex) == 52);
static_assert(sizeof(EdgeVertex) == 48);
static_assert(offsetof(EdgeVertex, direction) == 12 && offsetof(EdgeVertex, along) == 28);
static_assert(offsetof(EdgeVertex, cluster) == 40 && offsetof(EdgeVertex, reveal) == 44);
static_assert(sizeof(GizmoVertex) == 24 && offsetof(GizmoVertex, r) == 8);
static_assert(sizeof(DrawPushConstants) == 160);
static_assert(offsetof(DrawPushConstants, rotationQz) == 64 && offsetof(DrawPushConstants, seed) == 120);
static_assert(offsetof(DrawPushConstants, scaleZ) == 128 && offsetof(DrawPushConstants, depthScale) == 156);

// The two parts of a DrawPushConstants as the GPU receives them.
inline constexpr uint32_t kDrawViewBytes = 48;
inline constexpr uint32_t kDrawItemOffset = 48;
inline constexpr uint32_t kDrawItemBytes = 112;
static_assert(offsetof(DrawPushConstants, panY) + sizeof(float) == kDrawViewBytes);
static_assert(offsetof(DrawPushConstants, positionX) == kDrawItemOffset);
static_assert(kDrawItemOffset + kDrawItemBytes == sizeof(DrawPushConstants));
static_assert(kDrawItemBytes <= kVulkanMinPushConstantBytes);

// The bytes of the view part and of the draw part of a block.
inline const std::byte* drawViewBytes(const DrawPushConstants& block)
{
    return reinterpret_cast<const std::byte*>(&block);
}
inline const std::byte* drawItemBytes(const DrawPushConstants& block)
{
    return reinterpret_cast<const std::byte*>(&block) + kDrawItemOffset;
}

// B + A x 2^11 + (tag & 0xFF) x 2^22 as a float value (not a bit pattern), where A and B are the
// two fractions clamped to [0, 1] and scaled to 0..2047, rounded half away from zero.
float packFillProgress(float a, float b, uint32_t tag);

// R + G x 256 + B x 65536 as a float value, channels clamped to [0, 1] and scaled to 0..255.
float packRgb8(const Vec3& color);

} // namespace kavro_engine
