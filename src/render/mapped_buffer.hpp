#pragma once

// Buffers the CPU writes and the device reads: host-visible memory, mapped for the buffer's whole
// life. The vertex streams and the uniform ring grow theirs through the same call.

#include <volk.h>
#include <vk_mem_alloc.h>

namespace kavro_engine {

// Creates a buffer of size bytes for usage with its mapping in mapped; it is destroyed with
// vmaDestroyBuffer. Writes are flushed by the caller. Throws "<label> failed".
void createMappedBuffer(VmaAllocator allocator, VkDeviceSize size, VkBufferUsageFlags usage, const char* label,
                        VkBuffer& buffer, VmaAllocation& allocation, void*& mapped);

} // namespace kavro_engine
