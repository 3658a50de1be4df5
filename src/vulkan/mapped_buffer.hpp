#pragma once

// Buffers in host-visible memory, mapped for the buffer's whole life: the streams and uniforms the
// CPU writes for the device, the staging of texture uploads, and the read-back of render targets.

#include "vulkan/vulkan_result.hpp"

#include <volk.h>
#include <vk_mem_alloc.h>

namespace kavro_engine {

struct MappedBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr;
    void* mapped = nullptr; // valid until the buffer is destroyed with vmaDestroyBuffer
};

// A buffer of size bytes for usage in memory of memoryUsage, with its mapping. Writes are flushed
// and reads invalidated by the caller. Throws through check with label.
MappedBuffer createMappedBuffer(VmaAllocator allocator, VkDeviceSize size, VkBufferUsageFlags usage,
                                VmaMemoryUsage memoryUsage, VkResultCheck check, const char* label);

} // namespace kavro_engine
