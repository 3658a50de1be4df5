#pragma once

// The multisampling choice: the project's MSAA setting against the sample counts a device offers
// for colour attachments. Pure; the window applies it to its device.

#include "document/project_records.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro_engine {

struct MsaaChoice {
    int samples = 1;
    std::string warning; // a warning for the log when the choice differs from the request, else empty
};

// 4x gives 4, 8x gives 8, 16x gives 16, anything else 1.
int msaaSampleCount(MsaaMode mode);

// "None" for 1, else "4x", "8x" or "16x".
std::string_view msaaSampleName(int samples);

// colorSampleCounts is the device's framebufferColorSampleCounts (bit N set: N samples offered).
// Takes the highest of 16, 8, 4 and 1 that is offered and not above the request.
MsaaChoice chooseMsaaSamples(MsaaMode requested, uint32_t colorSampleCounts);

} // namespace kavro_engine
