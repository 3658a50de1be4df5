// Device and queue family choices over the driver's lists.

#include "window/device_selection.hpp"

#include "window/window_constants.hpp"

namespace kavro_engine {

namespace {

// Answers questions about lists the driver has already reported, without calling Vulkan. Devices
// and queue families are returned as indices, so they mean something only against the same list in
// the same order.
constexpr std::string_view kPushConstantLimitRefusal = "Vulkan device reports maxPushConstantsSize ";
constexpr std::string_view kPushConstantLimitRefusalTail = " bytes; KavroEngine needs at least ";
constexpr std::string_view kBytesSuffix = " bytes";

} // namespace

bool hasExtension(const std::vector<VkExtensionProperties>& extensions, std::string_view name)
{
    for (const VkExtensionProperties& extension : extensions) {
        // The view ends at the terminator, so the unused rest of the fixed-size name array takes
        // no part in the comparison.
        if (std::string_view(extension.extensionName) == name) return true;
    }
    return false;
}

std::optional<uint32_t> choosePhysicalDevice(const std::vector<VkPhysicalDeviceType>& deviceTypes)
{
    if (deviceTypes.empty()) return std::nullopt;
    for (size_t i = 0; i < deviceTypes.size(); ++i) {
        if (deviceTypes[i] == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) return static_cast<uint32_t>(i);
    }
    // Index 0 whatever its type: integrated then CPU gives 0, while integrated then discrete has
    // already returned 1.
    return 0u;
}

uint32_t chooseGraphicsQueueFamily(const std::vector<VkQueueFamilyProperties>& families)
{
    for (size_t i = 0; i < families.size(); ++i) {
        // Other bits do not matter, so a family with graphics and compute qualifies. Presentation
        // support is not looked at here.
        if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0) return static_cast<uint32_t>(i);
    }
    return kNoQueueFamily;
}

std::string pushConstantLimitRefusal(uint32_t maxPushConstantsSize)
{
    // A limit equal to the requirement passes; an empty text means acceptance.
    if (maxPushConstantsSize >= kRequiredPushConstantBytes) return {};
    return std::string(kPushConstantLimitRefusal) + std::to_string(maxPushConstantsSize) +
           std::string(kPushConstantLimitRefusalTail) + std::to_string(kRequiredPushConstantBytes) +
           std::string(kBytesSuffix);
}

} // namespace kavro_engine
