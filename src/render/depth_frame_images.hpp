#pragma once

// RGBA8 pixel blocks of a decoded depth-sequence frame, ready for the texture cache: the 16-bit
// depth field split over red and green, and the colour image with its border colour keyed out.

#include "assets/depth_sequence_runtime.hpp"

#include <cstdint>
#include <vector>

namespace kavro_engine {

// R = high byte, G = low byte of each depth sample, B = 0, A = 255; empty for an empty field.
std::vector<uint8_t> depthFrameFieldImage(const DepthSequenceFrame& frame);

// The colour image with alpha ramping up from the mean border colour; the cutoff raises the
// threshold above what the border statistics give. Empty when the frame has no colour.
std::vector<uint8_t> depthFrameColorImage(const DepthSequenceFrame& frame, float cutoff);

} // namespace kavro_engine
