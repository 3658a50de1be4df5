// The depth-format choice over what a device offers.

#include "vulkan/depth_format.hpp"

#include <gtest/gtest.h>

#include <map>

namespace kavro_engine {
namespace {

// Each case plays a device through a map from format to optimal-tiling features, so the choice is
// tested without a real Vulkan device.
TEST(DepthFormat, FirstCandidateWithOptimalDepthAttachmentWins)
{
    constexpr VkFormatFeatureFlags kDepth = VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
    constexpr VkFormatFeatureFlags kSampledOnly = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
    struct Case {
        const char* name;
        std::map<VkFormat, VkFormatFeatureFlags> offered;
        VkFormat chosen;
    };
    // The cases fix the preference order D32, D24S8, D16. A format that is offered but lacks the
    // depth-attachment bit is skipped, and VK_FORMAT_UNDEFINED comes back when no candidate
    // qualifies, even if a format outside the three would.
    const Case cases[] = {
        {"all three",
         {{VK_FORMAT_D32_SFLOAT, kDepth}, {VK_FORMAT_D24_UNORM_S8_UINT, kDepth}, {VK_FORMAT_D16_UNORM, kDepth}},
         VK_FORMAT_D32_SFLOAT},
        {"no D32", {{VK_FORMAT_D24_UNORM_S8_UINT, kDepth}, {VK_FORMAT_D16_UNORM, kDepth}}, VK_FORMAT_D24_UNORM_S8_UINT},
        {"D32 only sampled",
         {{VK_FORMAT_D32_SFLOAT, kSampledOnly}, {VK_FORMAT_D16_UNORM, kDepth | kSampledOnly}},
         VK_FORMAT_D16_UNORM},
        {"none", {{VK_FORMAT_D32_SFLOAT, kSampledOnly}}, VK_FORMAT_UNDEFINED},
        {"other formats only", {{VK_FORMAT_D32_SFLOAT_S8_UINT, kDepth}}, VK_FORMAT_UNDEFINED},
    };
    for (const Case& c : cases) {
        const VkFormat chosen = chooseDepthFormat([&](VkFormat format) {
            const auto found = c.offered.find(format);
            // A format missing from the map reports no feature bits, as an unsupported format does
            // in Vulkan.
            return found == c.offered.end() ? VkFormatFeatureFlags{0} : found->second;
        });
        EXPECT_EQ(chosen, c.chosen) << c.name;
    }
}

} // namespace
} // namespace kavro_engine
