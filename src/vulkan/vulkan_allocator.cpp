// The device's one memory allocator.

#include "vulkan/vulkan_allocator.hpp"

#include "vulkan/vulkan_constants.hpp"
#include "vulkan/vulkan_result.hpp"

namespace kavro_engine {

// Creates the VMA allocator from volk's two loader functions, through which VMA looks up the other
// Vulkan entry points, so volk must be initialised before this call.
VmaAllocator createVulkanAllocator(VkInstance instance, VkPhysicalDevice physicalDevice, VkDevice device)
{
    VmaVulkanFunctions functions{};
    functions.vkGetInstanceProcAddr = vkGetInstanceProcAddr;
    functions.vkGetDeviceProcAddr = vkGetDeviceProcAddr;
    VmaAllocatorCreateInfo info{};
    info.physicalDevice = physicalDevice;
    info.device = device;
    info.instance = instance;
    // VMA relies on this version when it decides which core Vulkan functions it may call.
    info.vulkanApiVersion = kVulkanApiVersion;
    info.pVulkanFunctions = &functions;
    VmaAllocator allocator = nullptr;
    checkRendererResult(vmaCreateAllocator(&info, &allocator), kLabelCreateAllocator);
    return allocator;
}

} // namespace kavro_engine
