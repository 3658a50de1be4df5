#pragma once

// The animated line work of a depth-contour layer: the stored contours of the current and previous
// depth frames in seven weighted passes, isolines traced through a time-varying warp of the depth
// field, and fibres flowing along it, all as thick screen-space quads. Pure and deterministic: the
// same input gives the same vertices, byte for byte.

#include "render/depth_contour_layer_input.hpp"

#include <cstdint>
#include <vector>

namespace kavro_engine {

// Vertex of the lines pipeline: position in 0..1 across the target (x along the depth field's
// columns, y along its rows) and a straight-alpha colour for additive blending.
struct ContourLineVertex {
    float x = 0.0f;
    float y = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

static_assert(sizeof(ContourLineVertex) == 24);

// Hash of a u32 into 0..1, the seed source of the fibres.
float hash01(uint32_t n);

// Bilinear depth of a frame's field at (u, v) in 0..1 (clamped), in 0..1. The frame must hold at
// least width x height samples and both sizes must be positive.
float sampleDepthBilinear(const DepthSequenceFrame& frame, float u, float v);

// Appends the layer's quads, six vertices each, for a target of targetWidth x targetHeight pixels;
// at most kContourLineMaxVertices per call. Nothing without a current frame or its stored segments.
void buildContourLines(const DepthContourLayerInput& input, uint32_t targetWidth, uint32_t targetHeight,
                       std::vector<ContourLineVertex>& vertices);

} // namespace kavro_engine
