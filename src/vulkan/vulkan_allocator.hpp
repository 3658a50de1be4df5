#pragma once

// The one memory allocator of a device. The window creates it with the device and destroys it with
// the device; the renderer and everything else on that device allocate through it.

#include <volk.h>
#include <vk_mem_alloc.h>

namespace kavro_engine {

// An allocator for the device, told the program's Vulkan API version and volk's function loaders;
// a failure throws through the renderer's check labelled "vmaCreateAllocator": the allocator is the
// one the renderer draws from.
VmaAllocator createVulkanAllocator(VkInstance instance, VkPhysicalDevice physicalDevice, VkDevice device);

} // namespace kavro_engine
