// The multisampling choice and its warning.

#include "window/msaa_choice.hpp"

#include "window/window_constants.hpp"

namespace kavro_engine {

namespace {

constexpr std::string_view kMsaaUnavailableWarning = "Requested MSAA ";
constexpr std::string_view kMsaaUnavailableUsing = " is unavailable; using ";
// Sample counts tried from the highest down; 2 samples are never chosen.
constexpr int kMsaaCandidateSamples[] = {16, 8, 4, 1};

} // namespace

int msaaSampleCount(MsaaMode mode)
{
    switch (mode) {
    case MsaaMode::X4: return 4;
    case MsaaMode::X8: return 8;
    case MsaaMode::X16: return 16;
    default: return 1;
    }
}

std::string_view msaaSampleName(int samples)
{
    switch (samples) {
    case 4: return "4x";
    case 8: return "8x";
    case 16: return "16x";
    default: return "None";
    }
}

MsaaChoice chooseMsaaSamples(MsaaMode requested, uint32_t colorSampleCounts)
{
    MsaaChoice choice;
    const int want = msaaSampleCount(requested);
    if (want == 1) return choice;
    for (int candidate : kMsaaCandidateSamples) {
        if (candidate > want) continue;
        // Vulkan's sample-count bit for N samples has the value N.
        if ((colorSampleCounts & static_cast<uint32_t>(candidate)) == 0) continue;
        choice.samples = candidate;
        break;
    }
    if (choice.samples != want) {
        choice.warning = std::string(kMsaaUnavailableWarning) + std::string(msaaModeName(requested)) +
                         std::string(kMsaaUnavailableUsing) + std::string(msaaSampleName(choice.samples));
    }
    return choice;
}

} // namespace kavro_engine
