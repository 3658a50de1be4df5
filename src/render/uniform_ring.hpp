#pragma once

// Per-draw uniform blocks that do not fit the push-constant budget every Vulkan device offers
// (128 bytes): written into a host-visible buffer of the frame slot being recorded and bound
// through one dynamic uniform-buffer descriptor at an offset. What a slot's frame wrote is
// overwritten only when that slot is begun again, after the window waited for its frame.

#include "render/frame_retirement.hpp"

#include <volk.h>
#include <vk_mem_alloc.h>

#include <cstdint>
#include <vector>

namespace kavro_engine {

// Where one written block lives: the descriptor set to bind and its dynamic offset.
struct UniformSlice {
    VkDescriptorSet set = VK_NULL_HANDLE;
    uint32_t offset = 0;
};

// The offset of the next block in a slot buffer that has `used` bytes written: `used` rounded up to
// the alignment (a power of two, or 0 for none).
uint64_t alignUniformOffset(uint64_t used, uint64_t alignment);

// The capacity a slot buffer grows to so that a block of blockBytes fits at offset: doubled from
// the current capacity (at least minimumBytes) until offset + blockBytes fit.
uint64_t grownUniformCapacity(uint64_t capacity, uint64_t offset, uint64_t blockBytes, uint64_t minimumBytes);

class UniformRing {
public:
    UniformRing() = default;
    ~UniformRing() { destroy(); }
    UniformRing(const UniformRing&) = delete;
    UniformRing& operator=(const UniformRing&) = delete;

    // Blocks of at most blockBytes each, bound to the vertex and fragment stages. Throws
    // "<label> failed" for a failed Vulkan or allocator call.
    void initialize(VkDevice device, VmaAllocator allocator, uint32_t frameSlotCount, uint32_t blockBytes);
    // Starts writing frame slot s from its buffer's start and releases the buffers it outgrew.
    void beginFrameSlot(uint32_t frameSlot);
    // Copies bytes (at most blockBytes) into the current slot and flushes them.
    UniformSlice write(const void* data, uint32_t bytes);
    // Expects the device to be idle. Safe to call twice.
    void destroy();

    VkDescriptorSetLayout setLayout() const { return setLayout_; }
    uint32_t blockBytes() const { return blockBytes_; }

private:
    struct SlotBuffer {
        VkBuffer buffer = VK_NULL_HANDLE;
        VmaAllocation allocation = nullptr;
        void* mapped = nullptr;
        uint64_t capacity = 0;
        uint64_t used = 0;
        VkDescriptorSet set = VK_NULL_HANDLE;
    };

    void grow(SlotBuffer& slot, uint64_t capacity);
    void release(SlotBuffer& slot);

    VkDevice device_ = VK_NULL_HANDLE;
    VmaAllocator allocator_ = nullptr;
    VkDescriptorSetLayout setLayout_ = VK_NULL_HANDLE;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    uint32_t blockBytes_ = 0;
    uint64_t alignment_ = 0;
    uint32_t currentSlot_ = 0;
    std::vector<SlotBuffer> slots_;
    FrameRetirement retired_; // buffers a slot outgrew while its earlier blocks were still to be read
};

} // namespace kavro_engine
